/*
 * Sorts the groups table; a sort by column 0 first has the source model renew its tree ranks,
 * which may be out of date.
 */
#include "groupsortfilterproxymodel.h"

#include "groupcontainermodel.h"

GroupSortFilterProxyModel::GroupSortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{}, {}, {0}, {}}, parent) {}

void GroupSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    if (column == 0) {
        if (auto* groups = qobject_cast<GroupContainerModel*>(sourceModel()))
            groups->calculateTreeRanksAndDepths();
    }
    ProxyCompare::sort(column, order);
}
