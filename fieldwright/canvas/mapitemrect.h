#pragma once
// A rectangle drawn on the floor plan; also a map record of its own.

#include "kxitem.h"
#include "mapitem.h"

class MapItemRect : public KXItem, public MapItem
{
    Q_OBJECT

public:
    enum { Type = UserType + 1 };

    explicit MapItemRect(unsigned int id);
    MapItemRect(const MapItemRect* other, unsigned int id);
    ~MapItemRect() override = default;

    static QString getXmlTag() { return QStringLiteral("MapItemRect"); }

    int type() const override { return Type; }
    QRectF rect() const override;
    void setRect(const QRectF& r) override;
    void setRect(qreal x, qreal y, qreal w, qreal h) { setRect(QRectF(x, y, w, h)); }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    bool toDomElementWorker(QDomElement element, int version) override;
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;

private:
    QRectF localRect;
};
