#pragma once
// The floor-plan item of a Modbus power meter: a dial.

#include <QBrush>

#include "mapitemdevice.h"

class Meter;

class MapItemMeter : public MapItemDevice
{
public:
    enum { Type = UserType + 10 };

    explicit MapItemMeter(unsigned int id);
    ~MapItemMeter() override = default;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setMeter(Meter* record) { m_record = record; }
    Meter* record() const { return m_record; }
    void fixRect();
    // Kept for the callers; the paint draws with the meter's own colour.
    void setFillColor(const QColor& color);

    QString toolTipText() const;
    QString label() const;

    static constexpr int s_defaultSensorWidth = 14;
    static constexpr int s_defaultSensorHeight = 14;
    static constexpr int s_defaultLabelWidth = 29;
    static constexpr int s_defaultLabelHeight = 25;
    static constexpr int s_heightForText = 11;
    static bool s_showNames;
    static bool s_showSerialNumbers;

private:
    Meter* m_record = nullptr;
    QBrush m_fillBrush;
    QBrush m_halfBrush;
};
