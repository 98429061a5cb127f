/*
 * Shows the model's networks as a nine-column table. Besides the record's own fields, a row draws
 * on the gateway assigned to the network, the count of its fixtures and the state of its zones,
 * which getIconAndToolTip() sums up for column 0.
 */
#include "networkcontainermodel.h"

#include <QCoreApplication>
#include <QFont>
#include <QIcon>

#include "gateway.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"

namespace {

const char* const s_headers[] = {nullptr, QT_TR_NOOP("Network"), QT_TR_NOOP("PAN ID"), QT_TR_NOOP("Frequency"), QT_TR_NOOP("Gateway"), QT_TR_NOOP("SN"), QT_TR_NOOP("FW"), QT_TR_NOOP("Fixtures"), QT_TR_NOOP("Description")};

QString firmwareText(quint64 fw)
{
    // Both 0 and 0xFFFFFFFF stand for a version that is not available.
    if (fw == 0 || fw == 0xFFFFFFFF)
        return QCoreApplication::translate("NetworkContainerModel", "N.A.");
    // One byte for each part, highest first: 0x010203 becomes 1.2.3. Bits above the third byte are
    // dropped.
    return QStringLiteral("%1.%2.%3").arg((fw >> 16) & 0xFF).arg((fw >> 8) & 0xFF).arg(fw & 0xFF);
}

}  // namespace

namespace {
Gateway* gatewayOf(RVModel* m, RVNetwork* n)
{
    // Null for a missing model or an unassigned gateway, and callers must also expect null when
    // the lookup finds nothing.
    return (m && !n->m_gatewayUuid.isNull()) ? m->getGatewaybyUUID(n->m_gatewayUuid) : nullptr;
}
}  // namespace

NetworkContainerModel::NetworkContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::Networks, parent, s_headers)
{
}

int NetworkContainerModel::columnCount(const QModelIndex&) const
{
    return 9;
}

// Needs m_rvModel to be set, which data() checks before calling.
void NetworkContainerModel::getIconAndToolTip(RVNetwork* network, QIcon& icon, QString& toolTip) const
{
    int zones = 0;
    bool outOfSync = false, inSync = false;
    const QString nwid = network->nwid();
    for (RVZone* z : m_rvModel->m_zones) {
        if (z->m_networkId != nwid)
            continue;
        ++zones;
        const int state = z->getCommState(m_rvModel);
        // The flags gather over the network's zones, so the order of the zones does not matter.
        outOfSync = outOfSync || state == 2;
        inSync = inSync || state == 1;
    }
    // Icon 0 with an empty tip is the outcome when the network has zones but none of them is in
    // state 1 or 2.
    icon = statusIcon(0);
    toolTip.clear();
    if (zones == 0) {
        toolTip = tr("Network has no zones");
    } else if (outOfSync) {
        // One zone in state 2 outweighs zones in state 1: states 1, 1 and 2 give icon 3.
        icon = statusIcon(3);
        toolTip = tr("Network contains an out-of-sync Zone");
    } else if (inSync) {
        icon = statusIcon(1);
        toolTip = tr("Network's Zones are all synced");
    }
}

QVariant NetworkContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    RVNetwork* r = m_rvModel->m_networks.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->nwid());
    if (role == Qt::FontRole)
        return cellFont();
    if (role == Qt::UserRole + 1)
        return r->m_gatewayUuid.isNull() ? 0 : 1;
    // Column 0 takes its tip from the zones; the other columns only tell whether a gateway is
    // assigned.
    if ((role == Qt::DecorationRole && index.column() == 0) || role == Qt::ToolTipRole) {
        if (role == Qt::ToolTipRole && index.column() != 0)
            return r->m_gatewayUuid.isNull() ? tr("No Gateway assigned") : tr("Gateway assigned");
        QIcon icon;
        QString tip;
        getIconAndToolTip(r, icon, tip);
        return role == Qt::DecorationRole ? QVariant(icon) : QVariant(tip);
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 1: return r->nwid();
    // Sixteen digits padded with zeros. toUpper() covers just the digits, so 0x1A reads
    // 0x000000000000001A with a small x.
    case 2: return QStringLiteral("0x") + QStringLiteral("%1").arg(r->panid(), 16, 16, QLatin1Char('0')).toUpper();
    case 3: return tr("%1 MHz").arg(r->mHz());
    case 4: return gatewayOf(m_rvModel, r) ? gatewayOf(m_rvModel, r)->getName() : tr("None");
    case 5: return gatewayOf(m_rvModel, r) ? hex8(gatewayOf(m_rvModel, r)->getSN()) : tr("None");
    case 6: return !gatewayOf(m_rvModel, r) ? tr("None") : firmwareText(gatewayOf(m_rvModel, r)->m_fwVersion);
    case 7: return QString::number(m_rvModel->pmuCountByNwId(r->nwid()));
    case 8: return r->m_description;
    default: return QVariant();
    }
}
