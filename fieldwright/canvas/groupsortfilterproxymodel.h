#pragma once
// Sorting of the Group table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class GroupSortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit GroupSortFilterProxyModel(QObject* parent = nullptr);
    ~GroupSortFilterProxyModel() override = default;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
};
