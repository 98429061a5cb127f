/*
 * Shows the model's meter records as a ten-column table. Most cells come straight from the record;
 * the group and parent names are looked up in the model on each request, so a renamed group or
 * parent shows its new name the next time the cell is read. Position changes of connected records
 * are announced and passed on as signalMeterDataChanged.
 */
#include "metercontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "mbgateway.h"
#include "meter.h"
#include "rvmodel.h"
#include "sensor.h"
#include "sensorgroup.h"

namespace {

const char* const s_headers[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("Type"), QT_TR_NOOP("SN"), QT_TR_NOOP("Group"), QT_TR_NOOP("Modbus Addr."), QT_TR_NOOP("CT Size"), QT_TR_NOOP("Parent"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

}  // namespace

namespace {
QString groupName(RVModel* m, Meter* x)
{
    SensorGroup* g = m ? m->getSensorGroupByID(x->m_groupId) : nullptr;
    // A meter whose group is not found gets an empty cell.
    return g ? g->m_name : QString();
}

QString parentName(RVModel* m, Meter* x)
{
    if (!m)
        return QString();
    // One uuid field may name either a gateway or a sensor. The gateways are searched first, and
    // an unknown uuid gives an empty name.
    if (MBGateway* g = m->getMBGatewayByUUID(x->m_mbGatewayUuid))
        return g->m_mapName;
    if (Sensor* s = m->getSensorByUUID(x->m_mbGatewayUuid))
        return s->m_mapName;
    return QString();
}
}  // namespace

MeterContainerModel::MeterContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::Meters, parent, s_headers)
{
}

int MeterContainerModel::columnCount(const QModelIndex&) const
{
    return 10;
}

QVariant MeterContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    Meter* r = m_rvModel->m_meters.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid);
    if (role == Qt::FontRole)
        return cellFont();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return r->m_mapName;
    case 1: return r->m_meterType;
    // Lower-case hexadecimal without padding or prefix: 0x1A2B is shown as 1a2b.
    case 2: return QString::number(r->m_EEsn, 16);
    case 3: return groupName(m_rvModel, r);
    case 4: return QString::number(r->m_modbusAddress);
    case 5: return num(r->m_ctSize);
    case 6: return parentName(m_rvModel, r);
    case 7: return num(r->x());
    case 8: return num(r->y());
    case 9: return r->m_description;
    default: return QVariant();
    }
}

void MeterContainerModel::addedMeter(Meter* record)
{
    if (record)
        connect(record, &Meter::signalXYPositionChanged, this, &MeterContainerModel::slotXYPositionChanged);
}

void MeterContainerModel::recordAdded(QObject* record)
{
    // A record of another class casts to null, which addedMeter() ignores.
    addedMeter(qobject_cast<Meter*>(record));
}

void MeterContainerModel::slotXYPositionChanged(QUuid id)
{
    announceRowOf([&](const QVariant& ident) { return QUuid(ident.toString()) == id || ident.toUuid() == id; });
    emit signalMeterDataChanged(true);
}
