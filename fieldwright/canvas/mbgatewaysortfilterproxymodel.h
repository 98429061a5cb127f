#pragma once
// Sorting of the MBGateway table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class MBGatewaySortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit MBGatewaySortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~MBGatewaySortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
