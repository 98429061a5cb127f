#include "sensorcontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"

namespace {

const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("Type"), QT_TR_NOOP("SN"), QT_TR_NOOP("Freq."), QT_TR_NOOP("Zone"), QT_TR_NOOP("Sensor Network"), QT_TR_NOOP("Zone Network"), QT_TR_NOOP("Sensor Group"), QT_TR_NOOP("EUI-64"), QT_TR_NOOP("ProdCode"), QT_TR_NOOP("Firmware"), QT_TR_NOOP("Mode"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

[[maybe_unused]] QString num(double v)
{
    return QStringLiteral("%1").arg(v, 0, 'g', 6);
}

[[maybe_unused]] QString hex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

SensorContainerModel::SensorContainerModel(QObject* parent) : RVContainerModel(RVContainerModel::Sensors, parent)
{
}

int SensorContainerModel::columnCount(const QModelIndex&) const
{
    return 16;
}

Qt::ItemFlags SensorContainerModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant SensorContainerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section < 0 || section >= int(std::size(s_headers)) || !s_headers[section])
        return QVariant();
    return tr(s_headers[section]);
}

QVariant SensorContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    Sensor* r = m_rvModel->m_sensors.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid);
    if (role == Qt::FontRole) {
        QFont f;
        f.setPointSize(11);
        return f;
    }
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
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant ident = data(index(row, 0), Qt::UserRole);
        if (QUuid(ident.toString()) == id || ident.toUuid() == id) {
            emit dataChanged(index(row, 0), index(row, columnCount() - 1), {});
            break;
        }
    }
    emit signalSensorDataChanged(true);
}
