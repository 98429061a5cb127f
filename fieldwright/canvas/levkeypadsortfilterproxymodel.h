#pragma once
// Sorting of the LevKeypad table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class LevKeypadSortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit LevKeypadSortFilterProxyModel(QObject* parent = nullptr);
    ~LevKeypadSortFilterProxyModel() override = default;
};
