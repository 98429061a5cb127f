#include "metersortfilterproxymodel.h"

#include "proxycompare.h"

bool MeterSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{7, 8}, {2}, {}, {}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
