/*
 * Shows the model's gateway records as a seven-column table, one row for each entry of
 * m_mbGateways. Records handed to recordAdded() are connected to the table, so that a position
 * change announces the row and then raises signalMBGatewayDataChanged.
 */
#include "mbgatewaycontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "mbgateway.h"
#include "rvmodel.h"

namespace {

const char* const s_headers[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("Type"), QT_TR_NOOP("MAC Addr."), QT_TR_NOOP("IP Addr."), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

}  // namespace

MBGatewayContainerModel::MBGatewayContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::MBGateways, parent, s_headers)
{
}

int MBGatewayContainerModel::columnCount(const QModelIndex&) const
{
    return 7;
}

QVariant MBGatewayContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    MBGateway* r = m_rvModel->m_mbGateways.at(index.row());
    // The row's identity, the same in whichever column it is asked for.
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid);
    if (role == Qt::FontRole)
        return cellFont();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return r->m_mapName;
    case 1: return r->m_mbgwType;
    case 2: return r->getMACAddressStr();
    case 3: return r->m_ipAddress == QLatin1String("0.0.0.0") ? tr("DHCP") : r->m_ipAddress;
    case 4: return num(r->x());
    case 5: return num(r->y());
    case 6: return r->m_description;
    default: return QVariant();
    }
}

void MBGatewayContainerModel::addedMBGateway(MBGateway* record)
{
    if (record)
        connect(record, &MBGateway::signalXYPositionChanged, this, &MBGatewayContainerModel::slotXYPositionChanged);
}

void MBGatewayContainerModel::recordAdded(QObject* record)
{
    // A record of another class casts to null, which addedMBGateway() ignores.
    addedMBGateway(qobject_cast<MBGateway*>(record));
}

void MBGatewayContainerModel::slotXYPositionChanged(QUuid id)
{
    // The identity may be held as text or as a QUuid, so both readings are compared.
    announceRowOf([&](const QVariant& ident) { return QUuid(ident.toString()) == id || ident.toUuid() == id; });
    emit signalMBGatewayDataChanged(true);
}
