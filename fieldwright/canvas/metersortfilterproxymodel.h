#pragma once
// Sorting of the Meter table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class MeterSortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit MeterSortFilterProxyModel(QObject* parent = nullptr);
    ~MeterSortFilterProxyModel() override = default;
};
