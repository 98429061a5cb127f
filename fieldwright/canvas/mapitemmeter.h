#pragma once
// The floor-plan item of a Modbus power meter.

#include <QFont>

#include "mapitem.h"

class Meter;

class MapItemMeter : public MapItem
{
public:
    enum { Type = UserType + 10 };

    explicit MapItemMeter(unsigned int id);
    ~MapItemMeter() override = default;

    int type() const override { return Type; }
    QRectF rect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setMeter(Meter* record) { m_record = record; }
    Meter* record() const { return m_record; }
    void fixRect();
    void setFillColor(const QColor& color);

    static bool s_showNames;
    static bool s_showSerialNumbers;

    // The element it was read from carried a position.
    bool m_hasPosition = false;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    Meter* m_record = nullptr;
    QRectF localRect;
    QFont font;
    QBrush m_fillBrush;
    QBrush m_halfBrush;
};
