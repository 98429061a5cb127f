/*
 * Declares an item that shows one keypad record through a pointer it does not own, with label
 * switches common to all items of this kind.
 */
#pragma once
// The floor-plan item of a wireless wall keypad: a white square with an
// orange dot.

#include "mapitemdevice.h"

class LevKeypad;

class MapItemLevKeypad : public MapItemDevice
{
public:
    // Must differ from the other kinds' numbers, since qgraphicsitem_cast tells items apart by it.
    enum { Type = UserType + 14 };

    explicit MapItemLevKeypad(unsigned int id);
    ~MapItemLevKeypad() override = default;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Stores the pointer without asking for a repaint; null gives an empty tip and label.
    void setLevKeypad(LevKeypad* record) { m_record = record; }
    LevKeypad* record() const { return m_record; }
    void fixRect();

    QString toolTipText() const;
    QString label() const;

    static constexpr int s_defaultKeypadWidth = 14;
    static constexpr int s_defaultKeypadHeight = 14;
    static constexpr int s_defaultLabelWidth = 29;
    static constexpr int s_defaultLabelHeight = 25;
    static constexpr int s_heightForText = 11;
    static bool s_showNames;
    static bool s_showSerialNumbers;

private:
    LevKeypad* m_record = nullptr;
};
