#pragma once
// The device library's road to the floor-plan items: records own an item but
// the item classes live in the canvas library, which installs these functions.
// Without them (no canvas linked) records simply have no item.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

class KXItem;
class MapItem;
class QObject;

struct MapItemHooks
{
    // Item kinds by their type() less 65536.
    enum Kind : int {
        Rect = 1,
        Line = 2,
        Text = 3,
        Fixture = 4,
        Gateway = 7,
        Keypad = 8,
        MBGateway = 9,
        Meter = 10,
        TempRhSensor = 11,
        KXAIOSensor = 12,
        SmartCord = 13,
        LevKeypad = 14,
        Point = 15,
        VibeSensor = 16,
        CCSPowerMeter = 17,
        BluetoothRetrofit = 18,
        UnderdeskSensor = 19,
    };
    static constexpr int UserType = 65536;

    // Makes an item of the kind with the id; device items are linked to record.
    MapItem* (*create)(int kind, quint32 id, QObject* record) = nullptr;
    // A copy with a new id of a rectangle, line, text or fixture item; else null.
    MapItem* (*copy)(const MapItem* item, quint32 id) = nullptr;
    void (*destroy)(MapItem* item) = nullptr;
    int (*type)(const MapItem* item) = nullptr;
    quint32 (*id)(const MapItem* item) = nullptr;
    QPointF (*pos)(const MapItem* item) = nullptr;
    void (*setPos)(MapItem* item, const QPointF& pos) = nullptr;
    void (*setFillColor)(MapItem* item, const QColor& color) = nullptr;
    // After an element was read into the item: whether it carried a position;
    // the item's current position becomes the start of its next move.
    void (*markRead)(MapItem* item, bool hasPosition) = nullptr;
    // The record base of an annotation item (line, rectangle, text); else null.
    KXItem* (*record)(MapItem* item) = nullptr;
    // The item's rectangle on the floor plan.
    QRectF (*rect)(const MapItem* item) = nullptr;
    // A path point's 1-based number; setPoint numbers it and stores its position.
    int (*pointIndex)(const MapItem* item) = nullptr;
    void (*setPoint)(MapItem* item, int index, const QPointF& pos) = nullptr;

    static MapItemHooks& instance();

    // Null-safe calls used by the records and the site model.
    static MapItem* createItem(int kind, quint32 id, QObject* record);
    static MapItem* copyItem(const MapItem* item, quint32 id);
    static void destroyItem(MapItem* item);
    static int itemType(const MapItem* item);
    static quint32 itemId(const MapItem* item);
    static QPointF itemPos(const MapItem* item);
    static void setItemPos(MapItem* item, const QPointF& pos);
    static void setItemFillColor(MapItem* item, const QColor& color);
    static void markItemRead(MapItem* item, bool hasPosition);
    static KXItem* itemRecord(MapItem* item);
    static QRectF itemRect(const MapItem* item);
    static int itemPointIndex(const MapItem* item);
    static void setItemPoint(MapItem* item, int index, const QPointF& pos);
};
