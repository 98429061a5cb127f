#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
#include <memory>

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
