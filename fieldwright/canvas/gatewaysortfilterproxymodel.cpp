#include "gatewaysortfilterproxymodel.h"

#include "proxycompare.h"

bool GatewaySortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{8, 9}, {1}, {}, {}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
