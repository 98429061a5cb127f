/*
 * Supplies the device library with functions that make, copy, read and change canvas items, and
 * with factories for the tables and their sort proxies. The functions are local to this unit and
 * are reached through the pointers that install() stores in the shared MapItemHooks object and in
 * RVContainerModel. Device items are tied to their record as they are made. Most functions that
 * need a concrete class first look at type() or try a dynamic_cast, and skip items that do not
 * fit.
 */
#include "canvashooks.h"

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
#include "mapitemhooks.h"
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

// One body for the seven sensor item classes; Item needs a constructor from an id and a setSensor
// that takes a Sensor pointer. A null record, or one that is no Sensor, reaches setSensor as null.
template <class Item>
MapItem* sensorItem(unsigned int id, QObject* record)
{
    auto* item = new Item(id);
    item->setSensor(qobject_cast<Sensor*>(record));
    return item;
}

// The caller gets a bare pointer that nothing here keeps; destroy() is the matching release. The
// four annotation kinds ignore the record. The device kinds cast it with qobject_cast, so a record
// of the wrong class is passed on as null instead of being misread. An unknown kind gives null,
// which the caller has to expect.
MapItem* create(int kind, quint32 id, QObject* record)
{
    switch (kind) {
    case MapItemHooks::Rect: return new MapItemRect(id);
    case MapItemHooks::Line: return new MapItemLine(id);
    case MapItemHooks::Text: return new MapItemText(id);
    case MapItemHooks::Point: return new MapItemPoint(id);
    case MapItemHooks::Fixture: {
        auto* item = new MapItemFixture(id);
        item->setPMU(qobject_cast<PMU*>(record));
        return item;
    }
    case MapItemHooks::Gateway: {
        auto* item = new MapItemGateway(id);
        item->setGateway(qobject_cast<Gateway*>(record));
        return item;
    }
    case MapItemHooks::Keypad: {
        auto* item = new MapItemKeypad(id);
        item->setKeypad(qobject_cast<Keypad*>(record));
        return item;
    }
    case MapItemHooks::LevKeypad: {
        auto* item = new MapItemLevKeypad(id);
        item->setLevKeypad(qobject_cast<LevKeypad*>(record));
        return item;
    }
    case MapItemHooks::MBGateway: {
        auto* item = new MapItemMBGateway(id);
        item->setMBGateway(qobject_cast<MBGateway*>(record));
        return item;
    }
    case MapItemHooks::Meter: {
        auto* item = new MapItemMeter(id);
        item->setMeter(qobject_cast<Meter*>(record));
        return item;
    }
    case MapItemHooks::TempRhSensor: return sensorItem<MapItemTempRhSensor>(id, record);
    case MapItemHooks::KXAIOSensor: return sensorItem<MapItemKXAIOSensor>(id, record);
    case MapItemHooks::SmartCord: return sensorItem<MapItemSmartCord>(id, record);
    case MapItemHooks::VibeSensor: return sensorItem<MapItemVibeSensor>(id, record);
    case MapItemHooks::CCSPowerMeter: return sensorItem<MapItemCCSPowerMeter>(id, record);
    case MapItemHooks::BluetoothRetrofit: return sensorItem<MapItemBluetoothRetrofit>(id, record);
    case MapItemHooks::UnderdeskSensor: return sensorItem<MapItemUnderdeskSensor>(id, record);
    default: return nullptr;
    }
}

// Makes a second item of the same class under the new id. Only rectangles, lines, texts and
// fixtures can be copied; other types give null. The item must not be null, since its type() is
// read first. Each static_cast relies on the case label having settled the class.
MapItem* copy(const MapItem* item, quint32 id)
{
    switch (item->type()) {
    case MapItemRect::Type: return new MapItemRect(static_cast<const MapItemRect*>(item), id);
    case MapItemLine::Type: return new MapItemLine(static_cast<const MapItemLine*>(item), id);
    case MapItemText::Type:
        // Unlike the other three, this constructor is passed a non-const source, so the const has
        // to be cast away.
        return new MapItemText(const_cast<MapItemText*>(static_cast<const MapItemText*>(item)), id);
    case MapItemFixture::Type: return new MapItemFixture(static_cast<const MapItemFixture*>(item), id);
    default: return nullptr;
    }
}

// Null is allowed here, as delete does nothing with it.
void destroy(MapItem* item)
{
    delete item;
}

int type(const MapItem* item)
{
    return item->type();
}

quint32 id(const MapItem* item)
{
    return item->id;
}

QPointF pos(const MapItem* item)
{
    return item->pos();
}

// Records place their items exactly; the grid is for moves on the canvas.
void setPos(MapItem* item, const QPointF& p)
{
    item->setPosExactly(p);
}

// Fixtures and meters are matched by their exact type() value, sensors by base class, so any class
// derived from MapItemSensor is covered whatever its type() returns. Other items keep their look.
void setFillColor(MapItem* item, const QColor& color)
{
    if (item->type() == MapItemFixture::Type)
        static_cast<MapItemFixture*>(item)->setFillColor(color);
    else if (item->type() == MapItemMeter::Type)
        static_cast<MapItemMeter*>(item)->setFillColor(color);
    else if (auto* sensor = dynamic_cast<MapItemSensor*>(item))
        sensor->setFillColor(color);
}

// Call it after setPos, because lastPos takes the position the item has at this moment. The flag
// m_hasPosition is reached through the concrete classes, so they are tried in turn and the first
// match takes it. An item that matches none still gets its lastPos.
void markRead(MapItem* item, bool hasPosition)
{
    item->lastPos = item->pos();
    if (auto* s = dynamic_cast<MapItemSensor*>(item))
        s->m_hasPosition = hasPosition;
    else if (auto* k = dynamic_cast<MapItemLevKeypad*>(item))
        k->m_hasPosition = hasPosition;
    else if (auto* k = dynamic_cast<MapItemKeypad*>(item))
        k->m_hasPosition = hasPosition;
    else if (auto* g = dynamic_cast<MapItemMBGateway*>(item))
        g->m_hasPosition = hasPosition;
    else if (auto* m = dynamic_cast<MapItemMeter*>(item))
        m->m_hasPosition = hasPosition;
    else if (auto* f = dynamic_cast<MapItemFixture*>(item))
        f->m_hasPosition = hasPosition;
}

// Gives null for an item that is not also a KXItem, and for a null item.
KXItem* record(MapItem* item)
{
    return dynamic_cast<KXItem*>(item);
}

QRectF itemRect(const MapItem* item)
{
    return item->rect();
}

// A result of 0 can be a real index or mean that the item is not a point.
int pointIndex(const MapItem* item)
{
    return item->type() == MapItemPoint::Type ? static_cast<const MapItemPoint*>(item)->index : 0;
}

// Items other than points are left as they are. For a point, m_x and m_y hold the same coordinates
// as the position, so all three are written together: p = (3, 4) gives position (3, 4), m_x 3 and
// m_y 4.
void setPoint(MapItem* item, int index, const QPointF& p)
{
    if (item->type() != MapItemPoint::Type)
        return;
    auto* point = static_cast<MapItemPoint*>(item);
    point->setPosExactly(p);
    point->m_x = p.x();
    point->m_y = p.y();
    point->index = index;
}

RVContainerModel* makeTable(RVContainerModel::Kind kind, QObject* parent)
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
    // KindCount is no table. Naming it instead of writing a default lets a compiler with switch
    // warnings point out a Kind added without a case. It ends in the null return, as does a value
    // outside the enum.
    case RVContainerModel::KindCount: break;
    }
    return nullptr;
}

// Must cover the same kinds as makeTable, so a new Kind needs a case in both. No parent is set, so
// the receiver has to take ownership of the proxy.
QSortFilterProxyModel* makeProxy(RVContainerModel::Kind kind)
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

}  // namespace

// Running this again just stores the same pointers. A new hook needs its own assignment here, or
// it keeps the value MapItemHooks gives it by default.
void CanvasHooks::install()
{
    MapItemHooks& h = MapItemHooks::instance();
    h.create = create;
    h.copy = copy;
    h.destroy = destroy;
    h.type = type;
    h.id = id;
    h.pos = pos;
    h.setPos = setPos;
    h.setFillColor = setFillColor;
    h.record = record;
    h.markRead = markRead;
    h.rect = itemRect;
    h.pointIndex = pointIndex;
    h.setPoint = setPoint;
    RVContainerModel::setFactories(makeTable, makeProxy);
}

void CanvasHooks::uninstall()
{
    // Assigning a fresh object resets every hook at once, including ones added later. Items and
    // tables already made are not touched, but the destroy hook no longer leads here, so free
    // items that depend on it first.
    MapItemHooks::instance() = MapItemHooks();
    RVContainerModel::setFactories(nullptr, nullptr);
}
