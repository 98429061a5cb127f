/*
 * Forwards floor-plan item calls to function pointers in one shared table, so that callers need no
 * item classes. Each wrapper tests its pointer, and the item when it takes one, before calling. If
 * either is missing, queries return null, 0 or an empty value and setters do nothing.
 */
#include "mapitemhooks.h"

MapItemHooks& MapItemHooks::instance()
{
    // Built once, on first use, with each pointer null; the installer must fill in this same
    // object.
    static MapItemHooks hooks;
    return hooks;
}

MapItem* MapItemHooks::createItem(int kind, quint32 id, QObject* record)
{
    auto& h = instance();
    return h.create ? h.create(kind, id, record) : nullptr;
}

MapItem* MapItemHooks::copyItem(const MapItem* item, quint32 id)
{
    auto& h = instance();
    return (item && h.copy) ? h.copy(item, id) : nullptr;
}

void MapItemHooks::destroyItem(MapItem* item)
{
    auto& h = instance();
    if (item && h.destroy)
        h.destroy(item);
}

int MapItemHooks::itemType(const MapItem* item)
{
    auto& h = instance();
    // 0 means no item or no hook; a real fixture gives 65536 + 4 = 65540.
    return (item && h.type) ? h.type(item) : 0;
}

quint32 MapItemHooks::itemId(const MapItem* item)
{
    auto& h = instance();
    return (item && h.id) ? h.id(item) : 0;
}

QPointF MapItemHooks::itemPos(const MapItem* item)
{
    auto& h = instance();
    // The fallback is (0, 0), which looks the same as an item at the origin.
    return (item && h.pos) ? h.pos(item) : QPointF();
}

void MapItemHooks::setItemPos(MapItem* item, const QPointF& pos)
{
    auto& h = instance();
    if (item && h.setPos)
        h.setPos(item, pos);
}

void MapItemHooks::setItemFillColor(MapItem* item, const QColor& color)
{
    auto& h = instance();
    if (item && h.setFillColor)
        h.setFillColor(item, color);
}

KXItem* MapItemHooks::itemRecord(MapItem* item)
{
    auto& h = instance();
    return (item && h.record) ? h.record(item) : nullptr;
}

void MapItemHooks::markItemRead(MapItem* item, bool hasPosition)
{
    auto& h = instance();
    if (item && h.markRead)
        h.markRead(item, hasPosition);
}

QRectF MapItemHooks::itemRect(const MapItem* item)
{
    auto& h = instance();
    return (item && h.rect) ? h.rect(item) : QRectF();
}

int MapItemHooks::itemPointIndex(const MapItem* item)
{
    auto& h = instance();
    // Point numbers start at 1, so 0 can stand for no point.
    return (item && h.pointIndex) ? h.pointIndex(item) : 0;
}

void MapItemHooks::setItemPoint(MapItem* item, int index, const QPointF& pos)
{
    auto& h = instance();
    if (item && h.setPoint)
        h.setPoint(item, index, pos);
}
