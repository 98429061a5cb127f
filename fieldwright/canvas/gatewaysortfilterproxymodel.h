#pragma once
// Sorting of the Gateway table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class GatewaySortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit GatewaySortFilterProxyModel(QObject* parent = nullptr);
    ~GatewaySortFilterProxyModel() override = default;
};
