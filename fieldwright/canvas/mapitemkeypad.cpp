/*
 * Draws a white square with a dot and, while a label switch is on, a text box over its lower edge.
 * The static keypadRect and keypadBounds give the sizes for both label states; MapItemLevKeypad
 * uses them too, so a change there alters both items.
 */
#include "mapitemkeypad.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "keypad.h"

bool MapItemKeypad::s_showNames = false;
bool MapItemKeypad::s_showSerialNumbers = false;

MapItemKeypad::MapItemKeypad(unsigned int id)
    : MapItemDevice(id, QColor(100, 220, 100), s_showNames, s_showSerialNumbers)
{
    localRect = labelsShown() ? QRectF(-14.5, -9.75, 29, 19.5) : keypadRect(false);
}

QRectF MapItemKeypad::keypadRect(bool labels)
{
    return labels ? QRectF(-14.5, -7, s_defaultLabelWidth, 19.5)
                  : QRectF(-7, -7, s_defaultKeypadWidth, s_defaultKeypadHeight);
}

QRectF MapItemKeypad::keypadBounds(bool labels)
{
    // Not derived from keypadRect: the label box reaches y 17 but the footprint ends at 12.5, so
    // the bounds run on to 20.5. Without labels they add 2 on each side of the 14-wide square,
    // room for its outline.
    return labels ? QRectF(-16.5, -9, 33, 29.5) : QRectF(-9, -9, 18, 18);
}

void MapItemKeypad::fixRect()
{
    setLocalRect(keypadRect(labelsShown()));
}

QRectF MapItemKeypad::boundingRect() const
{
    return keypadBounds(labelsShown());
}

QString MapItemKeypad::toolTipText() const
{
    if (!m_record)
        return QString();
    return QCoreApplication::translate("MapItemKeypad", "Keypad: %1\nSN: %2\nIP: %3")
        .arg(m_record->m_name, QStringLiteral("%1").arg(m_record->m_sn, 8, 16, QLatin1Char('0')),
             m_record->m_ipAddress);
}

QString MapItemKeypad::label() const
{
    return m_record ? labelText(m_record->m_name, lastHex4(m_record->m_sn, true)) : QString();
}

void MapItemKeypad::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    setToolTip(toolTipText());
    fixRect();
    const bool selected = option->state & QStyle::State_Selected;
    m_pen = outlinePen(selected);
    painter->setPen(m_pen);
    painter->setBrush(Qt::white);
    painter->drawRect(QRectF(-7, -7, 14, 14));
    m_pen.setWidthF(1);
    painter->setPen(m_pen);
    // A faded keypad loses the fill of the dot, not of the square.
    painter->setBrush(faded(selected) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    painter->drawEllipse(QRectF(-3.5, -3.5, 7, 7));
    if (labelsShown())
        drawLabel(painter, QRectF(-14.5, 6, s_defaultLabelWidth, s_heightForText), label());
}
