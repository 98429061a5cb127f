#include "pmusortfilterproxymodel.h"

#include "proxycompare.h"

bool PMUSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{6, 7, 14, 15}, {2}, {0}, {8}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
