#include "rvzone.h"

#include "kxdebug.h"

void RVZone::setTemperature(int temperature)
{
    if (temperature == 1 || temperature == 2 || temperature == 65535) {
        m_temperature = temperature;
        return;
    }
    KXDebug(1, "void RVZone::setTemperature(int)") << "Invalid temperature" << temperature;
}

bool RVZone::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("zone_id"), QStringLiteral("%1").arg(m_zoneId, 4, 16, QLatin1Char('0')).toUpper());
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("description"), m_description);
    element.setAttribute(QStringLiteral("rule"), m_ruleUuid.toString());
    if (!m_roomUuid.isNull())
        element.setAttribute(QStringLiteral("room"), m_roomUuid.toString());
    element.setAttribute(QStringLiteral("flags"), QString::number(m_flags));
    element.setAttribute(QStringLiteral("networkid"), m_networkId);
    element.setAttribute(QStringLiteral("temperature"), QString::number(m_temperature));
    element.setAttribute(QStringLiteral("ramp_up_speed"), QString::number(m_rampUpSpeed));
    element.setAttribute(QStringLiteral("ramp_down_speed"), QString::number(m_rampDownSpeed));
    return true;
}

RVOpenStatus RVZone::fromDomElementWorker(RVModel*, int, bool)
{
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (m_uuid.isNull())
        return RVOpenStatus::ContentError;
    bool ok = false;
    m_zoneId = quint16(getAttribute(QStringLiteral("zone_id")).toUInt(&ok, 16));
    if (!ok)
        return RVOpenStatus::ContentError;
    m_name = getAttribute(QStringLiteral("name"));
    m_description = getAttribute(QStringLiteral("description"));
    m_ruleUuid = QUuid(getAttribute(QStringLiteral("rule")));
    m_roomUuid = QUuid(getAttribute(QStringLiteral("room")));
    m_flags = getAttribute(QStringLiteral("flags"), QStringLiteral("16")).toUInt();
    m_networkId = getAttribute(QStringLiteral("networkid"), QStringLiteral("A01"));
    setTemperature(getAttribute(QStringLiteral("temperature"), QStringLiteral("65535")).toInt());
    m_rampUpSpeed = getAttribute(QStringLiteral("ramp_up_speed"), QStringLiteral("0")).toUInt();
    m_rampDownSpeed = getAttribute(QStringLiteral("ramp_down_speed"), QStringLiteral("0")).toUInt();
    return RVOpenStatus::Success;
}
