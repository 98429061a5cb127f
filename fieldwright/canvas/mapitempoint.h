#pragma once
// One numbered point of the walking path on the floor plan.

#include <QFont>

#include "mapitem.h"

class MapItemPoint : public MapItem
{
public:
    enum { Type = UserType + 15 };

    explicit MapItemPoint(unsigned int id);
    ~MapItemPoint() override = default;

    int type() const override { return Type; }
    QRectF rect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The point's 1-based number in the path.
    int index = 0;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QRectF localRect = QRectF(-8, -8, 16, 16);
    QFont font;
};
