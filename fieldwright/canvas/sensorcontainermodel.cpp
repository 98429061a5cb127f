#include "sensorcontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"

namespace {

const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("Type"), QT_TR_NOOP("SN"), QT_TR_NOOP("Freq."), QT_TR_NOOP("Zone"), QT_TR_NOOP("Sensor Network"), QT_TR_NOOP("Zone Network"), QT_TR_NOOP("Sensor Group"), QT_TR_NOOP("EUI-64"), QT_TR_NOOP("ProdCode"), QT_TR_NOOP("Firmware"), QT_TR_NOOP("Mode"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

}  // namespace

SensorContainerModel::SensorContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::Sensors, parent, s_headers)
{
}

int SensorContainerModel::columnCount(const QModelIndex&) const
{
    return 16;
}

QVariant SensorContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    Sensor* r = m_rvModel->m_sensors.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid);
    if (role == Qt::FontRole)
        return cellFont();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 1: return r->m_mapName;
    case 2: return r->m_typeName;
    case 3: return r->getSNStr();
    case 6: return r->m_networkId;
    case 13: return num(r->x());
    case 14: return num(r->y());
    case 15: return r->m_description;
    default: return QVariant();
    }
}

void SensorContainerModel::addedSensor(Sensor* record)
{
    if (record)
        connect(record, &Sensor::signalXYPositionChanged, this, &SensorContainerModel::slotXYPositionChanged);
}

void SensorContainerModel::recordAdded(QObject* record)
{
    addedSensor(qobject_cast<Sensor*>(record));
}

void SensorContainerModel::slotXYPositionChanged(QUuid id)
{
    announceRowOf([&](const QVariant& ident) { return QUuid(ident.toString()) == id || ident.toUuid() == id; });
    emit signalSensorDataChanged(true);
}
