#pragma once
// The lighting gateways table.

#include <QUuid>

#include "canvastablemodel.h"

class Gateway;

class GatewayContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit GatewayContainerModel(QObject* parent);
    ~GatewayContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Connects the new record's change signal to this table.
    void addedGateway(Gateway* record);
    void recordAdded(QObject* record) override;

public slots:
    void slotXYPositionChanged(QUuid id);

signals:
    void signalGatewayDataChanged(bool changed);
};
