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

// Cancels the worker and answers how long it took from the cancel to the end of its stop.
qint64 cancelAndStop(BodyWorker& w, bool& stopped)
{
    QElapsedTimer t;
    t.start();
    w.cancel();
    stopped = w.stop(KXWorker::s_stopMs);
    return t.elapsed();
}

}  // namespace

TEST(KXWorkerDeviceWaits, CableCommandOnASilentUnitEndsAtTheCancel)
{
    // One command each of the two cable transports, on a unit that never answers; the
    // time-out is the cable's own of 8 s.
    struct Case
    {
        const char* name;
        int requestsBeforeTheWait;  // the first command through a fixture object is not awaited
        std::function<std::function<KXResult()>(const QString& port, std::shared_ptr<QObject>& keep)> make;
    };
    const Case cases[] = {
        {"PMU_USB", 2,
         [](const QString& port, std::shared_ptr<QObject>& keep) {
             auto pmu = std::make_shared<PMU_USB>(port);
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
        bool stopped = false;
        EXPECT_LT(cancelAndStop(w, stopped), 100);
        EXPECT_TRUE(stopped);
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
    TCPEmberGateway gw(QStringLiteral("127.0.0.1"), module.tcpPort());
    ASSERT_EQ(gw.openConnection(), KXResult::Success);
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
    bool stopped = false;
    EXPECT_LT(cancelAndStop(w, stopped), 100);
    EXPECT_TRUE(stopped);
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
    bool stopped = false;
    EXPECT_LT(cancelAndStop(w, stopped), 100);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(got, 0);
    // Nothing was taken: the holder gives the lock back and another thread takes it.
    EXPECT_TRUE(NetworkLocker::Instance()->releaseNetworkLock(nwid));
    EXPECT_TRUE(NetworkLocker::Instance()->waitToJoin(nwid));
    EXPECT_TRUE(NetworkLocker::Instance()->releaseNetworkLock(nwid));
}
