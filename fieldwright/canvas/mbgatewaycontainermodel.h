#pragma once
// The Modbus power gateways table.

#include <QUuid>

#include "canvastablemodel.h"

class MBGateway;

class MBGatewayContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit MBGatewayContainerModel(QObject* parent);
    ~MBGatewayContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Connects the new record's change signal to this table.
    void addedMBGateway(MBGateway* record);
    void recordAdded(QObject* record) override;

public slots:
    void slotXYPositionChanged(QUuid id);

signals:
    void signalMBGatewayDataChanged(bool changed);
};
