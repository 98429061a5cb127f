#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <functional>
#include <future>
#include <thread>

#include "levkeypad.h"
#include "logcapture.h"
#include "mapnodechange.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "sensor.h"
#include "testpmu.h"

namespace {

class MapNodeChangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.purge();
        QUuid zone;
        ASSERT_TRUE(m.createRVZone(zone));
        ASSERT_TRUE(m.addPMU(new TestPMU(0x11), zone));
        auto* s = new Sensor;
        s->m_EEsn = 0x22;
        ASSERT_TRUE(m.addSensor(s));
        auto* k = new LevKeypad;
        k->m_EEsn = 0x33;
        ASSERT_TRUE(m.addLevKeypad(k));
    }
    void TearDown() override
    {
        m.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Posts from a thread of its own, as a worker does, and delivers on this one.
    static void postFromWorker(const std::function<void()>& post)
    {
        std::thread(post).join();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    static MapNodeChange::FixtureChange nameFixture() { return [](PMU& f) { f.m_mapName = "changed"; }; }
    static MapNodeChange::SensorChange nameSensor() { return [](Sensor& s) { s.m_mapName = "changed"; }; }
    static MapNodeChange::KeypadChange nameKeypad() { return [](LevKeypad& k) { k.m_mapName = "changed"; }; }

    RVModel m;
};

}  // namespace

// Each kind of node takes only the change of its own kind, on the GUI thread, under the record lock,
// and the map is told once per change.
TEST_F(MapNodeChangeTest, ANodeTakesTheChangeOfItsKindUnderTheLockAndTheMapIsTold)
{
    struct Case
    {
        const char* name;
        quint64 serial;
        bool fixture, sensor, keypad;
        QString expectFixture, expectSensor, expectKeypad;
    };
    const QString c = QStringLiteral("changed");
    const Case cases[] = {
        {"fixture", 0x11, true, true, true, c, {}, {}},
        {"sensor", 0x22, true, true, true, {}, c, {}},
        {"keypad", 0x33, true, true, true, {}, {}, c},
        {"sensor without a sensor change", 0x22, true, false, true, {}, {}, {}},
        {"fixture without a fixture change", 0x11, false, true, true, {}, {}, {}},
    };
    for (const Case& k : cases) {
        m.getPMUbySN(0x11)->m_mapName.clear();
        m.getSensorBySN(0x22)->m_mapName.clear();
        m.getLevKeypadBySN(0x33)->m_mapName.clear();
        QSignalSpy told(&m, &RVModel::signalMapChanged);
        fwtest::LogCapture log(100);
        const MapNodeChange road(&m);
        bool lockedElsewhere = false;
        const auto probe = [&] {
            // Another thread cannot take the record lock while the change runs.
            lockedElsewhere = !std::async(std::launch::async, [&] {
                                   const bool got = m.recordLock().tryLock();
                                   if (got)
                                       m.recordLock().unlock();
                                   return got;
                               }).get();
        };
        const MapNodeChange::FixtureChange f = k.fixture ? MapNodeChange::FixtureChange([&](PMU& r) {
            probe();
            nameFixture()(r);
        })
                                                         : nullptr;
        const MapNodeChange::SensorChange s = k.sensor ? MapNodeChange::SensorChange([&](Sensor& r) {
            probe();
            nameSensor()(r);
        })
                                                       : nullptr;
        const MapNodeChange::KeypadChange p = k.keypad ? MapNodeChange::KeypadChange([&](LevKeypad& r) {
            probe();
            nameKeypad()(r);
        })
                                                       : nullptr;
        postFromWorker([&] { road.post(k.serial, f, s, p); });
        const bool applied = !(k.expectFixture + k.expectSensor + k.expectKeypad).isEmpty();
        EXPECT_EQ(m.getPMUbySN(0x11)->m_mapName, k.expectFixture) << k.name;
        EXPECT_EQ(m.getSensorBySN(0x22)->m_mapName, k.expectSensor) << k.name;
        EXPECT_EQ(m.getLevKeypadBySN(0x33)->m_mapName, k.expectKeypad) << k.name;
        EXPECT_EQ(lockedElsewhere, applied) << k.name;
        EXPECT_EQ(told.count(), applied ? 1 : 0) << k.name;
        EXPECT_EQ(log.matching("change dropped").size(), applied ? 0 : 1) << k.name;
    }
}

// A change whose record is not there any more, is renumbered, or whose map was closed, is dropped
// with its log line: no other record takes it and the map is not marked.
TEST_F(MapNodeChangeTest, AChangeForARecordGoneRenumberedOrOfAClosedMapIsALoggedDrop)
{
    struct Case
    {
        const char* name;
        std::function<void()> meanwhile;
        const char* logged;
        bool mapOpen;
    };
    const Case cases[] = {
        {"record deleted", [&] { ASSERT_TRUE(m.deletePMU(m.getPMUbySN(0x11)->m_uuid)); }, "no record of node 00000011", true},
        {"serial changed", [&] { m.getPMUbySN(0x11)->m_EEsn = 0x12; }, "no record of node 00000011", true},
        {"map closed, the next map has the serial",
         [&] {
             m.purge();
             QUuid zone;
             ASSERT_TRUE(m.createRVZone(zone));
             ASSERT_TRUE(m.addPMU(new TestPMU(0x11), zone));
         },
         "came after its map was closed", false},
    };
    for (const Case& k : cases) {
        SetUp();
        const MapNodeChange road(&m);
        k.meanwhile();
        QSignalSpy told(&m, &RVModel::signalMapChanged);
        fwtest::LogCapture log(100);
        postFromWorker([&] { road.post(0x11, nameFixture()); });
        for (PMU* f : std::as_const(m.m_pmus))
            EXPECT_NE(f->m_mapName, QStringLiteral("changed")) << k.name;
        EXPECT_EQ(told.count(), 0) << k.name;
        EXPECT_EQ(log.matching(k.logged).size(), 1) << k.name << log.lines().join('\n').toStdString();
        // The road into the map's other records drops for a closed map alike.
        EXPECT_EQ(road.applyModel([](RVModel&) { return true; }), k.mapOpen) << k.name;
    }
}

// Held for later, changes of a run tell the map once, and only when one of them was applied.
TEST_F(MapNodeChangeTest, HeldChangesAreAnnouncedOnceAndOnlyWhenOneWasApplied)
{
    QSignalSpy told(&m, &RVModel::signalMapChanged);
    const MapNodeChange road(&m, MapNodeChange::Announce::Later);
    postFromWorker([&] {
        road.post(0x11, nameFixture());
        road.post(0x99, nameFixture());
        road.post(0x22, {}, nameSensor());
        road.announce();
    });
    EXPECT_EQ(m.getPMUbySN(0x11)->m_mapName, QStringLiteral("changed"));
    EXPECT_EQ(m.getSensorBySN(0x22)->m_mapName, QStringLiteral("changed"));
    EXPECT_EQ(told.count(), 1);
    // Only drops, or nothing at all, since the last announce: the map is not told.
    postFromWorker([&] {
        road.post(0x99, nameFixture());
        road.announce();
        road.announce();
    });
    EXPECT_EQ(told.count(), 1);
    // A model change that changed nothing is no change either.
    postFromWorker([&] {
        road.postModel([](RVModel&) { return false; });
        road.announce();
    });
    EXPECT_EQ(told.count(), 1);
    postFromWorker([&] {
        road.postModel([](RVModel& model) { return model.getPMUbySN(0x11) != nullptr; });
        road.announce();
    });
    EXPECT_EQ(told.count(), 2);
    // A map closed before the announce takes nothing of it.
    postFromWorker([&] { road.post(0x11, nameFixture()); });
    m.purge();
    postFromWorker([&] { road.announce(); });
    EXPECT_EQ(told.count(), 2);
}
