#include "mapitemsensor.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include "rvmodel.h"
#include "sensor.h"
#include "sensorgroup.h"

bool MapItemSensor::s_showNames = false;
bool MapItemSensor::s_showSerialNumbers = false;

MapItemSensor::MapItemSensor(unsigned int id)
    : MapItemDevice(id, QColor(128, 128, 128), s_showNames, s_showSerialNumbers)
{
    MapItemSensor::fixRect();
    localRect.moveTo(-localRect.width() / 2, -localRect.height() / 2);
}

void MapItemSensor::fixRect()
{
    setLocalRect(labelsShown() ? QRectF(-14.5, -7, s_defaultLabelWidth, 19.5)
                               : QRectF(-7, -7, s_defaultSensorWidth, s_defaultSensorHeight));
}

QRectF MapItemSensor::boundingRect() const
{
    return labelsShown() ? QRectF(-17.8, -11, 35.6, 33.5) : QRectF(-10.3, -11, 20.6, 22);
}

void MapItemSensor::setFillColor(const QColor& color)
{
    m_fillBrush = QBrush(color);
    QColor half = color;
    half.setAlphaF(0.5);
    m_halfBrush = QBrush(half);
}

MapItemSensor::Style MapItemSensor::style() const
{
    return {QT_TRANSLATE_NOOP("MapItemSensor", "Sensor: %1\nSN: %2\nGroup: %3"), true, true, false};
}

QString MapItemSensor::toolTipText() const
{
    if (!m_sensor)
        return QString();
    const SensorGroup* group = RVModel::Instance()->getSensorGroupByID(m_sensor->m_groupId);
    return QCoreApplication::translate("MapItemSensor", style().toolTip)
        .arg(m_sensor->m_mapName, m_sensor->getSNStr(), group ? group->m_name : QString());
}

QString MapItemSensor::label() const
{
    if (!m_sensor)
        return QString();
    return labelText(m_sensor->m_mapName, style().lowerCaseSerial ? lastHex4(m_sensor->m_EEsn, false)
                                                                   : m_sensor->getSNStr().right(4));
}

void MapItemSensor::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const Style kind = style();
    setToolTip(toolTipText());
    setLocalSize(s_defaultSensorWidth, labelsShown() ? s_defaultLabelHeight : s_defaultSensorHeight);
    const bool selected = option->state & QStyle::State_Selected;
    const bool differs = kind.showsState && m_sensor && m_sensor->getCommState(RVModel::Instance()) == 2;
    m_pen = outlinePen(selected, differs ? s_mismatchColor : QColor(Qt::black));
    painter->setPen(m_pen);
    painter->setBrush((kind.followsSubtle && faded(selected)) ? QBrush(Qt::NoBrush) : QBrush(m_color));
    drawPictogram(painter);
    if (labelsShown())
        drawLabel(painter, QRectF(-14.5, 6, s_defaultLabelWidth, s_heightForText), label());
}

void MapItemSensor::drawLetter(QPainter* painter, const QString& letter) const
{
    painter->drawEllipse(kSensorBody);
    QPen pen = painter->pen();
    pen.setWidthF(1);
    painter->setPen(pen);
    painter->setFont(font);
    painter->drawText(kSensorBody, Qt::AlignCenter, letter);
}
