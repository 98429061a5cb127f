#pragma once
// Sorting of the LevKeypad table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class LevKeypadSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit LevKeypadSortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~LevKeypadSortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
