/*
 * Draws three nested wedges with the label box below, and refreshes the tool tip and size at every
 * paint. The local rectangle's top-left stays at (-14, -7), so switching labels on only extends it
 * downwards, from 14 to 26 high.
 */
#include "mapitemgateway.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "gateway.h"

bool MapItemGateway::s_showNames = false;
bool MapItemGateway::s_showSerialNumbers = false;

MapItemGateway::MapItemGateway(unsigned int id)
    : MapItemDevice(id, QColor(0, 200, 255, 128), s_showNames, s_showSerialNumbers)
{
    localRect = QRectF(-14, -7, s_defaultGatewayWidth, labelsShown() ? s_defaultLabelHeight : s_defaultGatewayHeight);
}

QString MapItemGateway::toolTipText() const
{
    if (!m_record)
        return QString();
    return QCoreApplication::translate("MapItemGateway", "Gateway: %1\nSN: %2\nNetwork: %3")
        .arg(m_record->getName(), QStringLiteral("%1").arg(m_record->getSN(), 8, 16, QLatin1Char('0')),
             m_record->getNetworkID());
}

QString MapItemGateway::label() const
{
    return m_record ? labelText(m_record->getName(), lastHex4(m_record->getSN(), true)) : QString();
}

void MapItemGateway::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    setToolTip(toolTipText());
    setLocalSize(s_defaultGatewayWidth, labelsShown() ? s_defaultLabelHeight : s_defaultGatewayHeight);
    const bool selected = option->state & QStyle::State_Selected;
    const QRectF& r = localRect;
    m_pen = outlinePen(selected);
    painter->setPen(m_pen);
    painter->setBrush(faded(selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    // All three pies share the centre (0, 7), with radii 14, 10 and 6, and sweep from 45 to 135
    // degrees in Qt's sixteenths. The half-transparent colour builds up where they overlap.
    painter->drawPie(QRectF(r.x(), -7, r.width(), 28), 45 * 16, 90 * 16);
    m_pen.setWidthF(1);
    painter->setPen(m_pen);
    painter->drawPie(QRectF(r.x() + 4, -3, r.width() - 8, 20), 45 * 16, 90 * 16);
    painter->drawPie(QRectF(r.x() + 8, 1, r.width() - 16, 12), 45 * 16, 90 * 16);
    // At height 26 the box runs from y 6 to 17, leaving 2 below it.
    if (labelsShown())
        drawLabel(painter, QRectF(r.x(), r.y() + r.height() / 2, r.width(), r.height() / 2 - 2), label());
}
