#pragma once
// The floor-plan item of a Modbus power gateway.

#include <QFont>

#include "mapitem.h"

class MBGateway;

class MapItemMBGateway : public MapItem
{
public:
    enum { Type = UserType + 9 };

    explicit MapItemMBGateway(unsigned int id);
    ~MapItemMBGateway() override = default;

    int type() const override { return Type; }
    QRectF rect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setMBGateway(MBGateway* record) { m_record = record; }
    MBGateway* record() const { return m_record; }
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
    MBGateway* m_record = nullptr;
    QRectF localRect;
    QFont font;
};
