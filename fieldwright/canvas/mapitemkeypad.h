#pragma once
// The floor-plan item of an Ethernet controller keypad.

#include <QFont>

#include "mapitem.h"

class Keypad;

class MapItemKeypad : public MapItem
{
public:
    enum { Type = UserType + 8 };

    explicit MapItemKeypad(unsigned int id);
    ~MapItemKeypad() override = default;

    int type() const override { return Type; }
    QRectF rect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setKeypad(Keypad* record) { m_record = record; }
    Keypad* record() const { return m_record; }
    void fixRect();

    static bool s_showNames;
    static bool s_showSerialNumbers;

    // The element it was read from carried a position.
    bool m_hasPosition = false;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    Keypad* m_record = nullptr;
    QRectF localRect;
    QFont font;
};
