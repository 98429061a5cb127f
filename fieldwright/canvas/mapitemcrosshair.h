#pragma once
// The placement mark: where the next device goes, and which way the mark
// steps after each placement.

#include "mapitem.h"

class MapItemCrosshair : public MapItem
{
public:
    enum { Type = UserType + 6 };
    enum Direction { Up = 0, Right = 1, Down = 2, Left = 3 };

    explicit MapItemCrosshair(unsigned int id);
    ~MapItemCrosshair() override = default;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    // The 16 × 16 square centred on the position, in scene coordinates.
    QRectF rect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    int direction() const { return m_direction; }
    void setDirection(int direction);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QRectF shapeRect;
    int m_direction = Down;
};
