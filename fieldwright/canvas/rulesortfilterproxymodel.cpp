#include "rulesortfilterproxymodel.h"

#include "proxycompare.h"

bool RuleSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{1, 2}, {}, {}, {3}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
