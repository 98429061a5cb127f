#include "levkeypadsortfilterproxymodel.h"

#include "proxycompare.h"

bool LevKeypadSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{4, 5}, {2}, {}, {}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
