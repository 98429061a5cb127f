#include "sensor.h"

#include "mapitemhooks.h"
#include "rvmodel.h"

Sensor::Sensor() : m_uuid(QUuid::createUuid())
{
}

Sensor::Sensor(QUuid uuid) : m_uuid(uuid)
{
}

Sensor::~Sensor()
{
    MapItemHooks::destroyItem(m_mapItem);
}

void Sensor::makeMapItem(int kind)
{
    MapItemHooks::destroyItem(m_mapItem);
    m_mapItem = MapItemHooks::createItem(kind, RVModel::getNextId(), this);
}

QString Sensor::getSNStr() const
{
    return QStringLiteral("%1").arg(m_EEsn, 8, 16, QLatin1Char('0')).toUpper();
}

void Sensor::doSignalXYPositionChanged()
{
    emit signalXYPositionChanged(m_uuid);
}

double Sensor::x()
{
    return MapItemHooks::itemPos(mapItem()).x();
}

void Sensor::setX(double x)
{
    MapItemHooks::setItemPos(mapItem(), QPointF(x, MapItemHooks::itemPos(mapItem()).y()));
}

double Sensor::y()
{
    return MapItemHooks::itemPos(mapItem()).y();
}

void Sensor::setY(double y)
{
    MapItemHooks::setItemPos(mapItem(), QPointF(MapItemHooks::itemPos(mapItem()).x(), y));
}

QString Sensor::getPrivateElementsAsJSON()
{
    return QString();
}

RVOpenStatus Sensor::setPrivateElementsFromJSON(const QString&)
{
    return RVOpenStatus::Success;
}

KXResult Sensor::toPhysicalSensor(RVModel*, Sensor*)
{
    return KXResult::Failure;
}

KXResult Sensor::getRegister(unsigned long, QString&)
{
    return KXResult::Failure;
}

KXResult Sensor::getRegister(unsigned long, unsigned long&)
{
    return KXResult::Failure;
}

KXResult Sensor::setRegister(unsigned long, const QString&)
{
    return KXResult::Failure;
}

KXResult Sensor::setRegister(unsigned long, unsigned long, bool)
{
    return KXResult::Failure;
}

KXResult Sensor::changeNetwork(int, unsigned long long, unsigned long, unsigned int, bool)
{
    return KXResult::Failure;
}

KXResult Sensor::setBootloaderImagePage(unsigned short, const QString&)
{
    return KXResult::Failure;
}

KXResult Sensor::getBootloaderImageChecksum(unsigned long, unsigned long&)
{
    return KXResult::Failure;
}

KXResult Sensor::bootloadPIC()
{
    return KXResult::Failure;
}

// Identity, kind, names, zone and group; the sensor element code adds the rest.
bool Sensor::toDomElementWorker(QDomElement element, int)
{
    element.setAttribute(QStringLiteral("uuid"), m_uuid.toString());
    element.setAttribute(QStringLiteral("type"), QString::number(m_sensorType));
    element.setAttribute(QStringLiteral("sn"), getSNStr());
    element.setAttribute(QStringLiteral("map_name"), m_mapName);
    element.setAttribute(QStringLiteral("zone_id"), QStringLiteral("%1").arg(m_zoneId, 4, 16, QLatin1Char('0')));
    element.setAttribute(QStringLiteral("group_id"), QString::number(m_groupId));
    const QString priv = getPrivateElementsAsJSON();
    if (!priv.isEmpty())
        element.setAttribute(QStringLiteral("config"), priv);
    return true;
}

RVOpenStatus Sensor::fromDomElementWorker(RVModel* model, int, bool)
{
    static const char* const fn = "virtual RVOpenStatus Sensor::fromDomElementWorker(RVModel*, int, bool)";
    getAttribute(QStringLiteral("type"));
    m_uuid = QUuid(getAttribute(QStringLiteral("uuid")));
    if (model && model->getSensorByUUID(m_uuid)) {
        KXDebug(100, fn) << "Item already exists" << m_uuid;
        return RVOpenStatus::MergeConflict;
    }
    bool ok = false;
    m_EEsn = getAttribute(QStringLiteral("sn"), QStringLiteral("0")).toULongLong(&ok, 16);
    if (!ok)
        return RVOpenStatus::ContentError;
    m_mapName = getAttribute(QStringLiteral("map_name"));
    m_zoneId = quint16(getAttribute(QStringLiteral("zone_id"), QStringLiteral("0")).toUInt(nullptr, 16));
    m_groupId = getAttribute(QStringLiteral("group_id"), QStringLiteral("4294967295")).toULongLong();
    const QString priv = getAttribute(QStringLiteral("config"));
    if (!priv.isEmpty())
        return setPrivateElementsFromJSON(priv);
    return RVOpenStatus::Success;
}
