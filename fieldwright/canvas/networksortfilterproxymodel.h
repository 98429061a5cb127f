#pragma once
// Sorting of the Network table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class NetworkSortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit NetworkSortFilterProxyModel(QObject* parent = nullptr);
    ~NetworkSortFilterProxyModel() override = default;
};
