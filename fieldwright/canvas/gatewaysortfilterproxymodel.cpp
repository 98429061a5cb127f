/*
 * Gives ProxyCompare the gateway table's X, Y and SN columns.
 */
#include "gatewaysortfilterproxymodel.h"

GatewaySortFilterProxyModel::GatewaySortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{8, 9}, {1}, {}, {}}, parent) {}
