#include "pmu.h"

#include "mapitemhooks.h"
#include "rvmodel.h"

PMU::PMU() : m_uuid(QUuid::createUuid())
{
    m_mapItem = MapItemHooks::createItem(MapItemHooks::Fixture, RVModel::getNextId(), this);
}

PMU::~PMU()
{
    MapItemHooks::destroyItem(m_mapItem);
}

QString PMU::getEESNStr() const
{
    return QStringLiteral("%1").arg(m_EEsn, 8, 16, QLatin1Char('0')).toUpper();
}

double PMU::x() const
{
    return MapItemHooks::itemPos(m_mapItem).x();
}

double PMU::y() const
{
    return MapItemHooks::itemPos(m_mapItem).y();
}

void PMU::setX(double x)
{
    MapItemHooks::setItemPos(m_mapItem, QPointF(x, this->y()));
}

void PMU::setY(double y)
{
    MapItemHooks::setItemPos(m_mapItem, QPointF(this->x(), y));
}

void PMU::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_uuid);
}

void PMU::setLastCommandSucceeded(bool ok)
{
    if (ok)
        m_lastCommandState = 2;
    else if (m_lastCommandState != 1)
        m_lastCommandState = 3;
}

// The map element holds the identity, the names, zone and group; the full
// attribute set is written by the fixture element code.
bool PMU::toDomElementWorker(QDomElement element, int)
{
    const QString zone = QStringLiteral("%1").arg(m_zoneId, 4, 16, QLatin1Char('0'));
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("sn"), getEESNStr());
    element.setAttribute(QStringLiteral("name"), m_mapName);
    element.setAttribute(QStringLiteral("zone_id"), zone);
    element.setAttribute(QStringLiteral("map_zone_id"), zone);
    element.setAttribute(QStringLiteral("group_id"), QString::number(m_groupId));
    element.setAttribute(QStringLiteral("x"), QString::number(x(), 'f', 2));
    element.setAttribute(QStringLiteral("y"), QString::number(y(), 'f', 2));
    return true;
}

RVOpenStatus PMU::fromDomElementWorker(RVModel* model, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus PMU::fromDomElementWorker(RVModel*, int, bool)";
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (model && model->getPMUbyUUID(m_uuid)) {
        KXDebug(100, fn) << "Item already exists" << m_uuid;
        return RVOpenStatus::MergeConflict;
    }
    bool ok = false;
    const QString snText = getAttribute(QStringLiteral("sn"), QStringLiteral("0"));
    m_EEsn = snText.toULongLong(&ok, 16);
    if (!ok) {
        KXDebug(1, fn) << "Couldn't convert sn from" << snText;
        return RVOpenStatus::ContentError;
    }
    if (model && m_EEsn != 0 && model->getPMUbySN(m_EEsn)) {
        KXDebug(100, fn) << "Item SN already exists" << getEESNStr();
        return RVOpenStatus::MergeConflict;
    }
    m_mapName = getAttribute(QStringLiteral("name"));
    m_zoneId = quint16(getAttribute(QStringLiteral("zone_id"), QStringLiteral("0")).toUInt(nullptr, 16));
    getAttribute(QStringLiteral("map_zone_id"));
    m_groupId = quint16(getAttribute(QStringLiteral("group_id"), QStringLiteral("0")).toUInt());
    m_hasMapPosition = hasAttribute(QStringLiteral("x"));
    const double px = getAttribute(QStringLiteral("x"), QStringLiteral("0")).toDouble();
    const double py = getAttribute(QStringLiteral("y"), QStringLiteral("0")).toDouble();
    MapItemHooks::setItemPos(m_mapItem, QPointF(px, py));
    return RVOpenStatus::Success;
}

KXResult PMU::toPhysicalFixture(RVModel*, PMU_Remote*)
{
    return KXResult::Failure;
}

KXResult PMU::fromPhysicalFixtureSimple()
{
    return KXResult::Failure;
}

KXResult PMU::fromPhysicalFixture()
{
    return KXResult::Failure;
}

KXResult PMU::readBatteryBackupInfo()
{
    return KXResult::Failure;
}

KXResult PMU::readLightbarFirmwareVersions(PMU*)
{
    return KXResult::Failure;
}

KXResult PMU::writeDaliMinDim(unsigned char child, int minimum, QString& reply)
{
    static const char* const fn = "virtual KXResult PMU::writeDaliMinDim(unsigned char, int, QString&)";
    KXDebug(700, fn) << int(child) << "mindim:" << minimum;
    KXResult r = setup_set_dtr(static_cast<unsigned char>(minimum & 0xFF), reply);
    if (!r.isSuccess())
        return r;
    r = dali_command(child, 0x2B, 2, reply);
    m_EEDaliMinDim = minimum;
    if (!r.isSuccess())
        return r;
    return readDaliMinDim(reply);
}
