#pragma once
// What the device library asks of the program around it: the floor-plan
// items of its records, the tables of the site model's lists, the makers of
// the fixture and EZSP-gateway records that a map names, and the loader of
// the product data files. The program hands its services to kxlib_init once,
// at start. The defaults make no items and plain tables and keep every record
// with its data, so the library works without a canvas.

#include <QtGlobal>

#include "rvcontainermodel.h"

class Gateway;
class KXItem;
class MapItem;
class PMU;
class QColor;
class QObject;
class QPointF;
class QRectF;
class QSortFilterProxyModel;
class QString;

class KXServices
{
public:
    // Item kinds by their type() less 65536.
    enum ItemKind : int {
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

    KXServices() = default;
    virtual ~KXServices() = default;
    KXServices(const KXServices&) = delete;
    KXServices& operator=(const KXServices&) = delete;

    // Floor-plan items. The calls take null items and then do nothing.
    // An item of the kind with the id; a device item shows record.
    virtual MapItem* createItem(int kind, quint32 id, QObject* record);
    // A copy with a new id of a rectangle, line, text or fixture item; else null.
    virtual MapItem* copyItem(const MapItem* item, quint32 id);
    virtual void destroyItem(MapItem* item);
    virtual int itemType(const MapItem* item);
    virtual quint32 itemId(const MapItem* item);
    virtual QPointF itemPos(const MapItem* item);
    // Places the item exactly (no grid, no axis lock); when committed, the
    // place is also where its next move starts from.
    virtual void placeItem(MapItem* item, const QPointF& pos, bool committed);
    virtual void setItemFillColor(MapItem* item, const QColor& color);
    // The record of an annotation item (line, rectangle, text); else null.
    virtual KXItem* itemRecord(MapItem* item);
    // The item's rectangle on the floor plan.
    virtual QRectF itemRect(const MapItem* item);
    // A path point's 1-based number; setItemPoint numbers it and places it.
    virtual int itemPointIndex(const MapItem* item);
    virtual void setItemPoint(MapItem* item, int index, const QPointF& pos);

    // The table of a list of the site model (parent), and its sorting proxy.
    virtual RVContainerModel* makeTable(RVContainerModel::Kind kind, QObject* parent);
    virtual QSortFilterProxyModel* makeProxy(RVContainerModel::Kind kind);

    // The records a map file names: a fixture, and an EZSP gateway on Ethernet.
    // The defaults: a fixture without a transport, and a TCP EZSP gateway that
    // connects when it is opened. Null when none can be made.
    virtual PMU* makeFixture();
    virtual ::Gateway* makeEmberGateway(const QString& address, int port);

    // Loads the product data files: 0 when all loaded, else non-zero.
    virtual int loadProductData(unsigned int flags);
};

// The installed services (the defaults until others are installed).
KXServices& kxServices();

// Installs services for a scope and puts the earlier ones back at its end:
// for tests and tools that run without kxlib_init.
class KXServicesScope
{
public:
    explicit KXServicesScope(KXServices& services);
    ~KXServicesScope();
    KXServicesScope(const KXServicesScope&) = delete;
    KXServicesScope& operator=(const KXServicesScope&) = delete;

private:
    KXServices* m_previous;
};
