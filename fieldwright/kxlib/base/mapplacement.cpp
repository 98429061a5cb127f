#include "mapplacement.h"

#include "kxitem.h"
#include "mapnumber.h"
#include "kxservices.h"
#include "rvmodel.h"

#include <cmath>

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

bool MapPlacement::readPosition(KXItem& record)
{
    QPointF read;
    for (const char* name : {"x", "y"}) {
        const QLatin1StringView key(name);
        const bool present = record.hasAttribute(key);
        if (*name == 'x')
            m_hasMapPosition = present;
        if (!present)
            continue;
        const QString text = record.getTransientAttribute(key);
        bool ok = false;
        const float value = MapNumber::toFloat(text, &ok);
        if (!ok || !std::isfinite(value)) {
            record.refuse(key, text);
            return false;
        }
        (*name == 'x' ? read.rx() : read.ry()) = double(value);
    }
    m_position = read;
    kxServices().placeItem(m_mapItem, m_position, true);
    return true;
}
