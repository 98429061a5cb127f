#include "mapitemmbgateway.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "mbgateway.h"

bool MapItemMBGateway::s_showNames = false;
bool MapItemMBGateway::s_showSerialNumbers = false;

MapItemMBGateway::MapItemMBGateway(unsigned int id)
    : MapItemDevice(id, QColor(0, 200, 255, 128), s_showNames, s_showSerialNumbers)
{
    localRect = labelsShown() ? QRectF(-14.5, -11.5, 29, 23) : QRectF(-10.5, -7, 21, 14);
}

void MapItemMBGateway::fixRect()
{
    setLocalRect(labelsShown() ? QRectF(-14.5, -10.5, 29, 23) : QRectF(-10.5, -7, 21, 14));
}

QRectF MapItemMBGateway::boundingRect() const
{
    return labelsShown() ? QRectF(-17.8, -14.5, 35.6, 37) : QRectF(-13.8, -11, 27.8, 22);
}

QString MapItemMBGateway::toolTipText() const
{
    if (!m_record)
        return QString();
    return QCoreApplication::translate("MapItemMBGateway", "MBGateway: %1\nMAC Addr: %2\nIP Addr: %3")
        .arg(m_record->m_mapName, m_record->getMACAddressStr(), m_record->m_ipAddress);
}

// A power gateway has no serial number to show: its name stands in.
QString MapItemMBGateway::label() const
{
    if (!m_record)
        return QString();
    return labelText(m_record->m_mapName, m_record->m_mapName.left(4).toUpper());
}

void MapItemMBGateway::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    setToolTip(toolTipText());
    setLocalSize(s_defaultMBGatewayWidth, labelsShown() ? s_defaultLabelHeight : s_defaultMBGatewayHeight);
    const bool selected = option->state & QStyle::State_Selected;
    m_pen = outlinePen(selected);
    painter->setPen(m_pen);
    painter->setBrush(faded(selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    painter->drawRect(QRectF(-10.5, -7, 21, 14));
    m_pen.setWidthF(1);
    painter->setPen(m_pen);
    painter->setBrush(Qt::black);
    for (const qreal x : {-5.25, 0.0, 5.25}) {
        painter->drawEllipse(QPointF(x, -3.5), 0.875, 0.875);
        painter->drawLine(QPointF(x, -3.5), QPointF(x, 0));
    }
    painter->drawLine(QPointF(-5.25, 0), QPointF(5.25, 0));
    painter->drawLine(QPointF(2.625, 0), QPointF(2.625, 2.625));
    painter->drawRect(QRectF(1.75, 2.625, 1.75, 1.75));
    if (labelsShown())
        drawLabel(painter, QRectF(-14.5, 6, s_defaultLabelWidth, s_heightForText), label());
}
