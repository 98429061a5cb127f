#include "meter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "elementform.h"
#include "kxservices.h"

Meter::Meter()
{
    setup();
}

Meter::Meter(QUuid uuid) : Sensor(uuid)
{
    setup();
}

void Meter::setup()
{
    makeMapItem(KXServices::Meter, this);
    m_sensorType = 1;
    QList<QString> names;
    getSupportedTypeNames(names);
    m_meterType = names.first();
    m_phases = 1;
}

void Meter::getSupportedTypeNames(QList<QString>& names)
{
    names.clear();
    names << QStringLiteral("WattNode") << QStringLiteral("Eaton Power Xpert") << QStringLiteral("E-Mon D-Mon")
          << QStringLiteral("IME Conto Imp") << QStringLiteral("EKM Omnimeter") << QStringLiteral("Veris E5x")
          << QStringLiteral("Janitza UMG");
}

void Meter::copy(Meter* other)
{
    m_uuid = other->m_uuid;
    m_mapName = other->m_mapName;
    m_sensorType = other->m_sensorType;
    setX(other->x());
    setY(other->y());
    m_description = other->m_description;
    m_groupId = other->m_groupId;
    m_meterType = other->m_meterType;
    m_EEsn = other->m_EEsn;
    m_modbusAddress = other->m_modbusAddress;
    m_ctSize = other->m_ctSize;
    m_mbGatewayUuid = other->m_mbGatewayUuid;
}

// A Modbus unit address: decimal, at most 0xFFFF (a larger one would name another unit).
static bool readModbusAddress(const QString& text, quint16& address)
{
    quint64 value = 0;
    if (!ElementForm::toUnsigned(text, 10, 0xFFFF, value))
        return false;
    address = quint16(value);
    return true;
}

RVOpenStatus Meter::fromDomElementWorker(RVModel* model, int version, bool merge)
{
    if (version >= 9)
        return Sensor::fromDomElementWorker(model, version, merge);
    m_uuid = QUuid::createUuid();
    m_mapName = getAttribute(QStringLiteral("name"));
    m_meterType = getAttribute(QStringLiteral("type"));
    quint64 value = 0;
    if (!ElementForm::toUnsigned(getAttribute(QStringLiteral("sn")), 10, ~quint64(0), value))
        return RVOpenStatus::ContentError;
    m_EEsn = value & 0xFFFFFFFF;
    if (!ElementForm::toUnsigned(getAttribute(QStringLiteral("meter_group_id")), 16, ~quint64(0), value))
        return RVOpenStatus::ContentError;
    m_groupId = value & 0xFFFFFFFF;
    if (!readModbusAddress(getAttribute(QStringLiteral("mb_address")), m_modbusAddress))
        return RVOpenStatus::ContentError;
    bool ok = false;
    const float ct = getAttribute(QStringLiteral("ct_size")).toFloat(&ok);
    if (ok)
        m_ctSize = double(ct);
    if (!ElementForm::toUnsigned(getAttribute(QStringLiteral("mb_gateway")), 16, ~quint64(0), value))
        return RVOpenStatus::ContentError;
    m_oldMBGatewayId = quint32(value & 0xFFFFFFFF);
    m_description = getAttribute(QStringLiteral("description"));
    if (!readPosition(*this))
        return RVOpenStatus::ContentError;
    return RVOpenStatus::Success;
}

QString Meter::getPrivateElementsAsJSON()
{
    QJsonObject o;
    o.insert(QStringLiteral("meter_type"), m_meterType);
    o.insert(QStringLiteral("mb_address"), QString::number(m_modbusAddress));
    o.insert(QStringLiteral("ct_size"), ElementForm::fixed2(m_ctSize));
    o.insert(QStringLiteral("mb_gateway"), ElementForm::uuid(m_mbGatewayUuid));
    o.insert(QStringLiteral("phases"), QString::number(m_phases));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

RVOpenStatus Meter::setPrivateElementsFromJSON(const QString& json)
{
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    m_meterType = o.value(QStringLiteral("meter_type")).toString();
    if (!readModbusAddress(o.value(QStringLiteral("mb_address")).toString(), m_modbusAddress))
        return RVOpenStatus::ContentError;
    bool ok = false;
    const float ct = o.value(QStringLiteral("ct_size")).toString().toFloat(&ok);
    if (!ok)
        return RVOpenStatus::ContentError;
    m_ctSize = double(ct);
    m_mbGatewayUuid = QUuid(o.value(QStringLiteral("mb_gateway")).toString());
    const QString phases = o.value(QStringLiteral("phases")).toString();
    if (phases.isEmpty()) {
        m_phases = 1;
        KXDebug(600, Q_FUNC_INFO) << "No phases element; defaulting to 1";
        return RVOpenStatus::Success;
    }
    quint64 value = 0;
    if (!ElementForm::toUnsigned(phases, 10, 0xFFFFFFFF, value))
        return RVOpenStatus::ContentError;
    m_phases = quint16(value);
    return RVOpenStatus::Success;
}
