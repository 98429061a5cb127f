#include "zonesortfilterproxymodel.h"

ZoneSortFilterProxyModel::ZoneSortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{3, 5, 6}, {}, {0}, {7}}, parent) {}
