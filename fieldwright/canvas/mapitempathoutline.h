#pragma once
// The red closed outline of the walking path, drawn above every map item.
// It is not a map kind of its own: never selectable, never movable.

#include <QPolygonF>

#include "mapitem.h"

class MapItemPathOutline : public MapItem
{
public:
    enum { Type = UserType + 20 };

    explicit MapItemPathOutline(const QPolygonF& polygon);

    int type() const override { return Type; }
    QRectF rect() const override { return m_polygon.boundingRect(); }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    const QPolygonF& polygon() const { return m_polygon; }

private:
    QPolygonF m_polygon;
};
