/*
 * Passes columns 7, 5, 2 and 0 to ProxyCompare.
 */
#include "networksortfilterproxymodel.h"

NetworkSortFilterProxyModel::NetworkSortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{7}, {5, 2}, {0}, {}}, parent) {}
