#include "sensorcontainermodel.h"

#include <QColor>
#include <QCoreApplication>
#include <QIcon>

#include "rvmodel.h"
#include "rvzone.h"
#include "sensor.h"
#include "sensorgroup.h"

namespace {

const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("Type"), QT_TR_NOOP("SN"), QT_TR_NOOP("Freq."), QT_TR_NOOP("Zone"), QT_TR_NOOP("Sensor Network"), QT_TR_NOOP("Zone Network"), QT_TR_NOOP("Sensor Group"), QT_TR_NOOP("EUI-64"), QT_TR_NOOP("ProdCode"), QT_TR_NOOP("Firmware"), QT_TR_NOOP("Mode"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

QString tr(const char* s)
{
    return QCoreApplication::translate("SensorContainerModel", s);
}

QString stateTip(int icon)
{
    switch (icon) {
    case 1: return tr("Programmed - matches Map");
    case 2: return tr("Programmed - matches Map, verification pending");
    case 3: return tr("Programmed - doesn't match Map");
    case 4: return tr("Programmed - doesn't match Map, verification pending");
    case 6: return tr("Failed to communicate on last attempt");
    default: return {};
    }
}

}  // namespace

SensorContainerModel::SensorContainerModel(QObject* parent)
    : CanvasTableModel(RVContainerModel::Sensors, parent, s_headers)
{
}

int SensorContainerModel::columnCount(const QModelIndex&) const
{
    return 16;
}

QString SensorContainerModel::frequencyToString(unsigned int seconds)
{
    if (seconds == 0)
        return QStringLiteral("N.A.");
    QString text;
    const unsigned int hours = seconds / 3600;
    if (hours == 1)
        text = QStringLiteral("1h");
    else if (hours > 1)
        text = QStringLiteral("%1h").arg(hours);
    const unsigned int r = seconds % 3600;
    if (r >= 60) {
        if (!text.isEmpty())
            text += QLatin1Char(':');
        text += r < 120 ? QStringLiteral("1m") : QStringLiteral("%1m").arg(r / 60);
    }
    const unsigned int s = r % 60;
    if (s > 0) {
        if (!text.isEmpty())
            text += QLatin1Char(':');
        text += s == 1 ? QStringLiteral("1s") : QStringLiteral("%1s").arg(s);
    }
    return text;
}

QString SensorContainerModel::modeToString(unsigned int mode, int type)
{
    if (type != 6)
        return QStringLiteral("N.A.");
    if (mode == 1)
        return QStringLiteral("Vibration");
    if (mode == 2)
        return QStringLiteral("Impact");
    return QStringLiteral("Error");
}

bool SensorContainerModel::rowsOfUuids(const QList<QUuid>& uuids, QList<int>& rows) const
{
    rows.clear();
    if (!m_rvModel)
        return true;
    const UuidSet wanted(uuids);
    const QList<Sensor*>& sensors = m_rvModel->m_sensors;
    for (qsizetype row = 0; row < sensors.size(); ++row) {
        if (wanted.contains(sensors.at(row)->m_uuid))
            rows.append(int(row));
    }
    return true;
}

QVariant SensorContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    Sensor* s = m_rvModel->m_sensors.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::UserRole: return QVariant::fromValue(s->m_uuid);
    case Qt::FontRole: return cellFont();
    case Qt::DisplayRole:
    case Qt::DecorationRole:
    case Qt::ToolTipRole:
    case Qt::ForegroundRole: break;
    default: return QVariant();
    }
    RVZone* zone = m_rvModel->getRVZonebyID(s->m_zoneId);
    const QString zoneNet = zone ? zone->m_networkId : QString();
    const bool netDiffers = zone && s->m_networkId != zoneNet;
    if (role == Qt::DecorationRole) {
        if (column != 0)
            return QVariant();
        const int icon = s->getIcon(m_rvModel);
        return statusIcon(icon == 5 ? 0 : icon);
    }
    if (role == Qt::ForegroundRole) {
        bool bad = false;
        switch (column) {
        case 1: bad = s->m_EEname != s->m_mapName; break;
        case 4: bad = s->m_EEfrequency != s->m_mapFrequency; break;
        case 6:
        case 7: bad = netDiffers; break;
        case 12: bad = s->getEEMode() != s->getMapMode(); break;
        default: break;
        }
        return QColor(bad ? Qt::red : Qt::black);
    }
    if (role == Qt::ToolTipRole) {
        switch (column) {
        case 0: return stateTip(s->getIcon(m_rvModel));
        case 1:
            if (s->m_EEname == s->m_mapName)
                return QString();
            return tr("Sensor: ") + (s->m_EEname.isEmpty() ? tr("N.A.") : s->m_EEname) + QLatin1Char('\n')
                   + tr("Map: ") + s->m_mapName;
        case 4:
            if (s->m_EEfrequency == s->m_mapFrequency)
                return tr("How frequently the sensor should report readings.");
            return tr("Sensor doesn't match Map:\n") + tr("Map: ") + frequencyToString(s->m_mapFrequency)
                   + QLatin1Char('\n') + tr("Sensor: ") + frequencyToString(s->m_EEfrequency);
        case 5:
            if (!netDiffers)
                return QString();
            return tr("Sensor: ") + s->m_networkId + QLatin1Char('\n') + tr("Map: ") + zoneNet;
        case 6:
        case 7:
            if (!netDiffers)
                return QString();
            return tr("Sensor: ") + s->m_networkId + QLatin1Char('\n') + tr("Zone: ") + zoneNet;
        case 12:
            if (s->getEEMode() == s->getMapMode())
                return QString();
            return tr("Sensor Mode doesn't match Map:\n") + tr("Map: ")
                   + modeToString(s->getMapMode(), s->m_sensorType) + QLatin1Char('\n') + tr("Sensor: ")
                   + modeToString(s->getEEMode(), s->m_sensorType);
        default: return QString();
        }
    }
    switch (column) {
    case 1: return s->m_mapName;
    case 2: return s->m_typeName;
    case 3: return s->getSNStr();
    case 4: return frequencyToString(s->m_mapFrequency);
    case 5: return zone ? zone->m_name : QString();
    case 6: return s->m_networkId;
    case 7: return zoneNet;
    case 8: {
        SensorGroup* g = m_rvModel->getSensorGroupByID(s->m_groupId);
        return g ? g->m_name : QString();
    }
    case 9:
        return s->m_EEeui64 == 0 ? tr("N.A.") : QStringLiteral("%1").arg(s->m_EEeui64, 16, 16, QLatin1Char('0'));
    case 10: return QStringLiteral("%1").arg(s->m_EEprodCode, 8, 16, QLatin1Char('0'));
    case 11: return s->getEEfwRevDateStr();
    case 12: return modeToString(s->getMapMode(), s->m_sensorType);
    case 13: return num(s->x());
    case 14: return num(s->y());
    case 15: return s->m_description;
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
