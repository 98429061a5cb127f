#include "mapitemgateway.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "gateway.h"

bool MapItemGateway::s_showNames = false;
bool MapItemGateway::s_showSerialNumbers = false;

MapItemGateway::MapItemGateway(unsigned int id) : MapItemDevice(id, QColor(0, 200, 255, 128), s_showNames, s_showSerialNumbers)
{
    fixRect();
}

void MapItemGateway::fixRect()
{
    setLocalRect(labelsShown() ? QRectF(-14.5, -14 / 2.0, 29, 14 + 11) : QRectF(-28 / 2.0, -14 / 2.0, 28, 14));
}

void MapItemGateway::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    painter->setPen(outlinePen(selected));
    painter->setBrush((s_subtleSelected && !selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    painter->drawRect(QRectF(-28 / 2.0, -14 / 2.0, 28, 14));
}
