/*
 * Passes columns 7 and 8 (X, Y) and 2 (SN) to ProxyCompare.
 */
#include "metersortfilterproxymodel.h"

MeterSortFilterProxyModel::MeterSortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{7, 8}, {2}, {}, {}}, parent) {}
