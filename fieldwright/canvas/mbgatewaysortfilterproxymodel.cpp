/*
 * Passes columns 4 and 5 (X and Y) to ProxyCompare.
 */
#include "mbgatewaysortfilterproxymodel.h"

MBGatewaySortFilterProxyModel::MBGatewaySortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{4, 5}, {}, {}, {}}, parent) {}
