/*
 * Only settles which columns ProxyCompare compares as something other than text.
 */
#include "pmusortfilterproxymodel.h"

PMUSortFilterProxyModel::PMUSortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{6, 7, 14, 15}, {2}, {0}, {8}}, parent) {}
