#include "gatewaycontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"

namespace {

const char* const s_headers[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("SN"), QT_TR_NOOP("Network"), QT_TR_NOOP("IP Addr."), QT_TR_NOOP("Router"), QT_TR_NOOP("Subnet Mask"), QT_TR_NOOP("Product"), QT_TR_NOOP("Firmware"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Network Description")};

[[maybe_unused]] QString num(double v)
{
    return QStringLiteral("%1").arg(v, 0, 'g', 6);
}

[[maybe_unused]] QString hex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

QString productText(quint64 code)
{
    switch (code) {
    case 0: return QString();
    case 48610: return QStringLiteral("Portal 5");
    case 48612: return QStringLiteral("Portal 6");
    case 48630: return QStringLiteral("Portal 7");
    default: return QStringLiteral("Unknown: %1").arg(code, 6, 10, QLatin1Char('0'));
    }
}

QString firmwareText(quint64 fw)
{
    if (fw == 0 || fw == 0xFFFFFFFF)
        return QCoreApplication::translate("GatewayContainerModel", "N.A.");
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

GatewayContainerModel::GatewayContainerModel(QObject* parent) : RVContainerModel(RVContainerModel::Gateways, parent)
{
}

int GatewayContainerModel::columnCount(const QModelIndex&) const
{
    return 11;
}

Qt::ItemFlags GatewayContainerModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant GatewayContainerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section < 0 || section >= int(std::size(s_headers)) || !s_headers[section])
        return QVariant();
    return tr(s_headers[section]);
}

QVariant GatewayContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    Gateway* r = m_rvModel->m_gateways.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid.toString());
    if (role == Qt::FontRole) {
        QFont f;
        f.setPointSize(11);
        return f;
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return r->getName();
    case 1: return hex8(r->getSN());
    case 2: return r->getNetworkID();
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
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant ident = data(index(row, 0), Qt::UserRole);
        if (ident.toString() == id.toString()) {
            emit dataChanged(index(row, 0), index(row, columnCount() - 1), {});
            break;
        }
    }
    emit signalGatewayDataChanged(true);
}
