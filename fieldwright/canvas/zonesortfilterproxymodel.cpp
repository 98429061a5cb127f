#include "zonesortfilterproxymodel.h"

#include "proxycompare.h"

bool ZoneSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{3, 5, 6}, {}, {0}, {7}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
