#pragma once
// Sorting of the Zone table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class ZoneSortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit ZoneSortFilterProxyModel(QObject* parent = nullptr);
    ~ZoneSortFilterProxyModel() override = default;
};
