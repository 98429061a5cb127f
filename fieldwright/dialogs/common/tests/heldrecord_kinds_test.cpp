#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <functional>

#include "group.h"
#include "heldrecord.h"
#include "keypad.h"
#include "levkeypad.h"
#include "mbgateway.h"
#include "meter.h"
#include "rvcontainermodel.h"
#include "rvmodel.h"
#include "sensor.h"

namespace {

// Every kind's road off the map tells the watch while the record still exists, and the hold
// goes empty; a sensor replaced by one of the same serial number goes by the same road (and
// its table row with it).
TEST(HeldRecordKinds, EveryKindsRoadTellsTheWatchBeforeTheRecordIsFreed)
{
    struct Road {
        const char* name;
        std::function<KXItem*(RVModel&)> add;  // the record, on the map
        std::function<void(RVModel&, KXItem*)> take;
        std::function<bool(RVModel&, const QUuid&)> held;  // still held after the road
    };
    const Road roads[] = {
        {"sensor deleted",
         [](RVModel& m) {
             auto* s = new Sensor(QUuid::createUuid());
             s->m_EEsn = 0x66000001;
             m.addSensor(s);
             return s;
         },
         [](RVModel& m, KXItem* r) { m.deleteSensor(static_cast<Sensor*>(r)->m_uuid); },
         [](RVModel& m, const QUuid& u) { return bool(HeldRecord<Sensor>(&m, m.getSensorByUUID(u))); }},
        {"sensor replaced by one of its serial number",
         [](RVModel& m) {
             auto* s = new Sensor(QUuid::createUuid());
             s->m_EEsn = 0x66000002;
             m.addSensor(s);
             return s;
         },
         [](RVModel& m, KXItem*) {
             auto* s = new Sensor(QUuid::createUuid());
             s->m_EEsn = 0x66000002;
             m.addSensor(s, true);
         },
         [](RVModel& m, const QUuid& u) { return m.getSensorByUUID(u) != nullptr; }},
        {"meter deleted",
         [](RVModel& m) {
             auto* r = new Meter(QUuid::createUuid());
             r->m_EEsn = 0x7000001;
             m.addMeter(r);
             return r;
         },
         [](RVModel& m, KXItem* r) { m.deleteMeter(static_cast<Meter*>(r)->m_uuid); },
         [](RVModel& m, const QUuid& u) { return m.getMeterByUUID(u) != nullptr; }},
        {"power gateway deleted",
         [](RVModel& m) {
             auto* r = new MBGateway(QUuid::createUuid());
             r->m_macAddress = 0x0050C2000001ull;
             m.addMBGateway(r);
             return r;
         },
         [](RVModel& m, KXItem* r) { m.deleteMBGateway(static_cast<MBGateway*>(r)->m_uuid); },
         [](RVModel& m, const QUuid& u) { return m.getMBGatewayByUUID(u) != nullptr; }},
        {"cloud keypad deleted",
         [](RVModel& m) {
             auto* r = new LevKeypad;
             r->m_EEsn = 0x5A000001;
             m.addLevKeypad(r);
             return r;
         },
         [](RVModel& m, KXItem* r) { m.deleteLevKeypad(static_cast<LevKeypad*>(r)->m_uuid); },
         [](RVModel& m, const QUuid& u) { return m.getLevKeypadByUUID(u) != nullptr; }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        RVModel m;
        m.purge();
        KXItem* record = road.add(m);
        QUuid held;
        if (auto* s = qobject_cast<Sensor*>(record))
            held = s->m_uuid;
        else if (auto* k = qobject_cast<LevKeypad*>(record))
            held = k->m_uuid;
        ASSERT_FALSE(held.isNull());
        const int rows = m.m_sensorContainerModel->rowCount();
        HeldRecordWatch watch(&m);
        watch.watch(held);
        QPointer<KXItem> alive(record);
        int told = 0;
        bool aliveWhenTold = false;
        QObject::connect(&watch, &HeldRecordWatch::recordGone, [&](QUuid u) {
            told += u == held;
            aliveWhenTold = !alive.isNull();
        });

        road.take(m, record);

        EXPECT_EQ(told, 1);
        EXPECT_TRUE(aliveWhenTold);
        EXPECT_TRUE(alive.isNull());
        EXPECT_FALSE(road.held(m, held));
        // The sensors' table shows the map's list: one row fewer, or the same for a replacement.
        EXPECT_EQ(m.m_sensorContainerModel->rowCount(), int(m.m_sensors.size()));
        EXPECT_LE(m.m_sensorContainerModel->rowCount(), rows);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Ethernet keypads and groups are held by their number: empty once the record left the map
// or the map closed, while another of the kind stays held.
TEST(HeldRecordKinds, ARecordHeldByItsNumberIsEmptyOnceItLeftTheMap)
{
    RVModel m;
    m.purge();
    auto* a = new Keypad(0, QStringLiteral("A"), 0x9001, QStringLiteral("10.0.0.5"), QString());
    auto* b = new Keypad(0, QStringLiteral("B"), 0x9002, QStringLiteral("10.0.0.6"), QString());
    ASSERT_TRUE(m.addKeypad(a));
    ASSERT_TRUE(m.addKeypad(b));
    m.createRootGroup();
    ASSERT_TRUE(m.createGroup(1, QStringLiteral("Doomed")));
    ASSERT_TRUE(m.createGroup(1, QStringLiteral("Other")));
    HeldRecordById<Keypad> keypadA(&m, a), keypadB(&m, b);
    HeldRecordsById<Group> groups(&m, {m.getGroupByName(QStringLiteral("Doomed")),
                                       m.getGroupByName(QStringLiteral("Other"))});
    const quint16 doomed = m.getGroupByName(QStringLiteral("Doomed"))->m_id;

    ASSERT_TRUE(m.deleteKeypad(keypadA.id()));
    ASSERT_TRUE(m.deleteGroupByID(doomed));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(keypadA.isGone());
    EXPECT_EQ(keypadB.get(), b);
    EXPECT_EQ(groups.goneCount(), 1);
    ASSERT_EQ(groups.present().size(), 1);
    EXPECT_EQ(groups.present().first()->m_name, QStringLiteral("Other"));
    EXPECT_TRUE(HeldRecordById<Keypad>().isNull());
    EXPECT_FALSE(HeldRecordById<Keypad>().isGone());

    m.purge();
    EXPECT_TRUE(keypadB.isGone());
    EXPECT_EQ(groups.goneCount(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
