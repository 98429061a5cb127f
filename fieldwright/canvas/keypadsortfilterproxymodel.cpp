#include "keypadsortfilterproxymodel.h"

#include "proxycompare.h"

bool KeypadSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    static const ProxyCompare::Columns columns{{3, 4}, {1}, {}, {}};
    return ProxyCompare::lessThan(sourceModel(), left, right, columns);
}
