#include "pmucontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"

namespace {

const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("SN"), QT_TR_NOOP("Zone"), QT_TR_NOOP("Fixture Network"), QT_TR_NOOP("Zone Network"), QT_TR_NOOP("Active Level"), QT_TR_NOOP("Inactive Level"), QT_TR_NOOP("Delay"), QT_TR_NOOP("Product"), QT_TR_NOOP("Firmware"), QT_TR_NOOP("Wireless FW"), QT_TR_NOOP("Power FW"), QT_TR_NOOP("Lightbar FW"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("D.H."), QT_TR_NOOP("C.M."), QT_TR_NOOP("B.B."), QT_TR_NOOP("Battery SN"), QT_TR_NOOP("Battery FW"), QT_TR_NOOP("Ramp Up Spd"), QT_TR_NOOP("Ramp Down Spd"), QT_TR_NOOP("B.P.T."), QT_TR_NOOP("Gen."), QT_TR_NOOP("Sensor Only"), QT_TR_NOOP("Non Dimming"), QT_TR_NOOP("Description"), QT_TR_NOOP("Group")};

}  // namespace

PMUContainerModel::PMUContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::PMUs, parent, s_headers)
{
}

int PMUContainerModel::columnCount(const QModelIndex&) const
{
    return 29;
}

QVariant PMUContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    PMU* r = m_rvModel->m_pmus.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid.toString());
    if (role == Qt::FontRole)
        return cellFont();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 1: return r->m_mapName;
    case 2: return r->getEESNStr();
    case 14: return num(r->x());
    case 15: return num(r->y());
    case 27: return r->m_description;
    default: return QVariant();
    }
}

void PMUContainerModel::addedPMU(PMU* record)
{
    if (record)
        connect(record, &PMU::signalXYPositionChanged, this, &PMUContainerModel::slotXYPositionChanged);
}

void PMUContainerModel::recordAdded(QObject* record)
{
    addedPMU(qobject_cast<PMU*>(record));
}

void PMUContainerModel::slotXYPositionChanged(QUuid id)
{
    if (m_fixtureMoving)
        return;
    announceRowOf([&](const QVariant& ident) { return ident.toString() == id.toString(); });
    emit signalPMUDataChanged(true);
}

void PMUContainerModel::slotMousePressInFixtureMovingMode()
{
    m_fixtureMoving = true;
}

void PMUContainerModel::slotMouseReleaseInFixtureMovingMode()
{
    if (m_fixtureMoving) {
        emit signalPMUDataChanged(true);
        m_fixtureMoving = false;
    }
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}
