#include "mapitemmeter.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "meter.h"

bool MapItemMeter::s_showNames = false;
bool MapItemMeter::s_showSerialNumbers = false;

MapItemMeter::MapItemMeter(unsigned int id) : MapItemDevice(id, QColor(190, 190, 255), s_showNames, s_showSerialNumbers)
{
    fixRect();
}

void MapItemMeter::fixRect()
{
    setLocalRect(labelsShown() ? QRectF(-14.5, -14 / 2.0, 29, 14 + 11) : QRectF(-14 / 2.0, -14 / 2.0, 14, 14));
}

void MapItemMeter::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    painter->setPen(outlinePen(selected));
    painter->setBrush((s_subtleSelected && !selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    painter->drawRect(QRectF(-14 / 2.0, -14 / 2.0, 14, 14));
}

void MapItemMeter::setFillColor(const QColor& color)
{
    m_fillBrush = QBrush(color);
    QColor half = color;
    half.setAlphaF(0.5);
    m_halfBrush = QBrush(half);
}
