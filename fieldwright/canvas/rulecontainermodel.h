#pragma once
// The lighting rules table.

#include <QUuid>

#include "rvcontainermodel.h"

class RVRule;

class RuleContainerModel : public RVContainerModel
{
    Q_OBJECT

public:
    explicit RuleContainerModel(QObject* parent);
    ~RuleContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

};
