#pragma once
// A device record's place on the floor plan. The record keeps its position;
// its item (made by the installed services, none without a canvas) shows it,
// and a move of the item comes back here.

#include <QPointF>

class KXItem;
class MapItem;
class QObject;

class MapPlacement
{
public:
    MapPlacement() = default;
    // Destroys the item.
    virtual ~MapPlacement();
    MapPlacement(const MapPlacement&) = delete;
    MapPlacement& operator=(const MapPlacement&) = delete;

    double x() const { return m_position.x(); }
    double y() const { return m_position.y(); }
    QPointF position() const { return m_position; }
    // Moves the record and places its item there exactly.
    void setX(double x);
    void setY(double y);
    void setPosition(const QPointF& position);

    // The item was moved on the floor plan: the record takes the item's new
    // position and emits its position signal.
    void itemMoved(const QPointF& position);
    // Emits the record's signalXYPositionChanged.
    virtual void doSignalXYPositionChanged() = 0;

    MapItem* mapItem() const { return m_mapItem; }

    // Owned floor-plan item; null without a canvas.
    MapItem* m_mapItem = nullptr;
    // The element the record was read from gave it a position; a record made
    // while the program runs has one.
    bool m_hasMapPosition = true;

protected:
    // Replaces the item by one of the kind that shows record.
    void makeMapItem(int kind, QObject* record);
    // Takes "x" and "y" (default 0 when absent) out of the record's element
    // as single precision numbers; notes whether the element had a position.
    // A coordinate that is not a finite number refuses the element: false,
    // with the record's read problem naming it. The item is placed exactly
    // (no grid, no axis lock), and its next move starts from there.
    bool readPosition(KXItem& record);

private:
    QPointF m_position;
};
