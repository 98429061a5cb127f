#include "levkeypad.h"

#include "mapitemhooks.h"
#include "rvmodel.h"

LevKeypad::LevKeypad() : m_uuid(QUuid::createUuid())
{
    init();
}

LevKeypad::LevKeypad(QUuid uuid) : m_uuid(uuid)
{
    init();
}

void LevKeypad::init()
{
    m_mapItem = MapItemHooks::createItem(MapItemHooks::LevKeypad, RVModel::getNextId(), this);
}

LevKeypad::~LevKeypad()
{
    MapItemHooks::destroyItem(m_mapItem);
}

QString LevKeypad::getSNStr() const
{
    return QStringLiteral("%1").arg(m_EEsn, 8, 16, QLatin1Char('0')).toUpper();
}

double LevKeypad::x()
{
    return MapItemHooks::itemPos(m_mapItem).x();
}

double LevKeypad::y()
{
    return MapItemHooks::itemPos(m_mapItem).y();
}

void LevKeypad::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_uuid);
}

bool LevKeypad::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("map_name"), m_mapName);
    element.setAttribute(QStringLiteral("sn"), getSNStr());
    element.setAttribute(QStringLiteral("zone_id"), QStringLiteral("%1").arg(m_zoneId, 4, 16, QLatin1Char('0')));
    element.setAttribute(QStringLiteral("description"), m_description);
    element.setAttribute(QStringLiteral("x"), QString::number(x(), 'f', 2));
    element.setAttribute(QStringLiteral("y"), QString::number(y(), 'f', 2));
    return true;
}

RVOpenStatus LevKeypad::fromDomElementWorker(RVModel* model, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus LevKeypad::fromDomElementWorker(RVModel*, int, bool)";
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (model && model->getLevKeypadByUUID(m_uuid)) {
        KXDebug(100, fn) << "Item already exists" << m_uuid;
        return RVOpenStatus::MergeConflict;
    }
    bool ok = false;
    m_EEsn = getAttribute(QStringLiteral("sn"), QStringLiteral("0")).toULongLong(&ok, 16);
    if (!ok)
        return RVOpenStatus::ContentError;
    m_mapName = getAttribute(QStringLiteral("map_name"));
    m_zoneId = quint16(getAttribute(QStringLiteral("zone_id"), QStringLiteral("0")).toUInt(nullptr, 16));
    m_description = getAttribute(QStringLiteral("description"));
    const double px = getAttribute(QStringLiteral("x"), QStringLiteral("0")).toDouble();
    const double py = getAttribute(QStringLiteral("y"), QStringLiteral("0")).toDouble();
    MapItemHooks::setItemPos(m_mapItem, QPointF(px, py));
    return RVOpenStatus::Success;
}
