#pragma once
// Sorting of the Rule table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class RuleSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit RuleSortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~RuleSortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
