#pragma once
// Sorting of the Rule table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class RuleSortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit RuleSortFilterProxyModel(QObject* parent = nullptr);
    ~RuleSortFilterProxyModel() override = default;
};
