#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QObject>
#include <QSemaphore>
#include <QTimeZone>

#include <memory>
#include <random>

#include "logcapture.h"
#include "dialoganswer.h"
#include "fakegateway.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "pushwizardglobals.h"
#include "pushwupdatethread.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "workerkit.h"

namespace {

// The keys by which the worker names the run's fixtures.
QList<RecordKey> keys(const QList<PMU*>& records)
{
    QList<RecordKey> out;
    for (const PMU* p : records)
        out << recordKey(p);
    return out;
}

using Cmd = fwpeer::FakeGateway::Command;

// The page's side of a run: every line and outcome a worker reports, received on this thread.
struct Page : QObject
{
    explicit Page(PushWUpdateThread& w)
    {
        connect(&w, &PushWUpdateThread::sigPrintToLogBlack, this, [this](const QString& t, bool) { lines << t; });
        connect(&w, &PushWUpdateThread::sigPrintToLogGreen, this, [this](const QString& t, bool) { lines << t; });
        connect(&w, &PushWUpdateThread::sigPrintToLogRed, this, [this](const QString& t, bool) { lines << t; });
        connect(&w, &PushWUpdateThread::sigPrintToLogMagenta, this, [this](const QString& t, bool) { lines << t; });
        connect(&w, &PushWUpdateThread::sigFixtureSucceeded, this, [this](RecordKey p) { succeeded << p; });
        connect(&w, &PushWUpdateThread::sigFixtureFailed, this, [this](RecordKey p) { failed << p; });
    }
    QStringList lines;
    QList<RecordKey> succeeded;
    QList<RecordKey> failed;
};

// Resets the wizard's options after each test.
struct Options
{
    Options() { reset(); }
    ~Options() { reset(); }
    static void reset()
    {
        g_forceSync = g_resetLights = g_modifySensorTestingMode = g_enableSensorTestingMode = false;
        g_onlyChangeNetworks = g_issueTargetedWirelessReset = g_correctKXE2PowerRegisters = g_boostKXE2MinDim = false;
    }
};

// A map with one zone per network, its fixtures, and the gateways with their units.
struct Site
{
    Site()
    {
        clock.setFastPause(true);
        clock.setStepPerPause(1000);
        rule = new RVRule();
        rule->m_activeLevel = 100;
        rule->m_inactiveLevel = 1;
        rule->m_delay = 90;
        model.m_rules.append(rule);
    }
    RVZone* zone(const QString& nwid)
    {
        if (!zones.contains(nwid)) {
            RVZone* z = model.createNewZone();
            z->m_ruleUuid = rule->m_uuid;
            z->m_networkId = nwid;
            z->m_rampUpSpeed = 3;
            z->m_rampDownSpeed = 4;
            zones.insert(nwid, z);
        }
        return zones.value(nwid);
    }
    fwpeer::FakeGateway& gateway(const QString& nwid)
    {
        auto& g = gateways[nwid];
        if (!g) {
            g = std::make_unique<fwpeer::FakeGateway>(Gateway::TypeTCPEmber, nwid);
            g->setClock(&clock);
        }
        return *g;
    }
    // A fixture on network `on` whose zone is on `zoneNwid`, behind gw.
    PMU_Remote* fixture(fwpeer::FakeGateway& gw, quint32 sn, const QString& on, const QString& zoneNwid)
    {
        fwpeer::FixtureUnit& unit = gw.addUnit(sn);
        unit.setRegister(0x1D, "00");
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->setGateway(&gw);
        p->m_zoneId = zone(zoneNwid)->m_zoneId;
        p->m_networkId = on;
        p->m_mapName = QString("Fixture %1").arg(sn, 0, 16);
        p->m_mapAmbActLev = 0x1ABC;
        model.m_pmus.append(p);
        return p;
    }
    std::unique_ptr<PushWUpdateThread> worker(const QString& name, Gateway& gw, PushWizardOp::PUSHWIZARDOP op,
                                              const QList<PMU*>& list)
    {
        auto w = std::make_unique<PushWUpdateThread>(name, &gw, nullptr, nullptr, &model, op, list);
        w->setClock(&clock);
        return w;
    }
    static QStringList texts(const fwpeer::FakeGateway& gw, quint64 sn) { return gw.commandTexts(sn); }

    fwtest::OffsetClock clock;
    RVModel model;
    RVRule* rule = nullptr;
    QMap<QString, RVZone*> zones;
    std::map<QString, std::unique_ptr<fwpeer::FakeGateway>> gateways;
    Options options;
};

// The reports a worker queued before it ended.
void drain()
{
    QCoreApplication::processEvents();
}

bool runToEnd(PushWUpdateThread& w, int ms = 20000)
{
    w.start();
    const bool ended = fwtest::waitForWorkerEnd(w, ms);
    drain();
    return ended;
}

int indexOf(const QStringList& texts, const QString& head)
{
    for (int i = 0; i < texts.size(); ++i)
        if (texts.at(i).startsWith(head))
            return i;
    return -1;
}

const QStringList s_settingWrites = {"S0008 ", "S0009 ", "S000B ", "S0071 ", "S0072 ", "S0048 ", "S005A ",
                                     "S005B ", "S005D ", "S005E ", "S005C ", "S0090 ", "S0091 "};

}  // namespace

TEST(PushWUpdateThread, ForceSyncWritesTheNameLastOnItsNetworkAndMovesOthersAfterEveryWrite)
{
    Site site;
    g_forceSync = true;
    auto& gw = site.gateway("A01");
    PMU_Remote* home = site.fixture(gw, 0x71000001, "A01", "A01");
    PMU_Remote* away = site.fixture(gw, 0x71000002, "A02", "A01");
    site.fixture(gw, 0x71000003, "A03", "A03");  // a third unit, not in this worker's list
    home->m_tbv = away->m_tbv = true;
    auto w = site.worker("A01", gw, PushWizardOp::SYNC, {home, away});
    Page page(*w);
    ASSERT_TRUE(runToEnd(*w));

    EXPECT_EQ(page.succeeded, keys({home, away})) << page.lines.join('\n').toStdString();
    const QStringList h = Site::texts(gw, home->m_EEsn);
    const int name = indexOf(h, "T ");
    ASSERT_GE(name, 0);
    EXPECT_EQ(h.at(name), "T " + home->m_mapName);
    EXPECT_EQ(h.lastIndexOf("T " + home->m_mapName), name);  // written once, last
    for (const QString& head : s_settingWrites) {
        const int i = indexOf(h, head);
        EXPECT_GE(i, 0) << head.toStdString();
        EXPECT_LT(i, name) << head.toStdString();
    }
    EXPECT_EQ(indexOf(h, "!N"), -1);
    EXPECT_FALSE(home->m_tbv);

    const QStringList a = Site::texts(gw, away->m_EEsn);
    const int move = indexOf(a, "!N");
    ASSERT_GE(move, 0) << a.join(' ').toStdString();
    for (const QString& head : s_settingWrites + QStringList {"T "}) {
        const int i = indexOf(a, head);
        EXPECT_GE(i, 0) << head.toStdString();
        EXPECT_LT(i, move) << head.toStdString();
    }
    EXPECT_TRUE(away->m_tbv);
    EXPECT_EQ(away->m_networkId, "A01");
    EXPECT_TRUE(page.lines.contains(home->getEESNStr() + "/A01 Sync complete"));
    EXPECT_TRUE(page.lines.contains("A02 Syncing complete") || page.lines.contains("A01 Syncing complete"));
}

TEST(PushWUpdateThread, VerifyAfterSyncMatchesUntilTheUnitChangesBehindTheProgramsBack)
{
    Site site;
    auto& gw = site.gateway("A01");
    PMU_Remote* p = site.fixture(gw, 0x71000001, "A01", "A01");
    auto sync = site.worker("A01", gw, PushWizardOp::SYNC, {p});
    ASSERT_TRUE(runToEnd(*sync));

    const auto verify = [&] {
        auto w = site.worker("A01", gw, PushWizardOp::VERIFY, {p});
        Page page(*w);
        EXPECT_TRUE(runToEnd(*w));
        EXPECT_EQ(page.succeeded, keys({p}));
        return page.lines;
    };
    const QString prefix = p->getEESNStr() + "/A01 ";
    EXPECT_TRUE(verify().contains(prefix + "Verify complete"));
    EXPECT_EQ(p->getCommState(&site.model), 1);

    gw.unit(p->m_EEsn)->setRegister(0x71, "0100");
    EXPECT_TRUE(verify().contains(prefix + "Verify complete - needs Sync"));
    EXPECT_EQ(p->getCommState(&site.model), 2);
}

TEST(PushWUpdateThread, WriteTableAndTheDelayClamp)
{
    struct Case
    {
        const char* what;
        quint32 ambActLev;
        quint32 ruleDelay;
        quint64 minDelay;
        const char* write;
        bool clampLogged;
    };
    const Case cases[] = {
        {"ambient active level", 0x1ABC, 90, 30, "S005A 001abc", false},
        {"delay at the minimum", 0x1ABC, 30, 30, "S000B 0000", false},
        {"delay below the minimum", 0x1ABC, 10, 30, "S000B 0000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Site site;
        g_forceSync = true;
        site.rule->m_delay = c.ruleDelay;
        auto& gw = site.gateway("A01");
        PMU_Remote* p = site.fixture(gw, 0x71000001, "A01", "A01");
        p->m_mapAmbActLev = c.ambActLev;
        p->m_minDelay = c.minDelay;
        fwtest::LogCapture log(100);
        auto w = site.worker("A01", gw, PushWizardOp::SYNC, {p});
        Page page(*w);
        ASSERT_TRUE(runToEnd(*w));
        EXPECT_EQ(page.succeeded, keys({p}));
        EXPECT_TRUE(Site::texts(gw, p->m_EEsn).contains(c.write)) << Site::texts(gw, p->m_EEsn).join(' ').toStdString();
        EXPECT_EQ(!log.matching("below the fixture's minimum delay").isEmpty(), c.clampLogged);
    }
}

TEST(PushWUpdateThread, WqlSerialIsCorrectedAndKeptWithItsDescription)
{
    const quint32 oldSn = 0x0A001234;
    const quint32 newSn = 0x0B011234;  // product code 0x520105: block 1
    const QString today = QDate::currentDate().toString();

    {
        SCOPED_TRACE("Gen4 unit under its faulty number takes the corrected one");
        Site site;
        g_forceSync = true;
        auto& gw = site.gateway("A01");
        PMU_Remote* p = site.fixture(gw, oldSn, "A01", "A01");
        gw.unit(oldSn)->setRegister(0x01, "00520105");
        gw.unit(oldSn)->setSerialWritable(true);
        p->m_EEprodCode = 0x520105;
        auto w = site.worker("A01", gw, PushWizardOp::SYNC, {p});
        Page page(*w);
        ASSERT_TRUE(runToEnd(*w));
        EXPECT_TRUE(Site::texts(gw, oldSn).contains("S0002 0B011234"));
        EXPECT_EQ(p->m_EEsn, newSn);
        EXPECT_EQ(p->m_description, QString("WQL SN 0A001234 changed on %1").arg(today));
        EXPECT_TRUE(page.lines.contains("0B011234/A01 Sync complete")) << page.lines.join('\n').toStdString();
        EXPECT_FALSE(Site::texts(gw, newSn).isEmpty());  // the rest went to the new number
    }
    {
        SCOPED_TRACE("unit that answers only under the converted number");
        Site site;
        g_forceSync = true;
        auto& gw = site.gateway("A01");
        PMU_Remote* p = site.fixture(gw, newSn, "A01", "A01");
        gw.unit(newSn)->setRegister(0x01, "00520105");
        p->m_EEsn = oldSn;
        p->m_EEprodCode = 0x520105;
        auto w = site.worker("A01", gw, PushWizardOp::SYNC, {p});
        Page page(*w);
        ASSERT_TRUE(runToEnd(*w));
        EXPECT_EQ(page.succeeded, keys({p})) << page.lines.join('\n').toStdString();
        EXPECT_EQ(p->m_EEsn, newSn);
        EXPECT_EQ(p->m_description, QString("WQL SN 0A001234 changed on %1").arg(today));
    }
}

TEST(PushWUpdateThread, RefusedJoinFailsThatNetworksFixturesAndTheOthersSyncInFull)
{
    Site site;
    g_forceSync = true;
    QMap<QString, QList<PMU*>> lists;
    quint32 sn = 0x71000001;
    for (const QString nwid : {"A01", "A02", "A03"}) {
        auto& gw = site.gateway(nwid);
        for (int i = 0; i < 2; ++i)
            lists[nwid] << site.fixture(gw, sn++, nwid, nwid);
    }
    site.gateway("A02").refuseJoin("A02");

    std::vector<std::unique_ptr<PushWUpdateThread>> workers;
    std::vector<std::unique_ptr<Page>> pages;
    for (const QString nwid : {"A01", "A02", "A03"}) {
        workers.push_back(site.worker(nwid, site.gateway(nwid), PushWizardOp::SYNC, lists[nwid]));
        pages.push_back(std::make_unique<Page>(*workers.back()));
    }
    for (auto& w : workers)
        w->start();
    for (auto& w : workers)
        ASSERT_TRUE(fwtest::waitForWorkerEnd(*w, 20000));
    drain();

    EXPECT_EQ(pages[0]->succeeded, keys(lists["A01"]));
    EXPECT_TRUE(pages[0]->failed.isEmpty());
    EXPECT_TRUE(pages[1]->succeeded.isEmpty());
    EXPECT_EQ(pages[1]->failed, keys(lists["A02"]));
    EXPECT_TRUE(workers[1]->m_pmuList.isEmpty());
    EXPECT_EQ(pages[2]->succeeded, keys(lists["A03"]));
    EXPECT_TRUE(pages[2]->failed.isEmpty());
    for (PMU* p : lists["A01"] + lists["A03"])
        EXPECT_EQ(p->m_EEname, p->m_mapName);
}

TEST(PushWUpdateThread, DeclinedCoordinationFailsTheRestAndCancelLeavesThemUntouched)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "declined");
        Site site;
        auto& gw = site.gateway("A01");
        QList<PMU*> list {site.fixture(gw, 0x71000001, "A01", "A01"), site.fixture(gw, 0x71000002, "A01", "A01")};
        auto w = site.worker("USB", gw, PushWizardOp::SYNC, list);
        w->setWirelessJoiner([](quint64, quint64, bool) { return KXResult(KXResult::Failure); });
        Page page(*w);
        QString asked;
        QObject::connect(w.get(), &PushWUpdateThread::sigShowNeedCoordinationDialog, &page,
                         [&](const QString& nwid) { asked = nwid; });
        w->start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return w->isAsking(); }));
        if (cancel)
            w->cancel();
        else
            w->answer(0x10000);
        ASSERT_TRUE(fwtest::waitForWorkerEnd(*w));
        drain();
        EXPECT_EQ(asked, "A01");
        EXPECT_TRUE(page.succeeded.isEmpty());
        if (cancel) {
            EXPECT_TRUE(page.failed.isEmpty());
            EXPECT_EQ(w->m_pmuList, keys(list));
        } else {
            EXPECT_EQ(page.failed, keys(list));
            EXPECT_TRUE(page.lines.contains(
                "71000001/USB ERROR: User opted NOT to coordinate network A01 with USB Wireless Adapter"));
        }
    }
}

TEST(PushWUpdateThread, WorkersSharingANetworkAreNeverOnItTogether)
{
    for (unsigned seed = 1; seed <= 50; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Site site;
        auto& wired = site.gateway("A01");
        fwpeer::FakeGateway adapter(Gateway::TypeUSBEmber, QString());
        adapter.setClock(&site.clock);
        QList<PMU*> wiredList;
        QList<PMU*> usbList;
        const QStringList networks {"A01", "A02"};
        for (quint32 i = 0; i < 6; ++i) {
            const QString on = networks.at(int(random() % 2));
            const bool toUsb = random() % 2;
            (toUsb ? usbList : wiredList) << site.fixture(toUsb ? adapter : wired, 0x71000001 + i, on, on);
        }
        wiredList << site.fixture(wired, 0x71000100, "A01", "A01");
        usbList << site.fixture(adapter, 0x71000200, "A01", "A01");
        std::sort(usbList.begin(), usbList.end(), [](PMU* a, PMU* b) { return a->m_networkId < b->m_networkId; });

        auto gwWorker = site.worker("A01", wired, PushWizardOp::VERIFY, wiredList);
        auto usbWorker = site.worker("USB", adapter, PushWizardOp::VERIFY, usbList);
        usbWorker->setWirelessJoiner([&adapter](quint64 panid, quint64 chmask, bool coordinate) {
            return adapter.joinNetwork(coordinate ? 0 : 1, panid, chmask, 0xFFFF);
        });
        if (seed % 2)
            gwWorker->start(), usbWorker->start();
        else
            usbWorker->start(), gwWorker->start();
        ASSERT_TRUE(fwtest::waitForWorkerEnd(*gwWorker, 20000));
        ASSERT_TRUE(fwtest::waitForWorkerEnd(*usbWorker, 20000));

        // Each radio's stays on A01: from a join to the next leave.
        struct Stay
        {
            qint64 from, to;
            quint64 firstSeq, lastSeq;
        };
        const auto stays = [](const fwpeer::FakeGateway& g) {
            QList<Stay> out;
            const Cmd* join = nullptr;
            const QList<Cmd> trace = g.commands();
            for (const Cmd& c : trace) {
                if (c.kind == Cmd::Join && c.networkId == "A01")
                    join = &c;
                else if (c.kind == Cmd::Leave && join) {
                    out << Stay {join->timeMs, c.timeMs, join->seq, c.seq};
                    join = nullptr;
                }
            }
            EXPECT_EQ(join, nullptr);  // every stay ended with a leave
            return out;
        };
        const QList<Stay> a = stays(wired);
        const QList<Stay> b = stays(adapter);
        EXPECT_FALSE(a.isEmpty());
        EXPECT_FALSE(b.isEmpty());
        for (const Stay& x : a)
            for (const Stay& y : b) {
                EXPECT_TRUE(x.to <= y.from || y.to <= x.from);
                EXPECT_TRUE(x.lastSeq < y.firstSeq || y.lastSeq < x.firstSeq);
            }
    }
}

// A sync of a 1.0.12 unit in December stops at the clock question, after the identity reads.
struct HeldSync
{
    explicit HeldSync(Site& site)
    {
        auto& gw = site.gateway("A01");
        p = site.fixture(gw, 0x71000001, "A01", "A01");
        gw.unit(p->m_EEsn)->setFirmwareVersion(0x01000C000000ull);
        gw.unit(p->m_EEsn)->setRegister(0x01, "00000042");
        g_forceSync = g_resetLights = true;
        w = site.worker("A01", gw, PushWizardOp::SYNC, {p});
        w->setNow([] { return QDateTime(QDate(2026, 12, 31), QTime(12, 0), QTimeZone::utc()); });
        page = std::make_unique<Page>(*w);
        // Told on the worker's thread, so that no queued call is delivered meanwhile.
        QObject::connect(
            w.get(), &PushWUpdateThread::sigShowHappyHolidaysDialog, w.get(), [this] { asked.release(); },
            Qt::DirectConnection);
        w->start();
    }
    PMU_Remote* p = nullptr;
    std::unique_ptr<PushWUpdateThread> w;
    std::unique_ptr<Page> page;
    QSemaphore asked;
};

TEST(PushWUpdateThread, MapRecordChangesOnlyWhenTheGuiThreadDeliversThem)
{
    Site site;
    HeldSync run(site);
    PMU_Remote* p = run.p;
    ASSERT_TRUE(run.asked.tryAcquire(1, 20000));
    // The worker has read the product code and firmware; the map's record has none of it yet.
    EXPECT_TRUE(Site::texts(site.gateway("A01"), p->m_EEsn).contains("G0001"));
    EXPECT_EQ(p->m_EEprodCode, 0u);
    EXPECT_EQ(p->m_EEfwRevDate, 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(p->m_EEprodCode, 0x42u);
    EXPECT_EQ(p->m_EEfwRevDate, 0x01000C000000ull);

    run.w->answer(DialogAnswer::Ok);
    ASSERT_TRUE(run.w->wait(QDeadlineTimer(20000)));
    EXPECT_TRUE(p->m_EEname.isEmpty());  // written to the unit, still queued to the record
    QCoreApplication::processEvents();
    EXPECT_EQ(p->m_EEname, p->m_mapName);
    EXPECT_EQ(run.page->succeeded, keys({p})) << run.page->lines.join('\n').toStdString();
    EXPECT_FALSE(p->m_tbv);
}

TEST(PushWUpdateThread, ClosingMidRunKeepsWhatTheRunLearned)
{
    Site site;
    HeldSync run(site);
    PMU_Remote* p = run.p;
    ASSERT_TRUE(run.asked.tryAcquire(1, 20000));
    // The page's close: cancel, stop and delete, with no event delivered in between.
    run.w->cancel();
    KXWorker::stopAndDelete(run.w.release());
    EXPECT_EQ(p->m_EEprodCode, 0x42u);
    EXPECT_EQ(p->m_EEfwRevDate, 0x01000C000000ull);
    EXPECT_TRUE(run.page->succeeded.isEmpty());
}
