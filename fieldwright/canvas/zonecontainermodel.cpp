#include "zonecontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"

namespace {

const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("Network"), QT_TR_NOOP("Nodes"), QT_TR_NOOP("Room"), QT_TR_NOOP("Active Level"), QT_TR_NOOP("Inactive Level"), QT_TR_NOOP("Delay"), QT_TR_NOOP("Ramp Up Spd"), QT_TR_NOOP("Ramp Down Spd"), QT_TR_NOOP("Temperature"), QT_TR_NOOP("Safety"), QT_TR_NOOP("Ignore Occ."), QT_TR_NOOP("Coord. Enabled"), QT_TR_NOOP("DH Enabled"), QT_TR_NOOP("Description")};

QString yesNo(bool on)
{
    return on ? QCoreApplication::translate("ZoneContainerModel", "Yes")
              : QCoreApplication::translate("ZoneContainerModel", "No");
}

QString temperatureText(int t)
{
    switch (t) {
    case 1: return QCoreApplication::translate("ZoneContainerModel", "Freezer");
    case 2: return QCoreApplication::translate("ZoneContainerModel", "Ambient");
    case 0xFFFF: return QCoreApplication::translate("ZoneContainerModel", "N.A.");
    default: return QStringLiteral("%1?").arg(t);
    }
}

}  // namespace

namespace {
QString roomName(RVModel* m, RVZone* z)
{
    RVRoom* room = m ? m->getRVRoombyUUID(z->m_roomUuid) : nullptr;
    return room ? room->m_name : QCoreApplication::translate("ZoneContainerModel", "Undefined");
}
}  // namespace

ZoneContainerModel::ZoneContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::Zones, parent, s_headers)
{
}

int ZoneContainerModel::columnCount(const QModelIndex&) const
{
    return 16;
}

QVariant ZoneContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    RVZone* r = m_rvModel->m_zones.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(int(r->m_zoneId));
    if (role == Qt::FontRole)
        return cellFont();
    if (role == Qt::BackgroundRole && m_zoneTint) {
        QColor c;
        m_rvModel->getColorForZone(r, c);
        return c;
    }
    if (role == Qt::UserRole + 2 || (role == Qt::DisplayRole && index.column() >= 5 && index.column() <= 7)) {
        RVRule* rule = m_rvModel->getRVRulebyUUID(r->m_ruleUuid);
        if (!rule)
            return QVariant();
        if (role == Qt::UserRole + 2 || index.column() == 7)
            return role == Qt::UserRole + 2 ? QVariant(rule->m_delay) : QVariant(QString::number(rule->m_delay));
        return index.column() == 5 ? rule->m_activeLevel : rule->m_inactiveLevel;
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 1: return r->m_name;
    case 2: return r->m_networkId;
    case 3: return QString::number(m_rvModel->nodeCountByZoneId(r->m_zoneId));
    case 4: return roomName(m_rvModel, r);
    case 8: return r->m_rampUpSpeed ? QString::number(r->m_rampUpSpeed) : tr("Def.");
    case 9: return r->m_rampDownSpeed ? QString::number(r->m_rampDownSpeed) : tr("Def.");
    case 10: return temperatureText(r->temperature());
    case 11: return yesNo(r->m_flags & 2);
    case 12: return yesNo(r->m_flags & 1);
    case 13: return yesNo(r->m_flags & 4);
    case 14: return yesNo(r->m_flags & 16);
    case 15: return r->m_description;
    default: return QVariant();
    }
}
