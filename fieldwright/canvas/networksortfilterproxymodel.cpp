#include "networksortfilterproxymodel.h"

#include "proxycompare.h"

bool NetworkSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{7}, {5, 2}, {0}, {}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
