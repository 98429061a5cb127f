#include "mapitemmbgateway.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "mbgateway.h"

bool MapItemMBGateway::s_showNames = false;
bool MapItemMBGateway::s_showSerialNumbers = false;

MapItemMBGateway::MapItemMBGateway(unsigned int id) : MapItemDevice(id, QColor(0, 200, 255, 128), s_showNames, s_showSerialNumbers)
{
    fixRect();
}

void MapItemMBGateway::fixRect()
{
    setLocalRect(labelsShown() ? QRectF(-14.5, -14 / 2.0, 29, 14 + 11) : QRectF(-21 / 2.0, -14 / 2.0, 21, 14));
}

void MapItemMBGateway::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    painter->setPen(outlinePen(selected));
    painter->setBrush((s_subtleSelected && !selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    painter->drawRect(QRectF(-21 / 2.0, -14 / 2.0, 21, 14));
}
