#pragma once
// Sorting of the Group table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class GroupSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit GroupSortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~GroupSortFilterProxyModel() override = default;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
