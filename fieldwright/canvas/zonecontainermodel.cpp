#include "zonecontainermodel.h"

#include <QCoreApplication>
#include <QBrush>
#include <QFont>
#include <QIcon>

#include "pmu.h"
#include "rvmodel.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"
#include "sensor.h"
#include "tabletext.h"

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

void ZoneContainerModel::getIconAndToolTipAndStatus(RVZone* zone, QIcon& icon, QString& toolTip, int& status) const
{
    int nodes = 0;
    bool differs = false, matches = false, tbv = false;
    const auto note = [&](int state, bool verify) {
        ++nodes;
        differs = differs || state == 2;
        matches = matches || state == 1;
        tbv = tbv || verify;
    };
    for (PMU* p : m_rvModel->pmusInZone(zone->m_zoneId))
        note(p->getCommState(m_rvModel), p->m_tbv);
    for (Sensor* s : m_rvModel->sensorsInZone(zone->m_zoneId))
        note(s->getCommState(m_rvModel), s->m_tbv);
    const char* tip;
    if (nodes == 0) {
        status = 0;
        tip = QT_TR_NOOP("Zone has no nodes");
    } else if (differs && tbv) {
        status = 4;
        tip = QT_TR_NOOP("Zone has a programmed node which doesn't match Map, verification pending");
    } else if (differs) {
        status = 3;
        tip = QT_TR_NOOP("Zone has a programmed node which doesn't match Map");
    } else if (matches && tbv) {
        status = 2;
        tip = QT_TR_NOOP("Zone has programmed fixtures (and sensors) which all match Map, verification pending");
    } else if (matches) {
        status = 1;
        tip = QT_TR_NOOP("Zone has programmed fixtures (and sensors) which all match Map");
    } else {
        status = 0;
        tip = QT_TR_NOOP("Zone has no programmed fixtures or sensors");
    }
    icon = statusIcon(status);
    toolTip = tr(tip);
}

QVariant ZoneContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    RVZone* r = m_rvModel->m_zones.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::UserRole: return QVariant::fromValue(int(r->m_zoneId));
    case Qt::FontRole: return cellFont();
    case Qt::BackgroundRole: {
        if (!m_zoneTint)
            return QVariant();
        QColor c;
        m_rvModel->getColorForZone(r, c);
        c.setAlphaF(0.25);
        return QBrush(c);
    }
    case Qt::DecorationRole:
    case Qt::ToolTipRole:
    case Qt::UserRole + 1: {
        if (role == Qt::DecorationRole && column != 0)
            return QVariant();
        if (role == Qt::ToolTipRole && column == 10) {
            switch (r->temperature()) {
            case 1: return tr("Freezer: This zone's temperature is at or below 0\u00B0C / 32\u00B0F");
            case 2: return tr("Ambient: This zone's temperature is above 0\u00B0C / 32\u00B0F");
            case 0xFFFF: return tr("There is no temperature setting for this zone.");
            default: return QVariant();
            }
        }
        if (role == Qt::ToolTipRole && column == 3)
            return QString::number(m_rvModel->nodeCountByZoneId(r->m_zoneId));
        QIcon icon;
        QString tip;
        int status = 0;
        getIconAndToolTipAndStatus(r, icon, tip, status);
        if (role == Qt::DecorationRole)
            return icon;
        if (role == Qt::ToolTipRole)
            return tip;
        return status;
    }
    case Qt::UserRole + 2:
    case Qt::DisplayRole: break;
    default: return QVariant();
    }
    if (role == Qt::UserRole + 2 || (column >= 5 && column <= 7)) {
        RVRule* rule = m_rvModel->getRVRulebyUUID(r->m_ruleUuid);
        if (!rule)
            return QVariant();
        if (role == Qt::UserRole + 2)
            return rule->m_delay;
        if (column == 7)
            return convertDelayToStr(rule->m_delay);
        return column == 5 ? rule->m_activeLevel : rule->m_inactiveLevel;
    }
    switch (column) {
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
