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
    bool rowsOfUuids(const QList<QUuid>& uuids, QList<int>& rows) const override;
    // A reporting interval as "1h:2m:5s"; "N.A." for 0.
    static QString frequencyToString(unsigned int seconds);
    // The mode of a vibration sensor (type 6); "N.A." for other types.
    static QString modeToString(unsigned int mode, int type);

public slots:
    void slotXYPositionChanged(QUuid id);

signals:
    void signalSensorDataChanged(bool changed);
};
