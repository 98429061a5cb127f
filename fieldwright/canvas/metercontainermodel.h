#pragma once
// The power meters table.

#include <QUuid>

#include "canvastablemodel.h"

class Meter;

class MeterContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit MeterContainerModel(QObject* parent);
    ~MeterContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Connects the new record's change signal to this table.
    void addedMeter(Meter* record);
    void recordAdded(QObject* record) override;

public slots:
    void slotXYPositionChanged(QUuid id);

signals:
    void signalMeterDataChanged(bool changed);
};
