#pragma once
// Sorting of the Network table: numbers as numbers, text in a sort-safe form.

#include <QSortFilterProxyModel>

class NetworkSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit NetworkSortFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
    ~NetworkSortFilterProxyModel() override = default;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
