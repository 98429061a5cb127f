#pragma once
// Shared body of the small device items: footprint centred on the position,
// label switches, hover cursors and moves reported to the record.

#include <QFont>
#include <QPen>

#include "mapitem.h"

class MapItemDevice : public MapItem
{
public:
    ~MapItemDevice() override = default;

    QRectF rect() const override;
    QRectF boundingRect() const override;

protected:
    // The two switches are the kind's own s_showNames and s_showSerialNumbers.
    MapItemDevice(unsigned int id, const QColor& color, const bool& showNames, const bool& showSerialNumbers);

    bool labelsShown() const { return *m_showNames || *m_showSerialNumbers; }
    // Takes r as the local rectangle, announcing the geometry change if it differs.
    void setLocalRect(const QRectF& r);
    // Black outline, 3 wide when selected, else 1.
    static QPen outlinePen(bool selected);
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

    QRectF localRect;
    QFont font;

private:
    const bool* m_showNames;
    const bool* m_showSerialNumbers;
};
