/*
 * Sorts columns 1 and 2 as decimals, 3 by hidden number.
 */
#include "rulesortfilterproxymodel.h"

RuleSortFilterProxyModel::RuleSortFilterProxyModel(QObject* parent) : ProxyCompare(ProxyCompare::Columns{{1, 2}, {}, {}, {3}}, parent) {}
