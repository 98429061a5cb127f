/*
 * Implements the KXServices interface with the real canvas classes, so that its callers can handle
 * items through MapItem pointers and plain values. Creation runs in two steps: makeItem builds the
 * item and ties it to its record, then createItem attaches the record's placement. The other item
 * methods accept a null item and answer with null, zero or an empty value, or do nothing. Where a
 * concrete class is needed, type() or a dynamic_cast decides before any member of it is used.
 */
#include "canvasservices.h"

#include <QColor>

#include "gateway.h"
#include "gatewaycontainermodel.h"
#include "gatewaysortfilterproxymodel.h"
#include "groupcontainermodel.h"
#include "groupsortfilterproxymodel.h"
#include "keypad.h"
#include "keypadcontainermodel.h"
#include "keypadsortfilterproxymodel.h"
#include "levkeypad.h"
#include "levkeypadcontainermodel.h"
#include "levkeypadsortfilterproxymodel.h"
#include "mapitembluetoothretrofit.h"
#include "mapitemccspowermeter.h"
#include "mapitemfixture.h"
#include "mapitemgateway.h"
#include "mapitemkeypad.h"
#include "mapitemkxaiosensor.h"
#include "mapitemlevkeypad.h"
#include "mapitemline.h"
#include "mapitemmbgateway.h"
#include "mapitemmeter.h"
#include "mapitempoint.h"
#include "mapitemrect.h"
#include "mapitemsmartcord.h"
#include "mapitemtemprhsensor.h"
#include "mapitemtext.h"
#include "mapitemunderdesksensor.h"
#include "mapitemvibesensor.h"
#include "mbgateway.h"
#include "mbgatewaycontainermodel.h"
#include "mbgatewaysortfilterproxymodel.h"
#include "meter.h"
#include "metercontainermodel.h"
#include "metersortfilterproxymodel.h"
#include "networkcontainermodel.h"
#include "networksortfilterproxymodel.h"
#include "pmu.h"
#include "pmucontainermodel.h"
#include "pmusortfilterproxymodel.h"
#include "rulecontainermodel.h"
#include "rulesortfilterproxymodel.h"
#include "sensor.h"
#include "sensorcontainermodel.h"
#include "sensorsortfilterproxymodel.h"
#include "zonecontainermodel.h"
#include "zonesortfilterproxymodel.h"

namespace {

// Saves repeating the same three steps for each sensor class. The qobject_cast yields null for a
// null record or one that is no Sensor, and setSensor then receives that null.
template <class Item>
MapItem* sensorItem(unsigned int id, QObject* record)
{
    auto* item = new Item(id);
    item->setSensor(qobject_cast<Sensor*>(record));
    return item;
}

// Chooses the concrete class and hands the record to the setter of that class. Rect, Line, Text
// and Point do not use the record at all. The placement is left to createItem, so items should be
// made through that method and not by calling this one directly.
MapItem* makeItem(int kind, quint32 id, QObject* record)
{
    switch (kind) {
    case KXServices::Rect: return new MapItemRect(id);
    case KXServices::Line: return new MapItemLine(id);
    case KXServices::Text: return new MapItemText(id);
    case KXServices::Point: return new MapItemPoint(id);
    case KXServices::Fixture: {
        auto* item = new MapItemFixture(id);
        item->setPMU(qobject_cast<PMU*>(record));
        return item;
    }
    case KXServices::Gateway: {
        auto* item = new MapItemGateway(id);
        item->setGateway(qobject_cast<Gateway*>(record));
        return item;
    }
    case KXServices::Keypad: {
        auto* item = new MapItemKeypad(id);
        item->setKeypad(qobject_cast<Keypad*>(record));
        return item;
    }
    case KXServices::LevKeypad: {
        auto* item = new MapItemLevKeypad(id);
        item->setLevKeypad(qobject_cast<LevKeypad*>(record));
        return item;
    }
    case KXServices::MBGateway: {
        auto* item = new MapItemMBGateway(id);
        item->setMBGateway(qobject_cast<MBGateway*>(record));
        return item;
    }
    case KXServices::Meter: {
        auto* item = new MapItemMeter(id);
        item->setMeter(qobject_cast<Meter*>(record));
        return item;
    }
    case KXServices::TempRhSensor: return sensorItem<MapItemTempRhSensor>(id, record);
    case KXServices::KXAIOSensor: return sensorItem<MapItemKXAIOSensor>(id, record);
    case KXServices::SmartCord: return sensorItem<MapItemSmartCord>(id, record);
    case KXServices::VibeSensor: return sensorItem<MapItemVibeSensor>(id, record);
    case KXServices::CCSPowerMeter: return sensorItem<MapItemCCSPowerMeter>(id, record);
    case KXServices::BluetoothRetrofit: return sensorItem<MapItemBluetoothRetrofit>(id, record);
    case KXServices::UnderdeskSensor: return sensorItem<MapItemUnderdeskSensor>(id, record);
    default: return nullptr;
    }
}

}  // namespace

// The placement is found by a dynamic_cast from the record, which works across base classes: a
// record that also derives from MapPlacement yields that part, any other record or null yields
// null. It is attached after the record's own setter has run. An unknown kind returns null before
// any of this matters, so callers must check the result.
MapItem* CanvasServices::createItem(int kind, quint32 id, QObject* record)
{
    MapItem* item = makeItem(kind, id, record);
    if (item)
        item->setPlacement(dynamic_cast<MapPlacement*>(record));
    return item;
}

// The copy gets the id passed in, not that of its source. Null comes back for a null item and also
// for types without a copying constructor here, such as points and meters, so a null result does
// not prove that the source was null.
MapItem* CanvasServices::copyItem(const MapItem* item, quint32 id)
{
    if (!item)
        return nullptr;
    switch (item->type()) {
    case MapItemRect::Type: return new MapItemRect(static_cast<const MapItemRect*>(item), id);
    case MapItemLine::Type: return new MapItemLine(static_cast<const MapItemLine*>(item), id);
    case MapItemText::Type:
        // The text item's constructor is given a non-const pointer, unlike the three others, which
        // take the source as const.
        return new MapItemText(const_cast<MapItemText*>(static_cast<const MapItemText*>(item)), id);
    case MapItemFixture::Type: return new MapItemFixture(static_cast<const MapItemFixture*>(item), id);
    default: return nullptr;
    }
}

// The counterpart of createItem and copyItem, which both hand out items made with new. A null item
// is harmless.
void CanvasServices::destroyItem(MapItem* item)
{
    delete item;
}

int CanvasServices::itemType(const MapItem* item)
{
    return item ? item->type() : 0;
}

// An id of 0 is the answer for no item.
quint32 CanvasServices::itemId(const MapItem* item)
{
    return item ? item->id : 0;
}

QPointF CanvasServices::itemPos(const MapItem* item)
{
    return item ? item->pos() : QPointF();
}

// Records place their items exactly; the grid is for moves on the canvas.
void CanvasServices::placeItem(MapItem* item, const QPointF& pos, bool committed)
{
    if (!item)
        return;
    item->setPosExactly(pos);
    // Without committed, this method leaves lastPos alone, so a caller can move the item while the
    // earlier spot stays on record. With it, lastPos is read back from the item after the move, so
    // the order of these two steps matters.
    if (committed)
        item->lastPos = item->pos();
}

// The sensor test comes last and goes by base class, so one branch serves all classes derived from
// MapItemSensor, while fixtures and meters are known by their type() value. Items that fit no
// branch are silently skipped.
void CanvasServices::setItemFillColor(MapItem* item, const QColor& color)
{
    if (!item)
        return;
    if (item->type() == MapItemFixture::Type)
        static_cast<MapItemFixture*>(item)->setFillColor(color);
    else if (item->type() == MapItemMeter::Type)
        static_cast<MapItemMeter*>(item)->setFillColor(color);
    else if (auto* sensor = dynamic_cast<MapItemSensor*>(item))
        sensor->setFillColor(color);
}

KXItem* CanvasServices::itemRecord(MapItem* item)
{
    // No null check is needed: dynamic_cast turns a null item into null, the same result as for an
    // item that is not a KXItem.
    return dynamic_cast<KXItem*>(item);
}

QRectF CanvasServices::itemRect(const MapItem* item)
{
    return item ? item->rect() : QRectF();
}

// Null, an item of another type and a point with index 0 all give 0.
int CanvasServices::itemPointIndex(const MapItem* item)
{
    return (item && item->type() == MapItemPoint::Type) ? static_cast<const MapItemPoint*>(item)->index : 0;
}

// A point's new place counts as committed at once: lastPos is set to p without a flag like the one
// in placeItem. Moving a point to (12, 7) thus sets lastPos to (12, 7) too.
void CanvasServices::setItemPoint(MapItem* item, int index, const QPointF& p)
{
    if (!item || item->type() != MapItemPoint::Type)
        return;
    auto* point = static_cast<MapItemPoint*>(item);
    point->setPosExactly(p);
    point->lastPos = p;
    point->index = index;
}

// The parent is passed to the model's constructor. Every Kind before KindCount needs a case here
// and one in makeProxy, or its list gets null for a table or proxy.
RVContainerModel* CanvasServices::makeTable(RVContainerModel::Kind kind, QObject* parent)
{
    switch (kind) {
    case RVContainerModel::Gateways: return new GatewayContainerModel(parent);
    case RVContainerModel::Keypads: return new KeypadContainerModel(parent);
    case RVContainerModel::LevKeypads: return new LevKeypadContainerModel(parent);
    case RVContainerModel::PMUs: return new PMUContainerModel(parent);
    case RVContainerModel::Meters: return new MeterContainerModel(parent);
    case RVContainerModel::MBGateways: return new MBGatewayContainerModel(parent);
    case RVContainerModel::Networks: return new NetworkContainerModel(parent);
    case RVContainerModel::Rules: return new RuleContainerModel(parent);
    case RVContainerModel::Sensors: return new SensorContainerModel(parent);
    case RVContainerModel::Zones: return new ZoneContainerModel(parent);
    case RVContainerModel::Groups: return new GroupContainerModel(parent);
    case RVContainerModel::KindCount: break;
    }
    return nullptr;
}

// Proxies are made without a parent, unlike the tables, so the caller must own each one it gets.
QSortFilterProxyModel* CanvasServices::makeProxy(RVContainerModel::Kind kind)
{
    switch (kind) {
    case RVContainerModel::Gateways: return new GatewaySortFilterProxyModel();
    case RVContainerModel::Keypads: return new KeypadSortFilterProxyModel();
    case RVContainerModel::LevKeypads: return new LevKeypadSortFilterProxyModel();
    case RVContainerModel::PMUs: return new PMUSortFilterProxyModel();
    case RVContainerModel::Meters: return new MeterSortFilterProxyModel();
    case RVContainerModel::MBGateways: return new MBGatewaySortFilterProxyModel();
    case RVContainerModel::Networks: return new NetworkSortFilterProxyModel();
    case RVContainerModel::Rules: return new RuleSortFilterProxyModel();
    case RVContainerModel::Sensors: return new SensorSortFilterProxyModel();
    case RVContainerModel::Zones: return new ZoneSortFilterProxyModel();
    case RVContainerModel::Groups: return new GroupSortFilterProxyModel();
    case RVContainerModel::KindCount: break;
    }
    return nullptr;
}
