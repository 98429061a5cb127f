#include "mapitemsensor.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "sensor.h"

bool MapItemSensor::s_showNames = false;
bool MapItemSensor::s_showSerialNumbers = false;

MapItemSensor::MapItemSensor(unsigned int id)
    : MapItemDevice(id, QColor(128, 128, 128), s_showNames, s_showSerialNumbers), fillBrush(QColor(255, 255, 255))
{
    fixRect();
}

void MapItemSensor::fixRect()
{
    setLocalRect(labelsShown() ? QRectF(-14.5, -7, 29, 25) : QRectF(-7, -7, 14, 14));
}

void MapItemSensor::setFillColor(const QColor& color)
{
    fillBrush = QBrush(color);
}

void MapItemSensor::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    painter->setPen(outlinePen(selected));
    painter->setBrush((s_subtleSelected && !selected) ? QBrush(Qt::NoBrush) : fillBrush);
    painter->drawEllipse(QRectF(-7, -7, 14, 14));
}
