#include "mapitemmeter.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "meter.h"
#include "rvmodel.h"
#include "sensorgroup.h"

bool MapItemMeter::s_showNames = false;
bool MapItemMeter::s_showSerialNumbers = false;

MapItemMeter::MapItemMeter(unsigned int id)
    : MapItemDevice(id, QColor(190, 190, 255), s_showNames, s_showSerialNumbers)
{
    localRect = labelsShown() ? QRectF(-14.5, -9.75, 29, 19.5) : QRectF(-7, -7, 14, 14);
}

void MapItemMeter::fixRect()
{
    setLocalRect(labelsShown() ? QRectF(-14.5, -7, 29, 19.5) : QRectF(-7, -7, 14, 14));
}

QRectF MapItemMeter::boundingRect() const
{
    return labelsShown() ? QRectF(-17.8, -11, 35.6, 33.5) : QRectF(-10.3, -11, 20.6, 22);
}

void MapItemMeter::setFillColor(const QColor& color)
{
    m_fillBrush = QBrush(color);
    QColor half = color;
    half.setAlphaF(0.5);
    m_halfBrush = QBrush(half);
}

QString MapItemMeter::toolTipText() const
{
    if (!m_record)
        return QString();
    const SensorGroup* group = RVModel::Instance()->getSensorGroupByID(m_record->m_groupId);
    return QCoreApplication::translate("MapItemMeter", "Meter: %1\nSN: %2\nGroup: %3\nModbus Addr: %4")
        .arg(m_record->m_mapName, QString::number(m_record->m_EEsn), group ? group->m_name : QString(),
             QString::number(m_record->m_modbusAddress));
}

QString MapItemMeter::label() const
{
    return m_record ? labelText(m_record->m_mapName, lastHex4(m_record->m_EEsn, false)) : QString();
}

void MapItemMeter::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    setToolTip(toolTipText());
    setLocalSize(s_defaultSensorWidth, labelsShown() ? s_defaultLabelHeight : s_defaultSensorHeight);
    const bool selected = option->state & QStyle::State_Selected;
    m_pen = outlinePen(selected);
    painter->setPen(m_pen);
    drawDial(painter, m_color);
    if (labelsShown())
        drawLabel(painter, QRectF(-14.5, 6, s_defaultLabelWidth, s_heightForText), label());
}
