/*
 * Turns the map model's gateway records into table cells, one record per row, and passes on their
 * moves on the map. A view reads through data(), which fetches the record by row on each call, so
 * no cell text is kept here. recordAdded() ties a new record's position signal to
 * slotXYPositionChanged(), which picks out the row by identity and then tells listeners that
 * gateway data changed.
 */
#include "gatewaycontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "gateway.h"
#include "rvmodel.h"
#include "rvnetwork.h"

namespace {

// The order sets the column numbers: columnCount(), the switch in data() and the column lists of
// the sort proxy must change with it.
const char* const s_headers[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("SN"), QT_TR_NOOP("Network"), QT_TR_NOOP("IP Addr."), QT_TR_NOOP("Router"), QT_TR_NOOP("Subnet Mask"), QT_TR_NOOP("Product"), QT_TR_NOOP("Firmware"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Network Description")};

QString productText(quint64 code)
{
    switch (code) {
    case 0: return QString();
    case 48610: return QStringLiteral("Portal 5");
    case 48612: return QStringLiteral("Portal 6");
    case 48630: return QStringLiteral("Portal 7");
    // An unlisted code stays visible, padded to six digits: 123 shows as "Unknown: 000123".
    default: return QStringLiteral("Unknown: %1").arg(code, 6, 10, QLatin1Char('0'));
    }
}

QString firmwareText(quint64 fw)
{
    if (fw == 0 || fw == 0xFFFFFFFF)
        return QCoreApplication::translate("GatewayContainerModel", "N.A.");
    // One byte per part, and bits above the third byte are dropped: 0x010203 gives "1.2.3".
    return QStringLiteral("%1.%2.%3").arg((fw >> 16) & 0xFF).arg((fw >> 8) & 0xFF).arg(fw & 0xFF);
}

}  // namespace

namespace {
QString networkDescription(RVModel* m, Gateway* g)
{
    RVNetwork* n = m ? m->getRVNetworkByNwid(g->getNetworkID()) : nullptr;
    return n ? n->m_description : QString();
}
}  // namespace

GatewayContainerModel::GatewayContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::Gateways, parent, s_headers)
{
}

int GatewayContainerModel::columnCount(const QModelIndex&) const
{
    return 11;
}

QVariant GatewayContainerModel::data(const QModelIndex& index, int role) const
{
    // Must come first: it keeps a null model or a stale row away from the at() below.
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    Gateway* r = m_rvModel->m_gateways.at(index.row());
    // The uuid goes out as text here, and slotXYPositionChanged() compares it as text.
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid.toString());
    if (role == Qt::FontRole)
        return cellFont();
    if (role == Qt::ToolTipRole)
        return index.column() == 6 ? QVariant(QStringLiteral("%1").arg(r->m_prodCode, 6, 10, QLatin1Char('0')))
                                   : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return r->getName();
    case 1: return hex8(r->getSN());
    case 2: return r->getNetworkID();
    // With DHCP on, the word stands in for the stored address, and router and mask stay blank.
    case 3: return r->isDHCP() ? tr("DHCP") : r->getAddress();
    case 4: return r->isDHCP() ? QString() : r->m_router;
    case 5: return r->isDHCP() ? QString() : r->m_netmask;
    case 6: return productText(r->m_prodCode);
    case 7: return firmwareText(r->m_fwVersion);
    case 8: return num(r->x());
    case 9: return num(r->y());
    case 10: return networkDescription(m_rvModel, r);
    default: return QVariant();
    }
}

void GatewayContainerModel::addedGateway(Gateway* record)
{
    if (record)
        connect(record, &Gateway::signalXYPositionChanged, this, &GatewayContainerModel::slotXYPositionChanged);
}

void GatewayContainerModel::recordAdded(QObject* record)
{
    addedGateway(qobject_cast<Gateway*>(record));
}

void GatewayContainerModel::slotXYPositionChanged(QUuid id)
{
    announceRowOf([&](const QVariant& ident) { return ident.toString() == id.toString(); });
    emit signalGatewayDataChanged(true);
}
