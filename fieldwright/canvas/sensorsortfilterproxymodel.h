#pragma once
// Sorting of the Sensor table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class SensorSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SensorSortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~SensorSortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
