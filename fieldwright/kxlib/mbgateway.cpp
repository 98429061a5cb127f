/*
 * Sets up a Modbus gateway as a sensor of type 2 and converts its own fields to and from a JSON
 * object. Both constructors go through init(), which also asks for the floor-plan item. The XML
 * reader picks up the old numeric id and leaves the rest to Sensor.
 */
#include "mbgateway.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "mapitemhooks.h"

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
    m_sensorType = 2;
    m_typeName = QStringLiteral("Modbus Gateway");
    makeMapItem(MapItemHooks::MBGateway);
}

QString MBGateway::getMACAddressStr() const
{
    // Zero-padded to 12 digits: 0x1a2b gives "000000001A2B".
    return QStringLiteral("%1").arg(m_macAddress, 12, 16, QLatin1Char('0')).toUpper();
}

RVOpenStatus MBGateway::fromDomElementWorker(RVModel* model, int version, bool merge)
{
    if (hasAttribute(QStringLiteral("id")))
        m_oldId = getAttribute(QStringLiteral("id")).toUInt();
    return Sensor::fromDomElementWorker(model, version, merge);
}

QString MBGateway::getPrivateElementsAsJSON()
{
    QJsonObject o;
    o.insert(QStringLiteral("mbgw_type"), m_mbgwType);
    o.insert(QStringLiteral("mac_address"), QString::number(m_macAddress, 16));
    o.insert(QStringLiteral("ip_address"), m_ipAddress);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

RVOpenStatus MBGateway::setPrivateElementsFromJSON(const QString& json)
{
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    bool ok = false;
    // The address is the one required key: text that isn't JSON yields an empty object and fails
    // here too, before a field is changed.
    const quint64 mac = o.value(QStringLiteral("mac_address")).toString().toULongLong(&ok, 16);
    if (!ok)
        return RVOpenStatus::ContentError;
    m_macAddress = mac;
    if (o.contains(QStringLiteral("mbgw_type")))
        m_mbgwType = o.value(QStringLiteral("mbgw_type")).toString();
    // A missing ip_address empties the field, whereas a missing type keeps the old one.
    m_ipAddress = o.value(QStringLiteral("ip_address")).toString();
    return RVOpenStatus::Success;
}
