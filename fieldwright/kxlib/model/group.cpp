/*
 * Keeps a group's place in the site's tree and reads and writes it as XML. Parents are named by id
 * and looked up in the model, with id 0 as the root where a walk up ends. setParentID() walks the
 * new parent's ancestors before it stores anything. fromDomElementWorker() looks at one element
 * alone, so a parent needn't be loaded before its child.
 */
#include "group.h"

#include <QSet>

#include "kxdebug.h"
#include "mapnumber.h"
#include "rvmodel.h"

bool Group::setParentID(RVModel* model, quint16 parentId)
{
    Group* g = model ? model->getGroupByID(parentId) : nullptr;
    if (!g) {
        KXDebug(1, Q_FUNC_INFO) << "Could not setParentID; bad ID for new parent:" << parentId;
        return false;
    }
    // Walk up to the root; meeting this group means the move makes a cycle.
    // A chain that names a missing group or loops without the root is
    // refused too, so the walk always ends.
    QSet<quint16> seen;
    // Example: moving group 2 under 5, when 5 is under 3 and 3 under 2, visits 5, 3, then 2 and is
    // refused. With the root as new parent the loop doesn't run.
    while (g->m_id != 0) {
        if (g->m_id == m_id)
            return false;
        if (seen.contains(g->m_id)) {
            KXDebug(1, Q_FUNC_INFO) << "Could not setParentID; the parents of group" << g->m_id
                                    << "loop without reaching the root";
            return false;
        }
        seen.insert(g->m_id);
        Group* parent = model->getGroupByID(g->m_parentId);
        if (!parent) {
            KXDebug(1, Q_FUNC_INFO) << "Could not setParentID; group" << g->m_id << "names a missing parent"
                                    << g->m_parentId;
            return false;
        }
        g = parent;
    }
    // Reached once the walk has met the root; a refused move changes nothing and emits no signal.
    m_parentId = parentId;
    emit sigParentChanged();
    return true;
}

bool Group::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("id"), MapNumber::hex4(m_id));
    element.setAttribute(QStringLiteral("parent_id"), MapNumber::hex4(m_parentId));
    element.setAttribute(QStringLiteral("name"), m_name);
    return true;
}

RVOpenStatus Group::fromDomElementWorker(RVModel* model, int, bool)
{
    const QString idText = getAttribute(QStringLiteral("id"));
    quint64 value = 0;
    if (!MapNumber::parseHex64(idText, &value)) {
        KXDebug(100, Q_FUNC_INFO) << "Couldn't convert id from" << idText;
        return kxopenstatus::ContentError;
    }
    // The low 16 bits count, so 0x10005 gives id 5.
    m_id = quint16(value & 0xFFFF);
    // Looked up now but reported at the end, so a content error found later takes precedence over
    // MergeExists.
    const bool exists = model && model->getGroupByID(m_id);

    const QString parentText = getAttribute(QStringLiteral("parent_id"));
    if (!MapNumber::parseHex64(parentText, &value)) {
        KXDebug(100, Q_FUNC_INFO) << "Couldn't convert m_parentId from" << parentText;
        return kxopenstatus::ContentError;
    }
    const quint16 parent = quint16(value & 0xFFFF);
    // The root is exempt, as it may carry 0 for both id and parent.
    if (m_id != 0 && m_id == parent) {
        KXDebug(1, Q_FUNC_INFO) << "BUG! Group can't be its own parent:" << m_id;
        return kxopenstatus::ContentError;
    }
    m_parentId = parent;

    m_name = getAttribute(QStringLiteral("name"));
    if (m_id != 0 && model && model->isDuplicateName(m_name, this, 0, RVModel::NameGroup)) {
        KXDebug(100, Q_FUNC_INFO) << "Duplicate group names are not allowed" << m_name;
        return kxopenstatus::ContentError;
    }
    return exists ? kxopenstatus::MergeExists : kxopenstatus::Success;
}
