/*
 * Gives ProxyCompare the LevKeypad table's X, Y and SN columns.
 */
#include "levkeypadsortfilterproxymodel.h"

LevKeypadSortFilterProxyModel::LevKeypadSortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{4, 5}, {2}, {}, {}}, parent) {}
