#pragma once
// Sorting of the Gateway table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class GatewaySortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit GatewaySortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~GatewaySortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
