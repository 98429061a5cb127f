#pragma once
// The floor-plan item of a Modbus power meter.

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
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setMeter(Meter* record) { m_record = record; }
    Meter* record() const { return m_record; }
    void fixRect();
    void setFillColor(const QColor& color);

    static bool s_showNames;
    static bool s_showSerialNumbers;

private:
    Meter* m_record = nullptr;
    QBrush m_fillBrush;
    QBrush m_halfBrush;
};
