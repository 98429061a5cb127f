#include "mapitempoint.h"

#include <QCursor>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

MapItemPoint::MapItemPoint(unsigned int id) : MapItem(id)
{
    setZValue(65536);
    m_color = QColor(0, 0, 0);
    font.setPixelSize(10);
    setAcceptHoverEvents(true);
}

QRectF MapItemPoint::rect() const
{
    return localRect.translated(pos());
}

QRectF MapItemPoint::boundingRect() const
{
    return localRect.adjusted(-1.5, -1.5, 1.5, 1.5);
}

void MapItemPoint::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const bool selected = option->state & QStyle::State_Selected;
    if (s_subtleSelected && !selected)
        return;
    painter->setPen(QPen(m_color, selected ? 3 : 1));
    painter->setBrush(Qt::white);
    painter->drawRect(localRect);
    painter->setFont(font);
    painter->drawText(localRect, Qt::AlignCenter, QString::number(index));
}

void MapItemPoint::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void MapItemPoint::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::CrossCursor);
}
