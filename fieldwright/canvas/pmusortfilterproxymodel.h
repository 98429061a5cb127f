#pragma once
// Sorting of the PMU table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class PMUSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit PMUSortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~PMUSortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
