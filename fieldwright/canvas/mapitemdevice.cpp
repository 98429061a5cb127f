/*
 * Holds what the small device items share: a local rectangle, label switches, drawing helpers and
 * the rules of a move. Kinds keep the rectangle current through setLocalRect or setLocalSize, and
 * rect and boundingRect here are worked out from it. A move passes through itemChange, which
 * corrects the place and reports it to the record before Qt applies it.
 */
#include "mapitemdevice.h"

#include <QCursor>
#include <QPainter>

// Keeps the addresses of the switches, not their values, so flipping one affects existing items;
// both must outlive the item.
MapItemDevice::MapItemDevice(unsigned int id, const QColor& color, const bool& showNames,
                             const bool& showSerialNumbers)
    : MapItem(id), m_showNames(&showNames), m_showSerialNumbers(&showSerialNumbers)
{
    m_color = color;
    font.setPixelSize(9);
    setAcceptHoverEvents(true);
}

void MapItemDevice::setLocalRect(const QRectF& r)
{
    if (r != localRect) {
        // Must come before the change: the scene still needs the old bounds to repaint and reindex
        // the item.
        prepareGeometryChange();
        localRect = r;
    }
}

void MapItemDevice::setLocalSize(qreal width, qreal height)
{
    if (localRect.width() != width || localRect.height() != height) {
        prepareGeometryChange();
        localRect.setSize(QSizeF(width, height));
    }
}

QRectF MapItemDevice::rect() const
{
    return QRectF(pos().x() - localRect.width() / 2, pos().y() - localRect.height() / 2, localRect.width(),
                  localRect.height());
}

QRectF MapItemDevice::boundingRect() const
{
    return localRect.adjusted(-1.3, -1.3, 1.3, 1.3);
}

QPen MapItemDevice::outlinePen(bool selected, const QColor& color)
{
    QPen pen(color);
    pen.setWidthF(selected ? 3 : 1);
    return pen;
}

QString MapItemDevice::labelText(const QString& name, const QString& serial) const
{
    return namesShown() ? name.left(4) : serial;
}

void MapItemDevice::drawLabel(QPainter* painter, const QRectF& box, const QString& text) const
{
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(s_labelBoxColor);
    painter->drawRoundedRect(box, 2, 2);
    painter->setFont(font);
    painter->drawText(box, Qt::AlignCenter, text);
}

void MapItemDevice::drawDial(QPainter* painter, const QColor& segment)
{
    const QRectF dial(-7, -7, 14, 14);
    painter->setBrush(Qt::white);
    painter->drawEllipse(dial);
    QPen pen = painter->pen();
    pen.setWidthF(1);
    painter->setPen(pen);
    painter->drawLine(QPoint(0, 3), QPoint(-4, -2));
    painter->setBrush(segment);
    // Qt counts angles in sixteenths of a degree, negative ones clockwise: from -30 the chord
    // sweeps 120 degrees through the bottom to -150.
    painter->drawChord(dial, -30 * 16, -120 * 16);
}

QString MapItemDevice::lastHex4(quint64 v, bool upper)
{
    // 0x2F gives 002f, and 0x12AB34CD gives 34cd, or 34CD with upper set.
    const QString text = QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0'));
    return (upper ? text.toUpper() : text).right(4);
}

QVariant MapItemDevice::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change != ItemPositionChange)
        return MapItem::itemChange(change, value);
    const QPointF p = ruledPos(value.toPointF());
    reportMove(p);
    return p;
}

void MapItemDevice::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void MapItemDevice::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::CrossCursor);
}
