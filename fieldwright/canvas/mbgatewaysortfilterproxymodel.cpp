#include "mbgatewaysortfilterproxymodel.h"

#include "proxycompare.h"

bool MBGatewaySortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{4, 5}, {}, {}, {}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
