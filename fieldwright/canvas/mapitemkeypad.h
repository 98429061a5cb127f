#pragma once
// The floor-plan item of an Ethernet controller keypad: a white square with
// a green dot.

#include "mapitemdevice.h"

class Keypad;

class MapItemKeypad : public MapItemDevice
{
public:
    enum { Type = UserType + 8 };

    explicit MapItemKeypad(unsigned int id);
    ~MapItemKeypad() override = default;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setKeypad(Keypad* record) { m_record = record; }
    Keypad* record() const { return m_record; }
    void fixRect();

    QString toolTipText() const;
    QString label() const;

    // Footprint and bounds of both keypad kinds, with or without labels.
    static QRectF keypadRect(bool labels);
    static QRectF keypadBounds(bool labels);

    static constexpr int s_defaultKeypadWidth = 14;
    static constexpr int s_defaultKeypadHeight = 14;
    static constexpr int s_defaultLabelWidth = 29;
    static constexpr int s_defaultLabelHeight = 25;
    static constexpr int s_heightForText = 11;
    static bool s_showNames;
    static bool s_showSerialNumbers;

private:
    Keypad* m_record = nullptr;
};
