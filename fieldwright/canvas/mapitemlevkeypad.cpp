/*
 * Draws the square, dot and optional label from the record's values at paint time, after
 * refreshing the tool tip and footprint. Footprint and bounds are borrowed from MapItemKeypad,
 * while the label switches are this class's own, so the two keypad kinds can show labels
 * independently.
 */
#include "mapitemlevkeypad.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "levkeypad.h"
#include "mapitemkeypad.h"

bool MapItemLevKeypad::s_showNames = false;
bool MapItemLevKeypad::s_showSerialNumbers = false;

MapItemLevKeypad::MapItemLevKeypad(unsigned int id)
    : MapItemDevice(id, QColor(255, 149, 0), s_showNames, s_showSerialNumbers)
{
    localRect = labelsShown() ? QRectF(-14.5, -9.75, 29, 19.5) : MapItemKeypad::keypadRect(false);
}

void MapItemLevKeypad::fixRect()
{
    setLocalRect(MapItemKeypad::keypadRect(labelsShown()));
}

QRectF MapItemLevKeypad::boundingRect() const
{
    return MapItemKeypad::keypadBounds(labelsShown());
}

QString MapItemLevKeypad::toolTipText() const
{
    if (!m_record)
        return QString();
    return QCoreApplication::translate("MapItemLevKeypad", "LevKeypad: %1\nSN: %2")
        .arg(m_record->m_mapName, QStringLiteral("%1").arg(m_record->m_EEsn, 8, 16, QLatin1Char('0')));
}

QString MapItemLevKeypad::label() const
{
    // The serial text is the tail of getSNStr, so its letter case follows that method rather than
    // lastHex4.
    return m_record ? labelText(m_record->m_mapName, m_record->getSNStr().right(4)) : QString();
}

void MapItemLevKeypad::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    setToolTip(toolTipText());
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    m_pen = outlinePen(selected);
    painter->setPen(m_pen);
    // Here fading removes the fill of the square and keeps that of the dot, the reverse of
    // MapItemKeypad.
    painter->setBrush(faded(selected) ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
    painter->drawRect(QRectF(-7, -7, 14, 14));
    m_pen.setWidthF(1);
    painter->setPen(m_pen);
    painter->setBrush(m_color);
    painter->drawEllipse(QRectF(-3.5, -3.5, 7, 7));
    if (labelsShown())
        drawLabel(painter, QRectF(-14.5, 6, s_defaultLabelWidth, s_heightForText), label());
}
