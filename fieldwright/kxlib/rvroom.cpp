#include "rvroom.h"

bool RVRoom::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("name"), m_name);
    element.setAttribute(QStringLiteral("description"), m_description);
    return true;
}

RVOpenStatus RVRoom::fromDomElementWorker(RVModel*, int, bool)
{
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (m_uuid.isNull())
        return RVOpenStatus::ContentError;
    m_name = getAttribute(QStringLiteral("name"));
    m_description = getAttribute(QStringLiteral("description"));
    return RVOpenStatus::Success;
}
