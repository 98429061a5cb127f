#pragma once
// The floor-plan item of a lighting gateway.

#include <QFont>

#include "mapitem.h"

class Gateway;

class MapItemGateway : public MapItem
{
public:
    enum { Type = UserType + 7 };

    explicit MapItemGateway(unsigned int id);
    ~MapItemGateway() override = default;

    int type() const override { return Type; }
    QRectF rect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setGateway(Gateway* record) { m_record = record; }
    Gateway* record() const { return m_record; }
    void fixRect();

    static bool s_showNames;
    static bool s_showSerialNumbers;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    Gateway* m_record = nullptr;
    QRectF localRect;
    QFont font;
};
