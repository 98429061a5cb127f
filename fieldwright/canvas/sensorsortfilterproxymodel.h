#pragma once
// Sorting of the Sensor table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class SensorSortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit SensorSortFilterProxyModel(QObject* parent = nullptr);
    ~SensorSortFilterProxyModel() override = default;
};
