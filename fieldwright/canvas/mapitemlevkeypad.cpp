#include "mapitemlevkeypad.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "levkeypad.h"

bool MapItemLevKeypad::s_showNames = false;
bool MapItemLevKeypad::s_showSerialNumbers = false;

MapItemLevKeypad::MapItemLevKeypad(unsigned int id) : MapItemDevice(id, QColor(255, 149, 0), s_showNames, s_showSerialNumbers)
{
    fixRect();
}

void MapItemLevKeypad::fixRect()
{
    setLocalRect(labelsShown() ? QRectF(-14.5, -14 / 2.0, 29, 14 + 11) : QRectF(-14 / 2.0, -14 / 2.0, 14, 14));
}

void MapItemLevKeypad::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    painter->setPen(outlinePen(selected));
    painter->setBrush((s_subtleSelected && !selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    painter->drawRect(QRectF(-14 / 2.0, -14 / 2.0, 14, 14));
}
