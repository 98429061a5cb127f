#pragma once
// The sensors table: one row per sensor of the map.

#include <QUuid>

#include "canvastablemodel.h"

class Sensor;

class SensorContainerModel : public CanvasTableModel
{
    Q_OBJECT

public:
    explicit SensorContainerModel(QObject* parent);
    ~SensorContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Connects the new record's change signal to this table.
    void addedSensor(Sensor* record);
    void recordAdded(QObject* record) override;

public slots:
    void slotXYPositionChanged(QUuid id);

signals:
    void signalSensorDataChanged(bool changed);
};
