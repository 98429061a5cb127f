#pragma once
// A line drawn on the floor plan; also a map record of its own.

#include <QLineF>

#include "kxitem.h"
#include "mapitem.h"

class MapItemLine : public KXItem, public MapItem
{
    Q_OBJECT

public:
    enum { Type = UserType + 2 };

    explicit MapItemLine(unsigned int id);
    MapItemLine(const MapItemLine* other, unsigned int id);
    ~MapItemLine() override = default;

    static QString getXmlTag() { return QStringLiteral("MapItemLine"); }

    int type() const override { return Type; }
    QRectF rect() const override;
    void setRect(const QRectF& r) override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

    // End points in scene coordinates; the item stands at their box's top-left.
    void setLine(const QLineF& sceneLine);
    void setLine(qreal x1, qreal y1, qreal x2, qreal y2) { setLine(QLineF(x1, y1, x2, y2)); }
    QLineF line() const { return m_line; }

private:
    QLineF m_line;
};
