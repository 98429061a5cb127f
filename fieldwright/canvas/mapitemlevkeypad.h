#pragma once
// The floor-plan item of a wireless wall keypad.

#include "mapitemdevice.h"

class LevKeypad;

class MapItemLevKeypad : public MapItemDevice
{
public:
    enum { Type = UserType + 14 };

    explicit MapItemLevKeypad(unsigned int id);
    ~MapItemLevKeypad() override = default;

    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setLevKeypad(LevKeypad* record) { m_record = record; }
    LevKeypad* record() const { return m_record; }
    void fixRect();

    static bool s_showNames;
    static bool s_showSerialNumbers;

private:
    LevKeypad* m_record = nullptr;
};
