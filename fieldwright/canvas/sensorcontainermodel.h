#pragma once
// The sensors table: one row per sensor of the map.

#include <QUuid>

#include "rvcontainermodel.h"

class Sensor;

class SensorContainerModel : public RVContainerModel
{
    Q_OBJECT

public:
    explicit SensorContainerModel(QObject* parent);
    ~SensorContainerModel() override = default;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Connects the new record's change signal to this table.
    void addedSensor(Sensor* record);
    void recordAdded(QObject* record) override;

public slots:
    void slotXYPositionChanged(QUuid id);

signals:
    void signalSensorDataChanged(bool changed);
};
