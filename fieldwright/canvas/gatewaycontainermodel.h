#pragma once
// The lighting gateways table.

#include <QUuid>

#include "rvcontainermodel.h"

class Gateway;

class GatewayContainerModel : public RVContainerModel
{
    Q_OBJECT

public:
    explicit GatewayContainerModel(QObject* parent);
    ~GatewayContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Connects the new record's change signal to this table.
    void addedGateway(Gateway* record);
    void recordAdded(QObject* record) override;

public slots:
    void slotXYPositionChanged(QUuid id);

signals:
    void signalGatewayDataChanged(bool changed);
};
