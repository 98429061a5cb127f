#include "mapitemkeypad.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "keypad.h"

bool MapItemKeypad::s_showNames = false;
bool MapItemKeypad::s_showSerialNumbers = false;

MapItemKeypad::MapItemKeypad(unsigned int id) : MapItemDevice(id, QColor(100, 220, 100), s_showNames, s_showSerialNumbers)
{
    fixRect();
}

void MapItemKeypad::fixRect()
{
    setLocalRect(labelsShown() ? QRectF(-14.5, -14 / 2.0, 29, 14 + 11) : QRectF(-14 / 2.0, -14 / 2.0, 14, 14));
}

void MapItemKeypad::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    painter->setPen(outlinePen(selected));
    painter->setBrush((s_subtleSelected && !selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    painter->drawRect(QRectF(-14 / 2.0, -14 / 2.0, 14, 14));
}
