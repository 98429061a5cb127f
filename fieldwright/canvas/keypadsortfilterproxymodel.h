#pragma once
// Sorting of the Keypad table: numbers as numbers, text in a sort-safe form.

#include "proxycompare.h"

class KeypadSortFilterProxyModel : public ProxyCompare
{
    Q_OBJECT

public:
    explicit KeypadSortFilterProxyModel(QObject* parent = nullptr);
    ~KeypadSortFilterProxyModel() override = default;
};
