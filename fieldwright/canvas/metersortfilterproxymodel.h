#pragma once
// Sorting of the Meter table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class MeterSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit MeterSortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~MeterSortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
