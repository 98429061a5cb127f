#include "group.h"

#include "kxdebug.h"
#include "rvmodel.h"

bool Group::setParentID(RVModel* model, quint16 parentId)
{
    static const char* const fn = "bool Group::setParentID(RVModel*, quint16)";
    Group* g = model ? model->getGroupByID(parentId) : nullptr;
    if (!g) {
        KXDebug(1, fn) << "Could not setParentID; bad ID for new parent:" << parentId;
        return false;
    }
    // Walk up to the root; meeting this group means the move makes a cycle.
    // A bounded walk also ends on a broken chain of parents.
    for (int steps = 0; g && g->m_id != 0 && steps <= model->m_groups.size(); ++steps) {
        if (g->m_id == m_id)
            return false;
        g = model->getGroupByID(g->m_parentId);
    }
    m_parentId = parentId;
    emit sigParentChanged();
    return true;
}

bool Group::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("id"), QStringLiteral("%1").arg(m_id, 4, 16, QLatin1Char('0')).toUpper());
    element.setAttribute(QStringLiteral("parent_id"), QStringLiteral("%1").arg(m_parentId, 4, 16, QLatin1Char('0')).toUpper());
    element.setAttribute(QStringLiteral("name"), m_name);
    return true;
}

RVOpenStatus Group::fromDomElementWorker(RVModel*, int, bool)
{
    bool ok = false;
    m_id = quint16(getAttribute(QStringLiteral("id")).toUInt(&ok, 16));
    if (!ok)
        return RVOpenStatus::ContentError;
    if (!hasAttribute(QStringLiteral("parent_id")))
        return RVOpenStatus::ContentError;
    m_parentId = quint16(getAttribute(QStringLiteral("parent_id")).toUInt(&ok, 16));
    if (!ok)
        return RVOpenStatus::ContentError;
    m_name = getAttribute(QStringLiteral("name"));
    return RVOpenStatus::Success;
}
