#pragma once
// Sorting of the Keypad table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class KeypadSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit KeypadSortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~KeypadSortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
