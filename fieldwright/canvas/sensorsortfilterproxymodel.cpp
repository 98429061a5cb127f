#include "sensorsortfilterproxymodel.h"

#include "proxycompare.h"

bool SensorSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{13, 14}, {3}, {}, {}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
