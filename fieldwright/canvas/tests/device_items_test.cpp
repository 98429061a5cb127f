/*
 * Creates one record for each of six device kinds in a real RVModel and checks the map item behind
 * it. A table pairs an item with its record's signal spy, its class's static label switch and its
 * expected sizes, so one loop can test them alike. A move goes in through the item and must come
 * out as one signal from the record. The label switches outlive a test, so the teardown resets
 * them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUuid>

#include "canvasservices.h"
#include "gateway.h"
#include "keypad.h"
#include "levkeypad.h"
#include "mapitemgateway.h"
#include "mapitemkeypad.h"
#include "mapitemlevkeypad.h"
#include "mapitemmbgateway.h"
#include "mapitemmeter.h"
#include "mapitemsensor.h"
#include "mbgateway.h"
#include "meter.h"
#include "rvmodel.h"
#include "sensor.h"

namespace {

// One square device kind: its item, the signal its record sends on a move, and its own label switch.
struct Kind
{
    const char* name;
    MapItem* item;
    int type;
    QSignalSpy* moved;
    // Points at a static flag of the item class, so writing through it changes the setting for the
    // whole class.
    bool* showNames;
    // Expected size of rect() with labels off; bounds is the larger boundingRect() around it, for
    // example 18 by 18 around the keypad's 14 by 14.
    QSizeF plain;
    QSizeF bounds;
};

class DeviceItems : public ::testing::Test
{
protected:
    CanvasServices services;
    KXServicesScope servicesScope{services};

    void SetUp() override
    {
        m = std::make_unique<RVModel>();
        m->purge();
        QUuid g;
        m->createGateway(g);
        gateway = m->getGatewaybyUUID(g);
        m->createKeypad(5, "K", 0x12, "10.0.0.5", "");
        keypad = m->getKeypadByID(5);
        const QUuid lk = QUuid::createUuid(), mb = QUuid::createUuid(), me = QUuid::createUuid();
        m->createLevKeypad(lk, "L", 0x34, "");
        levKeypad = m->getLevKeypadByUUID(lk);
        m->createMBGateway(mb);
        mbGateway = m->getMBGatewayByUUID(mb);
        m->createMeter(me);
        meter = m->getMeterByUUID(me);
        const QUuid se = QUuid::createUuid();
        m->createSensor(se, 6);
        sensor = m->getSensorByUUID(se);
        // A fatal failure here skips the test body, so the test can use these pointers unchecked.
        ASSERT_TRUE(gateway && keypad && levKeypad && mbGateway && meter && sensor);
    }
    void TearDown() override
    {
        for (bool* s : {&MapItemGateway::s_showNames, &MapItemKeypad::s_showNames, &MapItemLevKeypad::s_showNames,
                        &MapItemMBGateway::s_showNames, &MapItemMeter::s_showNames, &MapItemSensor::s_showNames})
            *s = false;
        m.reset();
        // No event loop runs between tests, so objects waiting on deleteLater() are destroyed here
        // by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<RVModel> m;
    Gateway* gateway = nullptr;
    Keypad* keypad = nullptr;
    LevKeypad* levKeypad = nullptr;
    MBGateway* mbGateway = nullptr;
    Meter* meter = nullptr;
    Sensor* sensor = nullptr;
};

}  // namespace

TEST_F(DeviceItems, KindsKeepTheirFootprintLabelsAndMoves)
{
    QSignalSpy gm(gateway, &Gateway::signalXYPositionChanged), km(keypad, &Keypad::signalXYPositionChanged),
        lm(levKeypad, &LevKeypad::signalXYPositionChanged), bm(mbGateway, &MBGateway::signalXYPositionChanged),
        mm(meter, &Meter::signalXYPositionChanged), sm(sensor, &Sensor::signalXYPositionChanged);
    // The label check at the end picks rows 0 and 1 by index and casts row 1 to MapItemKeypad, so
    // the gateway and the keypad must keep their places.
    const Kind kinds[] = {
        {"gateway", gateway->m_mapItem, 65543, &gm, &MapItemGateway::s_showNames, {28, 14}, {30.6, 16.6}},
        {"keypad", keypad->m_mapItem, 65544, &km, &MapItemKeypad::s_showNames, {14, 14}, {18, 18}},
        {"levkeypad", levKeypad->m_mapItem, 65550, &lm, &MapItemLevKeypad::s_showNames, {14, 14}, {18, 18}},
        {"mbgateway", mbGateway->m_mapItem, 65545, &bm, &MapItemMBGateway::s_showNames, {21, 14}, {27.8, 22}},
        {"meter", meter->m_mapItem, 65546, &mm, &MapItemMeter::s_showNames, {14, 14}, {20.6, 22}},
        {"vibesensor", sensor->mapItem(), 65552, &sm, &MapItemSensor::s_showNames, {14, 14}, {20.6, 22}},
    };
    for (const Kind& k : kinds) {
        ASSERT_NE(k.item, nullptr) << k.name;
        EXPECT_EQ(k.item->type(), k.type) << k.name;
        EXPECT_TRUE(k.item->acceptHoverEvents()) << k.name;

        k.item->setPos(QPointF(7.6, 8.2));
        EXPECT_EQ(k.item->pos(), QPointF(16, 16)) << k.name;
        EXPECT_EQ(k.moved->count(), 1) << k.name;
        // rect() is in scene coordinates, centred on the position: the 28 by 14 gateway at 16, 16
        // spans 2 to 30 across and 9 to 23 down.
        EXPECT_EQ(k.item->rect(), QRectF(QPointF(16 - k.plain.width() / 2, 16 - k.plain.height() / 2), k.plain))
            << k.name;
        EXPECT_EQ(k.item->boundingRect().size(), k.bounds) << k.name;
    }

    // Each kind grows for labels on its own switch only.
    *kinds[1].showNames = true;
    static_cast<MapItemKeypad*>(kinds[1].item)->fixRect();
    EXPECT_EQ(kinds[1].item->rect(), QRectF(16 - 14.5, 16 - 9.75, 29, 19.5));
    EXPECT_EQ(kinds[0].item->rect().size(), QSizeF(28, 14));
}
