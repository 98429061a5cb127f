#include "mapplacement.h"

#include "kxitem.h"
#include "mapnumber.h"
#include "kxservices.h"
#include "rvmodel.h"

MapPlacement::~MapPlacement()
{
    kxServices().destroyItem(m_mapItem);
}

void MapPlacement::setX(double x)
{
    setPosition(QPointF(x, m_position.y()));
}

void MapPlacement::setY(double y)
{
    setPosition(QPointF(m_position.x(), y));
}

void MapPlacement::setPosition(const QPointF& position)
{
    m_position = position;
    kxServices().placeItem(m_mapItem, m_position, false);
}

void MapPlacement::itemMoved(const QPointF& position)
{
    m_position = position;
    doSignalXYPositionChanged();
}

void MapPlacement::makeMapItem(int kind, QObject* record)
{
    KXServices& services = kxServices();
    services.destroyItem(m_mapItem);
    m_mapItem = services.createItem(kind, RVModel::getNextId(), record);
    services.placeItem(m_mapItem, m_position, false);
}

void MapPlacement::readPosition(KXItem& record)
{
    m_hasMapPosition = record.hasAttribute(QLatin1StringView("x"));
    bool okX = false;
    bool okY = false;
    const float px = MapNumber::toFloat(record.getTransientAttribute(QLatin1StringView("x"), QLatin1StringView("0")), &okX);
    const float py = MapNumber::toFloat(record.getTransientAttribute(QLatin1StringView("y"), QLatin1StringView("0")), &okY);
    if (okX)
        m_position.setX(double(px));
    if (okY)
        m_position.setY(double(py));
    kxServices().placeItem(m_mapItem, m_position, true);
}
