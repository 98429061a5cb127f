#pragma once
// The eight handles around the selected lines and rectangles; hovering one
// picks the matching resize tool.

#include <QObject>

#include "mapitem.h"

class MapItemResizer : public QObject, public MapItem
{
    Q_OBJECT

public:
    enum { Type = UserType + 5 };
    enum ResizerWidget { TopLeft = 0, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight, None };
    Q_ENUM(ResizerWidget)

    MapItemResizer(unsigned int id, QObject* parent = nullptr);
    ~MapItemResizer() override = default;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    // The frame in scene coordinates.
    QRectF rect() const override;
    void setRect(const QRectF& r) override;
    void setRect(double x, double y, double w, double h) { setRect(QRectF(x, y, w, h)); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void updateResizerRects();
    // The handle under p (item coordinates), corners first; None when on none.
    ResizerWidget findWhichResizeWidget(QPointF p);
    QRectF handleRect(int w) const { return handleRects[w]; }

    bool showCorners = true;
    bool showSides = true;

signals:
    void signalEnteredResizeWidget(MapItemResizer::ResizerWidget widget);
    void signalExitedResizeWidget();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    QRectF frame;
    QRectF handleRects[8];
};
