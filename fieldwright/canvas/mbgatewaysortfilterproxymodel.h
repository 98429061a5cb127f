#pragma once
// Sorting of the MBGateway table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class MBGatewaySortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit MBGatewaySortFilterProxyModel(QObject* parent = nullptr);
    ~MBGatewaySortFilterProxyModel() override = default;
};
