/*
 * Gives ProxyCompare the keypad table's X, Y and SN columns.
 */
#include "keypadsortfilterproxymodel.h"

KeypadSortFilterProxyModel::KeypadSortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{3, 4}, {1}, {}, {}}, parent) {}
