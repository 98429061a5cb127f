#pragma once
// The floor-plan item of an Ethernet controller keypad.

#include "mapitemdevice.h"

class Keypad;

class MapItemKeypad : public MapItemDevice
{
public:
    enum { Type = UserType + 8 };

    explicit MapItemKeypad(unsigned int id);
    ~MapItemKeypad() override = default;

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setKeypad(Keypad* record) { m_record = record; }
    Keypad* record() const { return m_record; }
    void fixRect();

    static bool s_showNames;
    static bool s_showSerialNumbers;

private:
    Keypad* m_record = nullptr;
};
