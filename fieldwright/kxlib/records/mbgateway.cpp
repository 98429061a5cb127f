#include "mbgateway.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "elementform.h"
#include "kxservices.h"

MBGateway::MBGateway()
{
    init();
}

MBGateway::MBGateway(QUuid uuid) : Sensor(uuid)
{
    init();
}

void MBGateway::init()
{
    makeMapItem(KXServices::MBGateway, this);
    m_sensorType = 2;
    m_typeName = QStringLiteral("Moxa Modbus Gateway");
}

void MBGateway::getSupportedTypeName(QString& name)
{
    name = QStringLiteral("MGate-MB3170");
}

QString MBGateway::getMACAddressStr() const
{
    QString text = ElementForm::hex(m_macAddress, 12);
    for (int at : {2, 5, 8, 11, 14})
        text.insert(at, QLatin1Char(':'));
    return text;
}

void MBGateway::copy(MBGateway* other)
{
    m_uuid = other->m_uuid;
    m_mapName = other->m_mapName;
    m_sensorType = other->m_sensorType;
    setX(other->x());
    setY(other->y());
    m_description = other->m_description;
    m_groupId = other->m_groupId;
    m_mbgwType = other->m_mbgwType;
    m_macAddress = other->m_macAddress;
    m_ipAddress = other->m_ipAddress;
}

RVOpenStatus MBGateway::fromDomElementWorker(RVModel* model, int version, bool merge)
{
    if (version >= 9)
        return Sensor::fromDomElementWorker(model, version, merge);
    m_uuid = QUuid::createUuid();
    quint64 value = 0;
    if (ElementForm::toUnsigned(getAttribute(QStringLiteral("id")), 16, 0xFFFFFFFF, value))
        m_oldId = quint32(value);
    m_mapName = getAttribute(QStringLiteral("name"));
    m_mbgwType = getAttribute(QStringLiteral("type"));
    m_ipAddress = getAttribute(QStringLiteral("ip_address"));
    m_description = getAttribute(QStringLiteral("description"));
    QString mac = getAttribute(QStringLiteral("mac_address"));
    mac.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    if (ElementForm::toUnsigned(mac, 16, ~quint64(0), value))
        m_macAddress = value;
    if (!readPosition(*this))
        return RVOpenStatus::ContentError;
    return RVOpenStatus::Success;
}

QString MBGateway::getPrivateElementsAsJSON()
{
    QJsonObject o;
    o.insert(QStringLiteral("mac_address"), ElementForm::hex(m_macAddress, 16));
    o.insert(QStringLiteral("ip_address"), m_ipAddress);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

RVOpenStatus MBGateway::setPrivateElementsFromJSON(const QString& json)
{
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    quint64 mac = 0;
    if (!ElementForm::toUnsigned(o.value(QStringLiteral("mac_address")).toString(), 16, ~quint64(0), mac))
        return RVOpenStatus::ContentError;
    m_macAddress = mac;
    m_ipAddress = o.value(QStringLiteral("ip_address")).toString();
    return RVOpenStatus::Success;
}
