/*
 * Every move that Qt announces to an item goes through itemChange, where ruledPos applies the axis
 * locks first and the grid snap second and hands back the position Qt will use. The switches for
 * both are static, so one change affects all items. Two setters go around the rules: setPosExactly
 * turns the notification off for the call, while moveExactly lets it through but has ruledPos
 * return the point unchanged.
 */
#include "mapitem.h"

#include <cmath>

#include "mapplacement.h"
#include "mapundocommand.h"

bool MapItem::s_snapToGrid = true;
bool MapItem::s_xOnly = false;
bool MapItem::s_yOnly = false;
bool MapItem::s_subtleSelected = false;

namespace {

constexpr int kCrosshairType = QGraphicsItem::UserType + 6;

int roundHalfAway(double v)
{
    return int(std::lround(v));
}

}  // namespace

MapItem::MapItem(unsigned int itemId) : id(itemId)
{
    setZValue(16384);
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    m_pen.setWidth(1);
}

MapItem::~MapItem()
{
    MapUndoCommand::itemDestroyed(this);
}

void MapItem::setPosExactly(const QPointF& p)
{
    const bool sends = flags() & ItemSendsGeometryChanges;
    setFlag(ItemSendsGeometryChanges, false);
    setPos(p);
    // Puts back the earlier state of the flag, which may have been off already.
    setFlag(ItemSendsGeometryChanges, sends);
}

void MapItem::moveExactly(const QPointF& p)
{
    m_exactMove = true;
    setPos(p);
    m_exactMove = false;
}

void MapItem::setPen(const QPen& pen)
{
    m_pen = pen;
    update();
}

int MapItem::snap(int v)
{
    // Shifting by half a cell away from zero makes the truncating division round to the nearest
    // multiple of 16: 23 gives 16, 24 gives 32 and -8 gives -16.
    const int shifted = v >= 0 ? v + 8 : v - 8;
    return (shifted / 16) * 16;
}

QPoint MapItem::getSnappedPoint(const QPointF& p)
{
    return QPoint(snap(roundHalfAway(p.x())), snap(roundHalfAway(p.y())));
}

QPoint MapItem::getSnappedPoint(const QPoint& p)
{
    return QPoint(snap(p.x()), snap(p.y()));
}

void MapItem::getSnappedValues(int& x, int& y)
{
    x = snap(x);
    y = snap(y);
}

QSize MapItem::getSnappedSize(const QSizeF& s)
{
    return QSize(snap(int(s.width())), snap(int(s.height())));
}

QPointF MapItem::lockedAxes(const QPointF& proposed) const
{
    QPointF p = proposed;
    if (s_xOnly)
        p.setY(pos().y());
    if (s_yOnly)
        p.setX(pos().x());
    return p;
}

QPointF MapItem::ruledPos(const QPointF& proposed) const
{
    if (m_exactMove)
        return proposed;
    const QPointF p = lockedAxes(proposed);
    return s_snapToGrid ? QPointF(getSnappedPoint(p)) : p;
}

void MapItem::reportMove(const QPointF& p)
{
    if (m_placement)
        m_placement->itemMoved(p);
}

QVariant MapItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSelectedChange) {
        if (type() != kCrosshairType)
            setZValue(value.toBool() ? 32768 : 16384);
        return QGraphicsItem::itemChange(change, value);
    }
    if (change == ItemPositionChange)
        return ruledPos(value.toPointF());
    return QGraphicsItem::itemChange(change, value);
}
