#pragma once
// Sorting of the Zone table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class ZoneSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ZoneSortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~ZoneSortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
