#pragma once
// Base of everything drawn on the floor plan: kind number, id, pen and
// colours, stacking, grid snapping and axis lock.

#include <QColor>
#include <QGraphicsItem>
#include <QPen>
#include <QPointF>
#include <QRectF>

class MapPlacement;

class MapItem : public QGraphicsItem
{
public:
    explicit MapItem(unsigned int id);
    // Commands that name the item forget it.
    ~MapItem() override;

    virtual QRectF rect() const = 0;
    virtual void setRect(const QRectF&) {}

    unsigned int getId() const { return id; }
    const QPen& pen() const { return m_pen; }
    void setPen(const QPen& pen);
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    const QColor& getHighlightColor() const { return highlightColor; }

    // Places the item exactly, without the grid and axis rules of a move.
    void setPosExactly(const QPointF& p);
    // Moves the item exactly to a recorded place (an undo step's): without
    // the grid and axis rules, but told to its record like any move.
    void moveExactly(const QPointF& p);

    // The record whose place the item shows; its moves are reported there.
    void setPlacement(MapPlacement* placement) { m_placement = placement; }
    MapPlacement* placement() const { return m_placement; }

    static QPoint getSnappedPoint(const QPointF& p);
    static QPoint getSnappedPoint(const QPoint& p);
    static void getSnappedValues(int& x, int& y);
    static QSize getSnappedSize(const QSizeF& s);
    // The grid rule: nearest multiple of 16, halves away from zero.
    static int snap(int v);

    static bool s_snapToGrid;
    static bool s_xOnly;
    static bool s_yOnly;
    static bool s_subtleSelected;

    const unsigned int id;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // The proposed position with the axis lock applied.
    QPointF lockedAxes(const QPointF& proposed) const;
    // The proposed position under the axis lock and the grid, or as it is
    // during an exact move.
    QPointF ruledPos(const QPointF& proposed) const;
    bool isExactMove() const { return m_exactMove; }
    // Tells the record that its item moves to p.
    void reportMove(const QPointF& p);

    QPen m_pen;
    QColor m_color = QColor(128, 128, 128);
    const QColor highlightColor = QColor(255, 255, 128, 128);

private:
    MapPlacement* m_placement = nullptr;
    bool m_exactMove = false;

public:
    // A drag's starting state, declared last: a paint reads the pen above
    // beside the item's first fields, in the same cache line.
    QRectF startRect;
    QPointF lastPos;
};
