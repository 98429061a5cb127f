#pragma once
// Base of the floor-plan items of the sensor kinds: size, label, tool tip and
// state outline. Each kind draws its own pictogram in the body square.

#include <QBrush>

#include "mapitemdevice.h"

class Sensor;

class MapItemSensor : public MapItemDevice
{
public:
    explicit MapItemSensor(unsigned int id);
    ~MapItemSensor() override = default;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    virtual void setFillColor(const QColor& color);
    virtual void fixRect();

    void setSensor(Sensor* sensor) { m_sensor = sensor; }
    Sensor* sensor() const { return m_sensor; }

    QString toolTipText() const;
    QString label() const;

    static constexpr int s_defaultSensorWidth = 14;
    static constexpr int s_defaultSensorHeight = 14;
    static constexpr int s_defaultLabelWidth = 29;
    static constexpr int s_defaultLabelHeight = 25;
    static constexpr int s_heightForText = 11;
    static bool s_showNames;
    static bool s_showSerialNumbers;

protected:
    // How a kind differs from the others, besides its pictogram.
    struct Style
    {
        const char* toolTip;    // with the name, the serial number and the group name
        bool showsState;        // dark red outline while the device differs from the map
        bool followsSubtle;     // unfilled while faded by the subtle selection
        bool lowerCaseSerial;   // label from the serial number in lower case, else getSNStr()
    };
    virtual Style style() const;
    // The kind's pictogram in the body square (−7, −7, 14, 14) with the pen and
    // fill that the paint set.
    virtual void drawPictogram(QPainter* painter) const = 0;
    // A circle in the body square with the letter centred in it.
    void drawLetter(QPainter* painter, const QString& letter) const;

    Sensor* m_sensor = nullptr;
    QBrush m_halfBrush;
    QBrush m_fillBrush;
};

// The body square of every sensor pictogram.
inline constexpr QRectF kSensorBody(-7, -7, 14, 14);
