#pragma once
// Sorting of the PMU table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class PMUSortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit PMUSortFilterProxyModel(QObject* parent = nullptr);
    ~PMUSortFilterProxyModel() override = default;
};
