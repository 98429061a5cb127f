#include "groupsortfilterproxymodel.h"

#include "groupcontainermodel.h"
#include "proxycompare.h"

bool GroupSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{}, {}, {0}, {}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}

void GroupSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    if (column == 0) {
        if (auto* groups = qobject_cast<GroupContainerModel*>(sourceModel()))
            groups->calculateTreeRanksAndDepths();
    }
    QSortFilterProxyModel::sort(column, order);
}
