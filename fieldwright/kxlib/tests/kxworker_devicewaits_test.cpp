#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "bodyworker.h"
#include "ethermodulepeer.h"
#include "fixtureunitpty.h"
#include "kxgn.h"
#include "kxworker.h"
#include "logcapture.h"
#include "networklocker.h"
#include "offsetclock.h"
#include "pmu_usb.h"
#include "sensor_usb.h"
#include "shortaddresscache.h"
#include "tcpembergateway.h"
#include "workerkit.h"

namespace {

using fwtest::BodyWorker;

// Cancels the worker; true when it ended within the workers' stop bound.
bool cancelAndStop(BodyWorker& w)
{
    w.cancel();
    return w.stop(KXWorker::s_stopMs);
}

// A device clock that stands still: no time-out of a wait on it can fire, so only the
// cancel ends the wait, however slowly the machine runs.
struct StillClock : fwtest::OffsetClock
{
    StillClock() { standStill(); }
};

}  // namespace

TEST(KXWorkerDeviceWaits, CableCommandOnASilentUnitEndsAtTheCancel)
{
    // One command each of the two cable transports, on a unit that never answers.
    struct Case
    {
        const char* name;
        int requestsBeforeTheWait;  // the first command through a fixture object is not awaited
        std::function<std::function<KXResult()>(const QString& port, std::shared_ptr<QObject>& keep)> make;
    };
    static StillClock clock;
    const Case cases[] = {
        {"PMU_USB", 2,
         [](const QString& port, std::shared_ptr<QObject>& keep) {
             auto pmu = std::make_shared<PMU_USB>(port);
             pmu->setClock(&clock);
             keep = pmu;
             return std::function<KXResult()>([pmu] {
                 QString reply;
                 pmu->pmuCommand(QStringLiteral("G0002"), reply);
                 return pmu->pmuCommand(QStringLiteral("G0002"), reply);
             });
         }},
        {"Sensor_USB", 1,
         [](const QString& port, std::shared_ptr<QObject>& keep) {
             auto sensor = std::make_shared<Sensor_USB>(port);
             sensor->setClock(&clock);
             keep = sensor;
             return std::function<KXResult()>([sensor] {
                 QString reply;
                 return sensor->sensorCommand(QStringLiteral("G0002"), reply);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fwpeer::FixtureUnitPty unit;
        unit.script().silence(QString(), -1);
        std::shared_ptr<QObject> device;
        const auto command = c.make(unit.slavePath(), device);
        fwtest::LogCapture log(200);
        KXResult result = KXResult::Success;
        BodyWorker w([&] { result = command(); });
        w.start();
        ASSERT_TRUE(unit.waitForRequests(c.requestsBeforeTheWait, 5000));
        EXPECT_TRUE(cancelAndStop(w));
        EXPECT_EQ(result, KXResult::Failure);
        EXPECT_EQ(log.matching(QStringLiteral("cancelled")).size(), 1);
        EXPECT_TRUE(log.matching(QStringLiteral("timeout")).isEmpty());
    }
}

// A stopped run sends nothing more down the cable, the fixture's or the sensor's: the command of
// a worker stopped before it asks, or of a search thread whose stop flag is set, sends no frame
// and fails at once. A clean-up that runs to its end (StopDeadlineScope) still goes out and is
// answered; on a silent unit its wait ends at the scope's deadline, not at the stop nor at its
// time-out.
TEST(KXWorkerDeviceWaits, AStoppedRunsCableCommandSendsNothingButItsCleanUp)
{
    enum class Stop { Worker, SearchFlag };
    struct Case
    {
        const char* name;
        Stop stop;
        bool cleanUp;
        bool silent;
        bool sent;
        KXResult result;
    };
    const Case cases[] = {
        {"a stopped worker's command", Stop::Worker, false, false, false, KXResult::Failure},
        {"a stopped search thread's command", Stop::SearchFlag, false, false, false, KXResult::Failure},
        {"a stopped worker's clean-up", Stop::Worker, true, false, true, KXResult::Success},
        {"a stopped worker's clean-up, the unit silent", Stop::Worker, true, true, true, KXResult::Failure},
    };
    // A cable transport: its first command (a read of register 2), its read of register 68, its
    // clock, its time-out.
    struct Cable
    {
        std::function<void()> first;
        std::function<KXResult(QString& reply)> read68;
        std::function<void(KXClock*)> setClock;
        int timeoutMs;
    };
    struct Transport
    {
        const char* name;
        std::function<Cable(const QString& port, std::shared_ptr<QObject>& keep)> open;
    };
    const Transport transports[] = {
        {"PMU_USB",
         [](const QString& port, std::shared_ptr<QObject>& keep) {
             auto pmu = std::make_shared<PMU_USB>(port);
             keep = pmu;
             return Cable {[pmu] {
                               QString reply;
                               pmu->issueCommand(QStringLiteral("G0002"), reply, 5);
                           },
                           [pmu](QString& reply) { return pmu->issueCommand(QStringLiteral("G0068"), reply, 5); },
                           [pmu](KXClock* c) { pmu->setClock(c); }, pmu->timeoutMs()};
         }},
        {"Sensor_USB",
         [](const QString& port, std::shared_ptr<QObject>& keep) {
             auto sensor = std::make_shared<Sensor_USB>(port);
             keep = sensor;
             return Cable {[sensor] {
                               QString reply;
                               sensor->getRegister(2, reply);
                           },
                           [sensor](QString& reply) { return sensor->getRegister(0x68, reply); },
                           [sensor](KXClock* c) { sensor->setClock(c); }, sensor->commandTimeoutMs()};
         }},
    };
    fwtest::LogCapture log(200);
    for (const Transport& t : transports) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.name);
            fwpeer::FixtureUnitPty unit;
            unit.unit().setRegister(0x68, QStringLiteral("03"));
            StillClock clock;
            std::shared_ptr<QObject> keep;
            const Cable cable = t.open(unit.slavePath(), keep);
            cable.setClock(&clock);
            cable.first();  // the fixture's is not awaited
            ASSERT_TRUE(unit.waitForRequests(1, 5000));
            if (c.silent)
                unit.script().silence(QString(), -1);
            const qint64 from = clock.steadyMs();
            KXResult result = KXResult::Timeout;
            QString reply;
            const auto command = [&] { result = cable.read68(reply); };
            if (c.stop == Stop::SearchFlag) {
                const std::atomic<bool> stopped {true};
                auto search = std::async(std::launch::async, [&] {
                    const KXWorker::StopFlagScope scope(stopped);
                    command();
                });
                ASSERT_EQ(search.wait_for(std::chrono::seconds(5)), std::future_status::ready);
            } else {
                BodyWorker w([&] {
                    std::optional<KXWorker::StopDeadlineScope> toItsEnd;
                    if (c.cleanUp)
                        toItsEnd.emplace();
                    command();
                });
                w.setClock(&clock);
                w.cancel();
                w.start();
                if (c.silent) {
                    ASSERT_TRUE(unit.waitForRequests(2, 5000));
                    // Short of the deadline the clean-up still waits; past it, it ends.
                    clock.advance(KXWorker::s_finishMs - 500);
                    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return w.isFinished(); }, 100, 5000));
                    EXPECT_GE(clock.steadyMs() - from, KXWorker::s_finishMs);
                    EXPECT_LT(clock.steadyMs() - from, cable.timeoutMs);
                } else {
                    // The clock stands still: no time-out ends the wait, only the command's own end.
                    const bool ended = fwtest::waitForWorkerEnd(w, 5000);
                    if (!ended)
                        clock.advance(KXWorker::s_finishMs + 1);  // so that the worker's end comes
                    ASSERT_TRUE(ended);
                }
            }
            EXPECT_EQ(result, c.result);
            if (c.result == KXResult::Success) {
                EXPECT_EQ(reply, QStringLiteral("03"));
            }
            // A command of the test's own, answered (on the running clock, bounded): whatever the
            // run sent is in before it.
            unit.script().clear();
            cable.setClock(nullptr);
            const QStringList before = unit.unit().requests();
            EXPECT_EQ(cable.read68(reply), KXResult::Success);
            const QStringList sent = unit.unit().requests().mid(before.size());
            EXPECT_EQ(before.size(), c.sent ? 2 : 1);
            EXPECT_EQ(sent, QStringList {QStringLiteral("G0068")});
            if (c.sent) {
                EXPECT_EQ(before.last(), QStringLiteral("G0068"));
            }
        }
    }
    EXPECT_EQ(log.matching(QStringLiteral("stopped: no command goes out")).size(), 4);
    EXPECT_TRUE(log.matching(QStringLiteral("timeout")).isEmpty());
}

TEST(KXWorkerDeviceWaits, CableCommandTakesItsTimeOutFromTheClock)
{
    fwpeer::FixtureUnitPty unit;
    unit.script().silence(QString(), -1);
    fwtest::OffsetClock clock;
    PMU_USB pmu(unit.slavePath());
    pmu.setClock(&clock);
    QString reply;
    pmu.pmuCommand(QStringLiteral("G0002"), reply);  // not awaited
    KXResult result = KXResult::Success;
    QElapsedTimer wall;
    wall.start();
    BodyWorker w([&] { result = pmu.pmuCommand(QStringLiteral("G0002"), reply); });
    w.start();
    ASSERT_TRUE(unit.waitForRequests(2, 5000));
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return w.isFinished(); }, 1000));
    EXPECT_EQ(result, KXResult::Timeout);
    EXPECT_LT(wall.elapsed(), 2000);
}

TEST(KXWorkerDeviceWaits, GatewayDeviceCommandEndsAtTheCancel)
{
    fwpeer::EtherModulePeer module;
    KXGN::setPortForTests(module.udpPort());
    constexpr quint32 sn = 0x0A5500AB;
    fwpeer::EzspCoprocessor::RadioNode node;
    node.serialNumber = sn;
    node.shortAddress = 0x2A02;
    node.silent = true;
    module.core().addNode(node);
    StillClock clock;  // outlives the gateway, whose end still reads it
    TCPEmberGateway gw(QStringLiteral("127.0.0.1"), module.tcpPort());
    ASSERT_EQ(gw.openConnection(), KXResult::Success);
    gw.setClock(&clock);
    ShortAddressCache::Instance()->setSNAddress(sn, 0x2A02, false);

    fwtest::LogCapture log(100);
    KXResult result = KXResult::Success;
    std::atomic<bool> sent {false};
    BodyWorker w([&] {
        QString reply;
        sent = true;
        result = gw.issuePMUCommand(sn, QStringLiteral("G0002"), reply, 5, false, true);
    });
    w.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return sent && !module.core().airMessages().isEmpty(); }, 5000));
    EXPECT_TRUE(cancelAndStop(w));
    EXPECT_NE(result, KXResult::Success);
    EXPECT_FALSE(log.matching(QStringLiteral("cancelled")).isEmpty());
    ShortAddressCache::Instance()->removeAddressForSN(sn);
    KXGN::setPortForTests(KXGN::s_port);
}

TEST(KXWorkerDeviceWaits, WaitForANetworkLockEndsAtTheCancel)
{
    const QString nwid = QStringLiteral("D07");
    ASSERT_TRUE(NetworkLocker::Instance()->waitToJoin(nwid));
    std::atomic<int> got {-1};
    BodyWorker w([&] { got = NetworkLocker::Instance()->waitToJoin(nwid) ? 1 : 0; });
    w.start();
    EXPECT_FALSE(fwtest::pumpUntil([&] { return got != -1; }, 50));  // it waits for the lock
    EXPECT_TRUE(cancelAndStop(w));  // the lock's wait has no time-out of its own
    EXPECT_EQ(got, 0);
    // Nothing was taken: the holder gives the lock back and another thread takes it.
    EXPECT_TRUE(NetworkLocker::Instance()->releaseNetworkLock(nwid));
    EXPECT_TRUE(NetworkLocker::Instance()->waitToJoin(nwid));
    EXPECT_TRUE(NetworkLocker::Instance()->releaseNetworkLock(nwid));
}
