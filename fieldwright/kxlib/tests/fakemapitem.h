#pragma once
// Position-only floor-plan items for record tests run without the canvas.

#include <QPointF>

#include "mapitemhooks.h"

namespace fwtest {

class FakeMapItems
{
public:
    FakeMapItems() : m_saved(MapItemHooks::instance())
    {
        MapItemHooks& h = MapItemHooks::instance();
        h.create = [](int, quint32, QObject*) { return reinterpret_cast<MapItem*>(new QPointF()); };
        h.destroy = [](MapItem* i) { delete reinterpret_cast<QPointF*>(i); };
        h.pos = [](const MapItem* i) { return *reinterpret_cast<const QPointF*>(i); };
        h.setPos = [](MapItem* i, const QPointF& p) { *reinterpret_cast<QPointF*>(i) = p; };
    }
    ~FakeMapItems() { MapItemHooks::instance() = m_saved; }
    FakeMapItems(const FakeMapItems&) = delete;
    FakeMapItems& operator=(const FakeMapItems&) = delete;

private:
    MapItemHooks m_saved;
};

} // namespace fwtest
