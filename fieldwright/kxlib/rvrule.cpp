#include "rvrule.h"

bool RVRule::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("active_level"), QString::number(m_activeLevel));
    element.setAttribute(QStringLiteral("inactive_level"), QString::number(m_inactiveLevel));
    element.setAttribute(QStringLiteral("delay"), QString::number(m_delay));
    return true;
}

RVOpenStatus RVRule::fromDomElementWorker(RVModel*, int, bool)
{
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (m_uuid.isNull())
        return RVOpenStatus::ContentError;
    m_name = getAttribute(QStringLiteral("name"));
    m_activeLevel = getAttribute(QStringLiteral("active_level"), QStringLiteral("100")).toUInt();
    m_inactiveLevel = getAttribute(QStringLiteral("inactive_level"), QStringLiteral("0")).toUInt();
    m_delay = getAttribute(QStringLiteral("delay"), QStringLiteral("30")).toUInt();
    return RVOpenStatus::Success;
}
