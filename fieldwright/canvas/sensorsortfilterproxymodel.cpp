#include "sensorsortfilterproxymodel.h"

SensorSortFilterProxyModel::SensorSortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{13, 14}, {3}, {}, {}}, parent) {}
