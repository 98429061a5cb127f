/*
 * Shows the map model's groups as an indented tree in a flat table. calculateTreeRanksAndDepths()
 * writes a rank and a depth into each group it reaches, and data() reads them back, so they must
 * be worked out again after a change of parents. A parent change itself only makes the views
 * reread the cells.
 */
#include "groupcontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "group.h"
#include "rvmodel.h"

namespace {

const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("Parent Group")};

}  // namespace

namespace {
QString parentName(RVModel* m, Group* g)
{
    // Group 0 is the root of the tree, so it has no parent to name.
    if (g->m_id == 0)
        return QString();
    Group* p = m ? m->getGroupByID(g->m_parentId) : nullptr;
    return p ? p->m_name : QStringLiteral("BUG! No parent");
}
}  // namespace

GroupContainerModel::GroupContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::Groups, parent, s_headers)
{
}

int GroupContainerModel::columnCount(const QModelIndex&) const
{
    return 3;
}

QVariant GroupContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    Group* r = m_rvModel->m_groups.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(int(r->m_id));
    if (role == Qt::FontRole)
        return cellFont();
    // The rank is the same for every column of the row; column 0 itself has no display text.
    if (role == Qt::UserRole + 1)
        return int(r->m_treeRank);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    // Two spaces per level: a group at depth 2 is indented by four.
    case 1: return QString(2 * r->m_treeDepth, QLatin1Char(' ')) + r->m_name;
    case 2: return parentName(m_rvModel, r);
    default: return QVariant();
    }
}

void GroupContainerModel::addedGroup(Group* record)
{
    if (record)
        connect(record, &Group::sigParentChanged, this, &GroupContainerModel::slotDataChanged);
}

void GroupContainerModel::recordAdded(QObject* record)
{
    addedGroup(qobject_cast<Group*>(record));
}

void GroupContainerModel::slotDataChanged()
{
    // An empty table has no corner cells to name. The empty role list means that any role may have
    // changed.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

void GroupContainerModel::calculateTreeRanksAndDepths()
{
    if (!m_rvModel || m_rvModel->m_groups.isEmpty())
        return;
    Group* root = m_rvModel->getGroupByID(0);
    if (!root)
        return;
    root->m_treeRank = 0;
    root->m_treeDepth = 0;
    quint16 rank = 1;
    // The root counts as seen from the start, so a group that is its own parent is not entered
    // again.
    QList<Group*> seen{root};
    iterateChildren(root, 1, rank, seen);
}

// Children in list order, each followed by its own descendants; a group met
// twice (a loop of parents) is not walked again.
void GroupContainerModel::iterateChildren(Group* group, quint16 depth, quint16& rank, QList<Group*>& seen)
{
    for (Group* g : QList<Group*>(m_rvModel->m_groups)) {
        if (g->m_parentId != group->m_id || seen.contains(g))
            continue;
        seen.append(g);
        // The counter is shared by the whole recursion: with children A and B of the root and A1
        // under A, the ranks are A 1, A1 2, B 3.
        g->m_treeRank = rank++;
        g->m_treeDepth = depth;
        iterateChildren(g, depth + 1, rank, seen);
    }
}
