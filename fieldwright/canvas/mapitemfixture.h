#pragma once
// The floor-plan item of a fixture: a rounded square in its zone's colour,
// outlined by its state against the map, with corner badges and a label.

#include <QBrush>
#include <QFont>

#include "mapitem.h"

class PMU;

class MapItemFixture : public MapItem
{
public:
    enum { Type = UserType + 4 };

    explicit MapItemFixture(unsigned int id);
    // A copy of another fixture item with a new id.
    MapItemFixture(const MapItemFixture* other, unsigned int id);
    ~MapItemFixture() override = default;

    int type() const override { return Type; }
    QRectF rect() const override;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setPMU(PMU* pmu) { m_pmu = pmu; }
    PMU* pmu() const { return m_pmu; }
    void setFillColor(const QColor& color);
    QBrush fillColor() const { return fillBrush; }
    void fixRect();

    // The tool tip, outline colour and label of the record's current values.
    QString toolTipText() const;
    QColor outlineColor(bool selected) const;
    QString label() const;

    // Like MapItem's, but each coordinate is cut toward zero before snapping.
    static QPoint getSnappedPoint(const QPointF& p);

    static constexpr int s_defaultFixtureWidth = 13;
    static constexpr int s_defaultFixtureHeight = 13;
    static constexpr int s_defaultLabelWidth = 29;
    static bool s_showNames;
    static bool s_showSerialNumbers;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    // A DALI adapter parked on the commissioning network Z01: drawn grey.
    bool parkedAdapter() const;

    PMU* m_pmu = nullptr;
    QFont font;
    QRectF localRect;
    QBrush fillBrush;
};
