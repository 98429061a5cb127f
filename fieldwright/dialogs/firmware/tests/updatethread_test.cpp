#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMutex>
#include <QTextEdit>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>

#include <atomic>
#include <map>
#include <memory>

#include "logcapture.h"
#include "devicepause.h"
#include "dialoganswer.h"
#include "fakegateway.h"
#include "firmwarepackage.h"
#include "firmwareupdatesteps.h"
#include "offsetclock.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "sensor_remote.h"
#include "updatethread.h"
#include "workerkit.h"

namespace {

using Cmd = fwpeer::FakeGateway::Command;
using Steps = FirmwareUpdateSteps;

// The wizard's side of a run: every line a worker reports and the nodes it updated.
struct Page : QObject
{
    explicit Page(UpdateThread& w)
    {
        const auto add = [this](char colour) {
            // Lines for the log file only are kept as 'f'.
            return [this, colour](QTextEdit*, const QString& t, bool fileOnly) {
                lines << QString(fileOnly ? 'f' : colour) + ' ' + t;
            };
        };
        connect(&w, &UpdateThread::sigPrintToLog, this, add('b'));
        connect(&w, &UpdateThread::sigPrintToLogGreen, this, add('g'));
        connect(&w, &UpdateThread::sigPrintToLogRed, this, add('r'));
        connect(&w, &UpdateThread::sigNodeSucceeded, this, [this](unsigned sn) { succeeded << sn; });
    }
    QStringList red() const { return lines.filter(QRegularExpression("^r ")); }
    bool completed() const { return !lines.filter("All updates complete").isEmpty(); }
    QString all() const { return lines.join('\n'); }
    QStringList lines;
    QList<unsigned> succeeded;
};

// A map of zones and fixtures behind fake gateways on the fast test clock, with the package of
// the test data and its live PIC image chosen.
struct Site
{
    static constexpr quint64 s_gen3 = 0x00030107;

    Site()
    {
        m_previousPause = DevicePause::setHandler([](int) {});
        QSettings().setValue("logLevel", g_kxlibDebugLevel);
        EXPECT_FALSE(platformmap_load_fixtures_file(FW_SOURCE_DIR "/fieldwright/resources/fixtures.xml"));
        clock.setFastPause(true);
        clock.setStepPerPause(100);
        package = packageOpenZip(QStringLiteral(FW_TEST_DIR "/data/fixture.zip"));
        EXPECT_NE(package, nullptr);
        for (int i = 0; package && i < package->count; ++i)
            if (package->images[i].code == 0x1234 && !strcmp(package->images[i].type, "live"))
                image = &package->images[i];
        EXPECT_NE(image, nullptr);
        versionText = QString::fromUtf8(image->version);
        const QStringList v = versionText.split('.');
        newVersion = v.value(0).toUInt() << 16 | v.value(1).toUInt() << 8 | v.value(2).toUInt();
    }
    ~Site()
    {
        g_kxlibDebugLevel = m_previousLevel;
        packageCleanup(package);
        DevicePause::setHandler(m_previousPause);
    }
    RVZone* zone(const QString& nwid)
    {
        if (!zones.contains(nwid)) {
            RVZone* z = model.createNewZone();
            z->m_networkId = nwid;
            zones.insert(nwid, z);
        }
        return zones.value(nwid);
    }
    fwpeer::FakeGateway& gateway(const QString& nwid, int type = Gateway::TypeTCPEmber)
    {
        auto& g = gateways[nwid];
        if (!g) {
            g = std::make_unique<fwpeer::FakeGateway>(type, nwid);
            g->setClock(&clock);
        }
        return *g;
    }
    // A fixture of zone nwid behind gw, at x on the map; code: its PIC firmware code (register 0x41).
    PMU_Remote* fixture(fwpeer::FakeGateway& gw, quint32 sn, const QString& nwid, double x = 0,
                        const char* code = "00001234")
    {
        fwpeer::FixtureUnit& unit = gw.addUnit(sn);
        unit.setClock([this] { return clock.steadyMs(); });
        unit.setRegister(0x41, code);
        unit.setVersionAfterBootload(newVersion);
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->setGateway(&gw);
        p->m_EEprodCode = s_gen3;
        p->prodCodeWasUpdated();
        p->m_zoneId = zone(nwid)->m_zoneId;
        p->setX(x);
        model.m_pmus.append(p);
        return p;
    }
    std::unique_ptr<UpdateThread> worker(const QString& name, Gateway& gw, const QList<quint32>& serials)
    {
        auto w = std::make_unique<UpdateThread>(name, &gw, Steps::FW_PIC_LIVE, newVersion, versionText, package,
                                                image, nullptr, nullptr, nullptr, &model, serials);
        w->setClock(&clock);
        return w;
    }
    // The adapter joins by its fake: the trace shows every join and leave.
    static void joinByFake(UpdateThread& w, fwpeer::FakeGateway& adapter)
    {
        w.setWirelessJoiner([&adapter](quint64 panid, quint64 chmask, bool coordinate) {
            return adapter.joinNetwork(coordinate ? 0 : 1, panid, chmask, 0xFFFF);
        });
    }
    // The wizard's rule: once every worker has its first pass done, all of them are cancelled.
    static void cancelAllAfterFirstPasses(const QList<UpdateThread*>& workers, std::atomic<int>* cancels = nullptr)
    {
        // The workers tell it on their own threads, perhaps at once: one of them cancels.
        auto lock = std::make_shared<QMutex>();
        for (UpdateThread* w : workers)
            QObject::connect(w, &UpdateThread::sigFirstPassDone, w, [workers, cancels, lock] {
                QMutexLocker locked(lock.get());
                bool allCancelled = true;
                for (UpdateThread* each : workers) {
                    if (!each->m_firstPassDone)
                        return;
                    allCancelled = allCancelled && each->isCancelled();
                }
                if (allCancelled)
                    return;
                for (UpdateThread* each : workers)
                    each->cancel();
                if (cancels)
                    ++*cancels;
            }, Qt::DirectConnection);
    }
    static QStringList joinsAndLeaves(const fwpeer::FakeGateway& g)
    {
        QStringList out;
        for (const Cmd& c : g.commands()) {
            if (c.kind == Cmd::Join)
                out << "join " + c.networkId;
            else if (c.kind == Cmd::JoinRefused)
                out << "refused " + c.networkId;
            else if (c.kind == Cmd::Leave)
                out << "leave";
        }
        return out;
    }

    fwtest::OffsetClock clock;
    RVModel model;
    QMap<QString, RVZone*> zones;
    std::map<QString, std::unique_ptr<fwpeer::FakeGateway>> gateways;
    firmware_package* package = nullptr;
    firmware_image* image = nullptr;
    QString versionText;
    unsigned newVersion = 0;

private:
    DevicePause::Handler m_previousPause = nullptr;
    int m_previousLevel = g_kxlibDebugLevel;
};

bool runToEnd(UpdateThread& w, int ms = 30000)
{
    w.start();
    const bool ended = fwtest::waitForWorkerEnd(w, ms);
    // The reports and record changes it queued before it ended.
    QCoreApplication::processEvents();
    return ended;
}

}  // namespace

TEST(UpdateThread, AFailedNodeIsRetriedInTheNextPassEveryUpdatedNodeIsMarkedAndTheLogLevelRestoredOnce)
{
    Site site;
    auto& gw = site.gateway("A01");
    // The map's gateway record the nodes are ordered from.
    gw.setSN(0x00C0FFEE);
    auto* record = new fwpeer::FakeGateway();
    record->setSN(0x00C0FFEE);
    site.model.m_gateways.append(record);
    QList<PMU_Remote*> nodes;
    nodes << site.fixture(gw, 0x71000003, "A01", 30) << site.fixture(gw, 0x71000001, "A01", 10)
          << site.fixture(gw, 0x71000002, "A01", 20);
    // The nearest node's first checksum read fails five times: it fails its first pass.
    gw.script().silence("C0000004B", 5);

    QSettings().setValue("logLevel", 321);
    int levelAfter = 0;
    QStringList restored;
    auto w = site.worker("A01", gw, {0x71000003, 0x71000001, 0x71000002});
    Page page(*w);
    std::atomic<int> firstPasses {0};
    QObject::connect(w.get(), &UpdateThread::sigFirstPassDone, w.get(), [&] { ++firstPasses; }, Qt::DirectConnection);
    {
        // The wizard lowered the level while the updates run.
        fwtest::LogCapture log(100);
        ASSERT_TRUE(runToEnd(*w)) << page.all().toStdString();
        levelAfter = g_kxlibDebugLevel;
        restored = log.matching("Log level restored to");
    }

    EXPECT_EQ(page.succeeded, (QList<unsigned> {0x71000002, 0x71000003, 0x71000001})) << page.all().toStdString();
    EXPECT_TRUE(w->remainingSerials().isEmpty());
    EXPECT_EQ(firstPasses.load(), 1);
    EXPECT_TRUE(w->m_firstPassDone);
    for (PMU_Remote* p : nodes)
        EXPECT_TRUE(p->m_tbv) << std::hex << p->m_EEsn;
    EXPECT_EQ(page.lines.last(), "g A01 All updates complete");
    EXPECT_EQ(gw.unit(0x71000001)->bootloadRequests(), QStringList {"!B"});
    EXPECT_EQ(w->secondsRemaining(), 0);
    // The log level is the setting once the worker ended, put back once however many nodes it had.
    EXPECT_EQ(levelAfter, 321);
    EXPECT_EQ(restored.size(), 1) << restored.join('\n').toStdString();
    // Nothing of the run still points at its gateway, which the wizard deletes.
    for (PMU_Remote* p : nodes)
        EXPECT_EQ(p->m_gateway, nullptr);
}

TEST(UpdateThread, OnceEveryWorkerHasItsFirstPassDoneAllOfThemAreCancelled)
{
    Site site;
    auto& a = site.gateway("A01");
    auto& b = site.gateway("A02");
    // No image of the package fits code ABCD: those nodes fail every pass.
    site.fixture(a, 0x71000011, "A01", 0, "0000ABCD");
    site.fixture(b, 0x71000021, "A02");
    site.fixture(b, 0x71000022, "A02", 0, "0000ABCD");
    auto wa = site.worker("A01", a, {0x71000011});
    auto wb = site.worker("A02", b, {0x71000021, 0x71000022});
    Page pa(*wa);
    Page pb(*wb);
    std::atomic<int> cancels {0};
    Site::cancelAllAfterFirstPasses({wa.get(), wb.get()}, &cancels);

    wa->start();
    wb->start();
    ASSERT_TRUE(fwtest::waitForWorkerEnd(*wa, 30000));
    ASSERT_TRUE(fwtest::waitForWorkerEnd(*wb, 30000));
    QCoreApplication::processEvents();

    EXPECT_EQ(cancels.load(), 1);
    EXPECT_TRUE(wa->m_firstPassDone && wb->m_firstPassDone);
    EXPECT_EQ(wa->remainingSerials(), QList<quint32> {0x71000011});
    EXPECT_EQ(wb->remainingSerials(), QList<quint32> {0x71000022});
    EXPECT_EQ(pb.succeeded, QList<unsigned> {0x71000021});
    EXPECT_FALSE(pa.completed());
    EXPECT_FALSE(pb.completed());
    // Each failing node's first red line is shown; its retries reach the log file only.
    EXPECT_EQ(pa.red().size(), 1) << pa.all().toStdString();
}

TEST(UpdateThread, TheAdapterLeavesAndJoinsAtEveryChangeOfNetwork)
{
    Site site;
    fwpeer::FakeGateway adapter(Gateway::TypeUSBEmber, QString());
    adapter.setClock(&site.clock);
    QList<PMU_Remote*> nodes;
    nodes << site.fixture(adapter, 0x71000031, "A01") << site.fixture(adapter, 0x71000033, "A01");
    // The node on B01 is a sensor: the worker reaches it through a transport of its own.
    fwpeer::FixtureUnit& sensorUnit = adapter.addUnit(0x71000032);
    sensorUnit.setClock([&site] { return site.clock.steadyMs(); });
    sensorUnit.setRegister(0x41, "00001234");
    sensorUnit.setVersionAfterBootload(site.newVersion);
    auto* sensor = new Sensor_Remote(0x71000032, 0x0032);
    sensor->m_zoneId = site.zone("B01")->m_zoneId;
    site.model.m_sensors.append(sensor);
    auto w = site.worker("USB", adapter, {0x71000031, 0x71000032, 0x71000033});
    // Zones edited once the worker is made are no part of its run: it took their networks then.
    site.zone("A01")->m_networkId = "C09";
    site.zone("B01")->m_networkId = "C08";
    Site::joinByFake(*w, adapter);
    Page page(*w);
    QList<unsigned long> newFirmware;
    QObject::connect(w.get(), &UpdateThread::sigNewFirmware, &page,
                     [&](unsigned long sn, unsigned long long) { newFirmware << sn; });
    ASSERT_TRUE(runToEnd(*w)) << page.all().toStdString();

    EXPECT_EQ(Site::joinsAndLeaves(adapter),
              (QStringList {"join A01", "leave", "join B01", "leave", "join A01", "leave"}));
    // Each node's commands went while the adapter was on that node's network.
    QString on;
    for (const Cmd& c : adapter.commands()) {
        if (c.kind == Cmd::Join) {
            on = c.networkId;
        } else if (c.kind == Cmd::Device) {
            EXPECT_EQ(on, c.sn == 0x71000032 ? "B01" : "A01") << std::hex << c.sn;
        }
    }
    EXPECT_EQ(page.succeeded, (QList<unsigned> {0x71000031, 0x71000032, 0x71000033}));
    EXPECT_TRUE(page.lines.contains("b 71000031/USB USB Wireless Adapter joined network A01")) << page.all().toStdString();
    EXPECT_TRUE(newFirmware.contains(0x71000032));
    EXPECT_TRUE(sensor->m_tbv);
    EXPECT_EQ(sensor->m_gateway, nullptr);
    for (PMU_Remote* p : nodes)
        EXPECT_EQ(p->m_gateway, nullptr);
}

TEST(UpdateThread, ADeclinedCoordinationIsAskedOncePerNetwork)
{
    Site site;
    fwpeer::FakeGateway adapter(Gateway::TypeUSBEmber, QString());
    adapter.setClock(&site.clock);
    adapter.refuseJoin("B01");
    site.fixture(adapter, 0x71000041, "B01");
    site.fixture(adapter, 0x71000042, "A01");
    site.fixture(adapter, 0x71000043, "B01");
    auto w = site.worker("USB", adapter, {0x71000041, 0x71000042, 0x71000043});
    Site::joinByFake(*w, adapter);
    Site::cancelAllAfterFirstPasses({w.get()});
    Page page(*w);
    QStringList asked;
    QObject::connect(w.get(), &UpdateThread::sigShowNeedCoordinationDialog, &page, [&](const QString& nwid) {
        asked << nwid;
        w->answer(DialogAnswer::No);
    });
    ASSERT_TRUE(runToEnd(*w)) << page.all().toStdString();

    EXPECT_EQ(asked, QStringList {"B01"});
    EXPECT_EQ(page.red(), (QStringList {"r 71000041/USB ERROR: User opted NOT to coordinate network B01 with USB "
                                        "Wireless Adapter",
                                        "r 71000043/USB ERROR: Unable to join USB Wireless Adapter to network B01"}))
        << page.all().toStdString();
    EXPECT_EQ(page.succeeded, QList<unsigned> {0x71000042});
    EXPECT_EQ(w->remainingSerials(), (QList<quint32> {0x71000041, 0x71000043}));
    EXPECT_TRUE(adapter.commandTexts(0x71000041).isEmpty());
    EXPECT_TRUE(adapter.commandTexts(0x71000043).isEmpty());
}

TEST(UpdateThread, AFailedSegmentJoinSendsNothingToThatNetworksNodesAndLeavesThemForRetry)
{
    struct Case
    {
        const char* what;
        bool adapter;
    };
    for (const Case c : {Case {"gateway", false}, Case {"adapter", true}}) {
        SCOPED_TRACE(c.what);
        Site site;
        auto& gw = site.gateway(c.adapter ? "USB" : "B01", c.adapter ? Gateway::TypeUSBEmber : Gateway::TypeTCPEmber);
        QList<quint32> serials {0x71000051, 0x71000052};
        site.fixture(gw, 0x71000051, "B01");
        site.fixture(gw, 0x71000052, "B01");
        if (c.adapter) {
            site.fixture(gw, 0x71000053, "A01");
            serials << 0x71000053;
        }
        auto w = site.worker(c.adapter ? "USB" : "B01", gw, serials);
        int segmentJoins = 0;
        w->setSegmentJoiner([&](Gateway*, quint64, quint64, quint16 shortPanId) {
            EXPECT_EQ(shortPanId, 0x1A2B);
            ++segmentJoins;
            return KXResult(KXResult::Failure);
        });
        const auto bifurcatedB01 = [&gw](quint64 panid, quint64 chmask, bool coordinate) {
            if (gw.m_networkId == "B01")
                return KXResult(KXResult::BifurcatedNetwork);
            return gw.joinNetwork(coordinate ? 0 : 1, panid, chmask, 0xFFFF);
        };
        w->setWirelessJoiner(bifurcatedB01);
        w->setWiredJoiner([](Gateway*, const std::atomic<bool>&, bool&, QString&, bool&) {
            return KXResult(KXResult::BifurcatedNetwork);
        });
        w->setAdapterFinder([&gw] { return &gw; });
        Site::cancelAllAfterFirstPasses({w.get()});
        Page page(*w);
        int questions = 0;
        QObject::connect(w.get(), &UpdateThread::sigShowBifurcatedNetworkDialog, &page, [&] {
            ++questions;
            w->m_chosenShortPanId = 0x1A2B;
            w->answer(DialogAnswer::Ok);
        });
        ASSERT_TRUE(runToEnd(*w)) << page.all().toStdString();

        EXPECT_TRUE(gw.commandTexts(0x71000051).isEmpty());
        EXPECT_TRUE(gw.commandTexts(0x71000052).isEmpty());
        EXPECT_EQ(w->remainingSerials(), (QList<quint32> {0x71000051, 0x71000052}));
        EXPECT_FALSE(page.completed());
        if (c.adapter) {
            // Each node of the network asks again; the other network's node is updated.
            EXPECT_EQ(questions, 2);
            EXPECT_EQ(page.succeeded, QList<unsigned> {0x71000053});
            EXPECT_TRUE(page.red().contains("r 71000051/USB ERROR: Unable to join USB Wireless Adapter to network B01"))
                << page.all().toStdString();
        } else {
            EXPECT_EQ(questions, 1);
            EXPECT_TRUE(page.succeeded.isEmpty());
            EXPECT_EQ(page.red(), QStringList {"r 71000051/B01 ERROR: Unable to join bifurcated network B01 (1a2b)"})
                << page.all().toStdString();
            EXPECT_FALSE(w->m_firstPassDone);
        }
        EXPECT_EQ(segmentJoins, questions);
    }
}

TEST(UpdateThread, AnEmptyListStillJoinsAndCompletes)
{
    Site site;
    auto& gw = site.gateway("A01");
    auto w = site.worker("A01", gw, {});
    QStringList labels;
    QObject::connect(w.get(), &UpdateThread::sigQLabelSetText, w.get(), [&](QLabel*, const QString& t) { labels << t; },
                     Qt::DirectConnection);
    Page page(*w);
    ASSERT_TRUE(runToEnd(*w));
    EXPECT_EQ(labels, QStringList {"A01 [0 remaining]"});
    EXPECT_EQ(page.lines.last(), "g A01 All updates complete");
    EXPECT_EQ(Site::joinsAndLeaves(gw).value(0), "join A01");
    EXPECT_EQ(Site::joinsAndLeaves(gw).last(), "leave");
}

TEST(UpdateThread, TheMapsFixtureChangesOnlyWhenTheGuiThreadDeliversTheChanges)
{
    Site site;
    auto& gw = site.gateway("A01");
    PMU_Remote* p = site.fixture(gw, 0x71000001, "A01");
    auto w = site.worker("A01", gw, {0x71000001});
    Page page(*w);
    // The worker is held on its own thread once the node is updated.
    QSemaphore updated;
    QSemaphore goOn;
    QObject::connect(w.get(), &UpdateThread::sigNodeSucceeded, w.get(), [&] {
        updated.release();
        goOn.tryAcquire(1, 20000);
    }, Qt::DirectConnection);
    w->start();
    ASSERT_TRUE(updated.tryAcquire(1, 20000));
    EXPECT_FALSE(p->m_tbv);
    EXPECT_EQ(p->m_EEfwRevDate, 0u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->m_tbv);
    EXPECT_NE(p->m_EEfwRevDate, 0u);
    goOn.release();

    // Closing the wizard delivers what is still queued: the gateway binding let go.
    ASSERT_TRUE(w->wait(QDeadlineTimer(20000)));
    EXPECT_EQ(p->m_gateway, &gw);
    w.reset();
    EXPECT_EQ(p->m_gateway, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.succeeded, QList<unsigned> {0x71000001}) << page.all().toStdString();
}
