#include "mapitempoint.h"

#include <QCoreApplication>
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
    return localRect.adjusted(-1.3, -1.3, 1.3, 1.3);
}

void MapItemPoint::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const bool selected = option->state & QStyle::State_Selected;
    if (s_subtleSelected)
        return;
    setToolTip(QCoreApplication::translate("MapItemPoint", "Index %1 at %2, %3").arg(index).arg(pos().x()).arg(pos().y()));
    m_pen = QPen(Qt::darkGray);
    m_pen.setWidthF(selected ? 3.0 : 1.0);
    painter->setPen(m_pen);
    painter->setBrush(QColor(255, 0, 0, 64));
    painter->drawRect(localRect);
    if (!selected) {
        painter->setFont(font);
        painter->drawText(localRect, Qt::AlignCenter, QString::number(index));
    }
    painter->setPen(QPen(Qt::black, 1.0));
    painter->drawPoint(localRect.center());
}

void MapItemPoint::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::ArrowCursor);
}

void MapItemPoint::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setCursor(Qt::CrossCursor);
}
