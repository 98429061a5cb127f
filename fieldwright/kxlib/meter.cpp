/*
 * Sets up a power meter as a sensor of type 1 and converts its own settings to and from a JSON
 * object. Both constructors share setup(), which also asks for the floor-plan item. The XML reader
 * takes the group and the old gateway number, then hands over to Sensor.
 */
#include "meter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "mapitemhooks.h"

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
    m_sensorType = 1;
    m_typeName = QStringLiteral("Power Meter");
    m_meterType = QStringLiteral("WattNode");
    makeMapItem(MapItemHooks::Meter);
}

RVOpenStatus Meter::fromDomElementWorker(RVModel* model, int version, bool merge)
{
    if (hasAttribute(QStringLiteral("meter_group_id")))
        m_groupId = getAttribute(QStringLiteral("meter_group_id")).toULongLong();
    // This number stays apart from m_mbGatewayUuid, which comes from the JSON.
    if (hasAttribute(QStringLiteral("mb_gateway")))
        m_oldMBGatewayId = getAttribute(QStringLiteral("mb_gateway")).toUInt();
    return Sensor::fromDomElementWorker(model, version, merge);
}

QString Meter::getPrivateElementsAsJSON()
{
    QJsonObject o;
    o.insert(QStringLiteral("meter_type"), m_meterType);
    o.insert(QStringLiteral("modbus_address"), int(m_modbusAddress));
    o.insert(QStringLiteral("ct_size"), m_ctSize);
    o.insert(QStringLiteral("phases"), int(m_phases));
    // A null UUID is left out, so reading this text back leaves a gateway that is already set
    // alone.
    if (!m_mbGatewayUuid.isNull())
        o.insert(QStringLiteral("mb_gateway"), m_mbGatewayUuid.toString());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

RVOpenStatus Meter::setPrivateElementsFromJSON(const QString& json)
{
    // Text that isn't a JSON object gives an empty one: each field keeps its value and the result
    // is still Success.
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    if (o.contains(QStringLiteral("meter_type")))
        m_meterType = o.value(QStringLiteral("meter_type")).toString();
    // The current value is the fallback for a missing or non-numeric entry; the cast keeps the low
    // 16 bits.
    m_modbusAddress = quint16(o.value(QStringLiteral("modbus_address")).toInt(m_modbusAddress));
    m_ctSize = o.value(QStringLiteral("ct_size")).toDouble(m_ctSize);
    m_phases = quint16(o.value(QStringLiteral("phases")).toInt(m_phases));
    if (o.contains(QStringLiteral("mb_gateway")))
        m_mbGatewayUuid = QUuid(o.value(QStringLiteral("mb_gateway")).toString());
    return RVOpenStatus::Success;
}
