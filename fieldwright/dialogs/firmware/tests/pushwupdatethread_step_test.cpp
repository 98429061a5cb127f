#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QObject>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <atomic>
#include <memory>

#include "fakegateway.h"
#include "fixturecharacterization.h"
#include "offsetclock.h"
#include "platformmap.h"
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

// Each report with the flag that sends it to the log file only.
struct Report
{
    QString text;
    bool fileOnly;
};

struct Page : QObject
{
    explicit Page(PushWUpdateThread& w)
    {
        const auto add = [this](const QString& t, bool f) { lines << Report {t, f}; };
        connect(&w, &PushWUpdateThread::sigPrintToLogBlack, this, add);
        connect(&w, &PushWUpdateThread::sigPrintToLogGreen, this, add);
        connect(&w, &PushWUpdateThread::sigPrintToLogRed, this, add);
        connect(&w, &PushWUpdateThread::sigPrintToLogMagenta, this, add);
        connect(&w, &PushWUpdateThread::sigFixtureSucceeded, this, [this](RecordKey p) { succeeded << p; });
        connect(&w, &PushWUpdateThread::sigFixtureFailed, this, [this](RecordKey p) { failed << p; });
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Report& r : lines)
            out << r.text;
        return out;
    }
    QList<Report> lines;
    QList<RecordKey> succeeded;
    QList<RecordKey> failed;
};

// One zone on A01 with its rule, one gateway with one unit, the fixture record.
struct One
{
    explicit One(quint64 firmware = 0)
    {
        g_forceSync = g_resetLights = g_modifySensorTestingMode = g_enableSensorTestingMode = false;
        g_onlyChangeNetworks = g_issueTargetedWirelessReset = g_correctKXE2PowerRegisters = g_boostKXE2MinDim = false;
        clock.setFastPause(true);
        clock.setStepPerPause(1000);
        gw.setClock(&clock);
        rule = new RVRule();
        rule->m_activeLevel = 100;
        rule->m_inactiveLevel = 1;
        model.m_rules.append(rule);
        zone = model.createNewZone();
        zone->m_ruleUuid = rule->m_uuid;
        zone->m_networkId = "A01";
        unit = &gw.addUnit(s_sn);
        if (firmware)
            unit->setFirmwareVersion(firmware);
        unit->setRegister(0x1D, "00");
        pmu = new PMU_Remote(s_sn, 0x0001);
        pmu->setGateway(&gw);
        pmu->m_zoneId = zone->m_zoneId;
        pmu->m_networkId = "A01";
        pmu->m_mapName = "Hall";
        model.m_pmus.append(pmu);
    }
    ~One() { g_forceSync = g_onlyChangeNetworks = g_issueTargetedWirelessReset = g_resetLights = false; }

    Page& run(PushWizardOp::PUSHWIZARDOP op = PushWizardOp::SYNC, const QList<PMU*>& list = {})
    {
        worker = std::make_unique<PushWUpdateThread>("A01", &gw, nullptr, nullptr, &model, op,
                                                     list.isEmpty() ? QList<PMU*> {pmu} : list);
        worker->setClock(&clock);
        worker->setNow(now);
        page = std::make_unique<Page>(*worker);
        worker->start();
        EXPECT_TRUE(fwtest::waitForWorkerEnd(*worker, 20000));
        QCoreApplication::processEvents();
        return *page;
    }
    QStringList sent() const { return gw.commandTexts(pmu->m_EEsn); }
    QString line(const QString& text) const { return pmu->getEESNStr() + "/A01 " + text; }

    static constexpr quint32 s_sn = 0x71000001;
    fwtest::OffsetClock clock;
    RVModel model;
    RVRule* rule = nullptr;
    RVZone* zone = nullptr;
    fwpeer::FakeGateway gw {Gateway::TypeTCPEmber, "A01"};
    fwpeer::FixtureUnit* unit = nullptr;
    PMU_Remote* pmu = nullptr;
    std::function<QDateTime()> now;
    std::unique_ptr<PushWUpdateThread> worker;
    std::unique_ptr<Page> page;
};

}  // namespace

TEST(PushWUpdateStep, FailuresBeforeAnyWriteNameTheirReason)
{
    struct Case
    {
        const char* what;
        std::function<void(One&)> arrange;
        const char* error;
        bool commandsSent;
    };
    const Case cases[] = {
        {"no zone", [](One& o) { o.pmu->m_zoneId = 999; }, "Can't find RVZone", false},
        {"no rule", [](One& o) { o.zone->m_ruleUuid = QUuid::createUuid(); }, "Can't find RVRule", false},
        {"silent unit", [](One& o) { o.gw.script().silence("G001D", -1); },
         "Can't communicate with fixture. Skipping this fixture.", true},
        {"safe mode, switches", [](One& o) { o.unit->setRegister(0x1D, "02"); },
         "This fixture is in Safe Mode due to the DIP switch settings. Skipping fixture.", true},
        {"safe mode, EEPROM", [](One& o) { o.unit->setRegister(0x1D, "01"); },
         "This fixture is in Safe Mode due to EEPROM failure. Skipping fixture.", true},
        {"bad firmware text", [](One& o) { o.unit->setRegister(0x00, "12XY"); }, "Bad firmware version register value 12XY",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        One o;
        c.arrange(o);
        Page& page = o.run();
        EXPECT_EQ(page.failed, keys({o.pmu}));
        EXPECT_TRUE(page.succeeded.isEmpty());
        EXPECT_TRUE(page.texts().contains(o.line(c.error))) << page.texts().join('\n').toStdString();
        EXPECT_EQ(!o.sent().isEmpty(), c.commandsSent);
        for (const QString& s : o.sent())
            EXPECT_FALSE(s.startsWith('S') || s.startsWith("T ")) << s.toStdString();
        EXPECT_TRUE(o.worker->m_pmuList.isEmpty());
    }
}

TEST(PushWUpdateStep, PlainSyncWritesTheFirstDifferenceLastAndRefusesAFixtureThatMatches)
{
    One o;
    ASSERT_EQ(o.run().succeeded, keys({o.pmu}));  // everything differs at first: the name goes last
    EXPECT_EQ(o.sent().last(), "T Hall");

    // Only the ramp-down speed differs now.
    o.zone->m_rampDownSpeed = 5;
    o.gw.clearCommands();
    ASSERT_EQ(o.run().succeeded, keys({o.pmu}));
    const QStringList writes = o.sent().filter(QRegularExpression("^(S|T )"));
    EXPECT_EQ(writes.last(), "S0072 0280");
    EXPECT_EQ(writes.filter("S0072").size(), 1);
    EXPECT_TRUE(writes.contains("T Hall"));

    // Nothing differs: nothing is written.
    o.gw.clearCommands();
    Page& page = o.run();
    EXPECT_EQ(page.failed, keys({o.pmu}));
    EXPECT_TRUE(page.texts().contains(o.line("Can't find any parameter requiring sync")));
    EXPECT_TRUE(o.sent().filter(QRegularExpression("^(S|T )")).isEmpty());

    // A rule delay below the fixture's minimum is held as 0: once written it matches.
    o.rule->m_delay = 90;
    ASSERT_EQ(o.run().succeeded, keys({o.pmu}));
    EXPECT_EQ(o.pmu->m_EEdelay, 60);
    o.rule->m_delay = 10;
    ASSERT_EQ(o.run().succeeded, keys({o.pmu}));
    EXPECT_EQ(o.pmu->m_EEdelay, 0);
    o.gw.clearCommands();
    EXPECT_EQ(o.run().failed, keys({o.pmu}));
    EXPECT_TRUE(o.sent().filter(QRegularExpression("^(S|T )")).isEmpty());
}

TEST(PushWUpdateStep, EmptyListEndsWithoutAJoinAndRepeatedRedLinesGoToTheFileOnly)
{
    One o;
    PushWUpdateThread w("A01", &o.gw, nullptr, nullptr, &o.model, PushWizardOp::VERIFY, {});
    w.setClock(&o.clock);
    Page page(w);
    w.start();
    ASSERT_TRUE(fwtest::waitForWorkerEnd(w));
    QCoreApplication::processEvents();
    ASSERT_EQ(page.lines.size(), 1);
    EXPECT_EQ(page.lines.first().text, "A01 Verification complete");
    EXPECT_TRUE(o.gw.commands().isEmpty());

    // A Gen3 fixture whose two light bars fail their reads: the first red line shows, the next go to the file.
    ASSERT_FALSE(platformmap_load_fixtures_file(FW_SOURCE_DIR "/fieldwright/resources/fixtures.xml"));  // true is failure
    One bars;
    bars.unit->setRegister(0x01, "00030107");  // a Gen3 product with four light bars, none answering
    Page& p = bars.run(PushWizardOp::VERIFY);
    QList<Report> red;
    for (const Report& r : p.lines)
        if (r.text.contains("light bar"))
            red << r;
    ASSERT_GE(red.size(), 2) << p.texts().join('\n').toStdString() << bars.sent().join(' ').toStdString();
    EXPECT_FALSE(red.first().fileOnly);
    for (int i = 1; i < red.size(); ++i)
        EXPECT_TRUE(red.at(i).fileOnly) << red.at(i).text.toStdString();
}

TEST(PushWUpdateStep, LightBarCountIsTakenOnlyFromAReadThatWorked)
{
    for (const bool readWorks : {true, false}) {
        SCOPED_TRACE(readWorks ? "read works" : "read fails");
        One o;
        o.unit->setRegister(0x68, "03");
        if (!readWorks)
            o.gw.script().reply("G0068", {"G0068: 3Z"}, -1);  // a reply that does not parse
        o.pmu->m_numLightBars = 0;
        o.worker = std::make_unique<PushWUpdateThread>("A01", &o.gw, nullptr, nullptr, &o.model, PushWizardOp::VERIFY,
                                                       QList<PMU*> {o.pmu});
        o.worker->setClock(&o.clock);
        Page page(*o.worker);
        // The progress maximum counts three steps per light bar known when it is sent.
        int maximum = -1;
        QObject::connect(o.worker.get(), &PushWUpdateThread::sigQProgressBarSetMaximum, &page,
                         [&](QProgressBar*, int m) { maximum = m; });
        o.worker->start();
        ASSERT_TRUE(fwtest::waitForWorkerEnd(*o.worker, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(page.succeeded, keys({o.pmu}));
        EXPECT_EQ(maximum, 1 + 11 + 2 + (readWorks ? 9 : 0));
    }
}

TEST(PushWUpdateStep, TargetedWirelessResetFindsTheFixtureBeforeTheMoveAndTheWatchdogIsSet)
{
    One o(0x01021E000000ull);  // 1.2.30: a radio module, not an EZSP radio
    g_forceSync = true;
    g_issueTargetedWirelessReset = true;
    o.pmu->m_networkId = "A02";
    Page& page = o.run();
    ASSERT_EQ(page.succeeded, keys({o.pmu})) << page.texts().join('\n').toStdString();
    const QStringList sent = o.sent();
    const int restart = sent.indexOf("!W");
    const int move = sent.indexOf(QRegularExpression("!N.*"));
    ASSERT_GE(restart, 0);
    ASSERT_GT(move, restart);
    EXPECT_GE(sent.mid(restart, move - restart).indexOf("G0002"), 0);
    EXPECT_LT(sent.indexOf("S003F 02"), move);
    EXPECT_LT(sent.indexOf("S0040 01E0"), move);
    EXPECT_TRUE(o.pmu->m_tbv);
    EXPECT_EQ(o.pmu->m_wsrc, 0x0001);
    EXPECT_TRUE(o.pmu->m_description.startsWith("Programmed on "));
}

TEST(PushWUpdateStep, DecemberClockOfOldFirmwareWaitsForOkAndIsSetOneMonthBack)
{
    One o(0x01000C000000ull);  // 1.0.12
    g_forceSync = true;
    g_resetLights = true;
    const QDateTime dec31(QDate(2026, 12, 31), QTime(12, 0), QTimeZone::utc());
    o.now = [dec31] { return dec31; };
    o.worker = std::make_unique<PushWUpdateThread>("A01", &o.gw, nullptr, nullptr, &o.model, PushWizardOp::SYNC,
                                                   QList<PMU*> {o.pmu});
    o.worker->setClock(&o.clock);
    o.worker->setNow(o.now);
    Page page(*o.worker);
    QDateTime shown;
    QObject::connect(o.worker.get(), &PushWUpdateThread::sigShowHappyHolidaysDialog, &page,
                     [&](const QDateTime& d) { shown = d; });
    o.worker->start();
    ASSERT_TRUE(fwtest::answerWorker(*o.worker, 0x400, 5000));
    ASSERT_TRUE(fwtest::waitForWorkerEnd(*o.worker, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(page.succeeded, keys({o.pmu})) << page.texts().join('\n').toStdString();
    const QDateTime nov30(QDate(2026, 11, 30), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(shown, nov30);
    EXPECT_TRUE(o.sent().contains(QString("S0003 %1").arg(nov30.toSecsSinceEpoch(), 8, 16, QLatin1Char('0')).toUpper()));
}

TEST(PushWUpdateStep, CancelDuringTheStepLeavesTheFixtureInTheList)
{
    One o;
    g_forceSync = true;
    o.gw.script().delay("G0000", 300);  // the firmware read takes a while; cancel meanwhile
    o.worker = std::make_unique<PushWUpdateThread>("A01", &o.gw, nullptr, nullptr, &o.model, PushWizardOp::SYNC,
                                                   QList<PMU*> {o.pmu});
    o.worker->setClock(&o.clock);
    Page page(*o.worker);
    o.worker->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return o.sent().contains("G0000"); }));
    o.worker->cancel();
    ASSERT_TRUE(fwtest::waitForWorkerEnd(*o.worker));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.succeeded.isEmpty());
    EXPECT_TRUE(page.failed.isEmpty());
    EXPECT_EQ(o.worker->m_pmuList, keys({o.pmu}));
    EXPECT_TRUE(o.sent().filter(QRegularExpression("^(S|T )")).isEmpty());
}

// The window's thread pares the fixture's characterization while the step is held by its unit
// (an autosave copy after the fixture was given another): the step writes the minimum level
// and the curve the run took when its worker was made.
TEST(PushWUpdateStep, ACharacterizationParedMidStepIsWrittenFromTheRunsCopy)
{
    One o(0x01021E000000ull);
    o.unit->setRegister(0x41, "7D030000");
    o.pmu->m_EEpicFwCode = 0x7D030000;
    o.pmu->prodCodeWasUpdated();
    ASSERT_TRUE(o.pmu->usesFixtureCharacterization());
    const QList<int> curve {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
    auto* fc = new FixtureCharacterization(QUuid::createUuid(), "Run's", curve, 40);
    o.model.m_fixtureCharacterizations.append(fc);
    o.pmu->m_fixtureCharacterizationUuid = fc->m_uuid;
    o.worker = std::make_unique<PushWUpdateThread>("A01", &o.gw, nullptr, nullptr, &o.model, PushWizardOp::SYNC,
                                                   QList<PMU*> {o.pmu});
    o.worker->setClock(&o.clock);
    Page page(*o.worker);
    o.gw.hold("G003A");  // an identity read, after the step found its characterization
    o.worker->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return o.gw.held() > 0; }, 20000));
    o.pmu->m_fixtureCharacterizationUuid = QUuid::createUuid();
    o.model.pareFixtureCharacterizations();
    ASSERT_TRUE(o.model.m_fixtureCharacterizations.isEmpty());
    o.gw.release();
    ASSERT_TRUE(fwtest::waitForWorkerEnd(*o.worker, 20000));
    QCoreApplication::processEvents();

    EXPECT_EQ(page.succeeded, keys({o.pmu})) << page.texts().join('\n').toStdString();
    const QStringList sent = o.sent();
    EXPECT_TRUE(sent.contains(QStringLiteral("S002D %1")
                                  .arg(PMU::convertFromDaliMinDimToRegisterMinDim(40), 4, 16, QLatin1Char('0'))
                                  .toUpper()))
        << sent.join(' ').toStdString();
    EXPECT_TRUE(sent.contains("S0083 0011")) << sent.join(' ').toStdString();
    EXPECT_TRUE(sent.contains("S008B 99")) << sent.join(' ').toStdString();
    EXPECT_EQ(o.pmu->m_EEDaliDimCurve, QList<qint32>(curve.begin(), curve.end()));
}

// The zone, its rule and the map's generator-mode fields edited while a sync step is held by
// its unit: the run writes them as they were when it was made, and the record takes those.
TEST(PushWUpdateStep, ZoneRuleAndGeneratorModeEditedMidStepAreNotTheRunsResult)
{
    One o(0x02021E000000ull);
    g_forceSync = true;
    // Ramps up and down, active and inactive levels, generator level and time.
    const auto setTo = [&o](std::array<quint32, 6> v) {
        o.zone->m_rampUpSpeed = v[0];
        o.zone->m_rampDownSpeed = v[1];
        o.rule->m_activeLevel = v[2];
        o.rule->m_inactiveLevel = v[3];
        o.model.m_generatorModeLevel = v[4];
        o.model.m_generatorModeTime = v[5];
    };
    setTo({2, 3, 90, 20, 70, 5});
    o.worker = std::make_unique<PushWUpdateThread>("A01", &o.gw, nullptr, nullptr, &o.model, PushWizardOp::SYNC,
                                                   QList<PMU*> {o.pmu});
    o.worker->setClock(&o.clock);
    Page page(*o.worker);
    o.gw.hold("G003A");  // an identity read, before the step's writes
    o.worker->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return o.gw.held() > 0; }, 20000));
    setTo({5, 6, 40, 10, 30, 9});
    o.gw.release();
    ASSERT_TRUE(fwtest::waitForWorkerEnd(*o.worker, 20000));
    QCoreApplication::processEvents();

    EXPECT_EQ(page.succeeded, keys({o.pmu})) << page.texts().join('\n').toStdString();
    EXPECT_EQ(o.pmu->m_EErampUpSpeed, 2u * 128);
    EXPECT_EQ(o.pmu->m_EErampDownSpeed, 3u * 128);
    EXPECT_EQ(o.pmu->swDimFromHwDim(o.pmu->m_EEactive), 90u);
    EXPECT_EQ(o.pmu->swDimFromHwDim(o.pmu->m_EEinactive), 20u);
    EXPECT_EQ(o.pmu->swDimFromHwDim(o.pmu->m_EEgenOutput), 70u);
    EXPECT_EQ(o.pmu->m_EEgenTime, o.pmu->usesGeneratorLevels() ? 300u : 0u);
}

// A stop in the waits after the unit took its move to the zone's network (the 3 s, and the 8 s
// more after a targeted radio restart): the record names the network the unit is on now,
// marked to be verified, and the next sync, which joins the record's network, reaches the unit.
TEST(PushWUpdateStep, AStopInTheWaitsAfterTheMoveLeavesTheRecordWithTheUnit)
{
    struct Case
    {
        const char* what;
        quint64 firmware;
        bool targetedReset;
        qint64 stopAfterMs;  // on the clock, from the move
    };
    const Case cases[] = {
        {"in the 3 s after the move", 0, false, 2000},
        {"in the 8 s after the move that followed a targeted radio restart", 0x01021E000000ull, true, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        One o(c.firmware);
        g_forceSync = true;
        g_issueTargetedWirelessReset = c.targetedReset;
        o.pmu->m_networkId = "A02";
        o.gw.placeUnit(One::s_sn, "A02");
        std::atomic<qint64> movedAt {-1};
        o.gw.setCommandHook([&](quint64, const QString& command) {
            if (command.startsWith("!N"))
                movedAt = o.clock.steadyMs();
        });
        o.clock.setStepGate([&] {
            if (movedAt >= 0 && o.clock.steadyMs() - movedAt >= c.stopAfterMs)
                o.worker->cancel();
            return true;
        });
        Page& page = o.run();
        EXPECT_TRUE(page.succeeded.isEmpty());
        EXPECT_TRUE(page.failed.isEmpty());
        ASSERT_GE(movedAt.load(), 0);
        EXPECT_TRUE(o.sent().last().startsWith("!N")) << o.sent().join(' ').toStdString();
        EXPECT_EQ(o.gw.networkOf(One::s_sn), "A01");
        EXPECT_EQ(o.pmu->m_networkId, "A01");
        EXPECT_TRUE(o.pmu->m_tbv);

        o.clock.setStepGate({});
        o.gw.setCommandHook({});
        g_issueTargetedWirelessReset = false;
        o.gw.clearCommands();
        Page& next = o.run();
        EXPECT_EQ(next.succeeded, keys({o.pmu})) << next.texts().join('\n').toStdString();
        EXPECT_GE(o.sent().indexOf("T Hall"), 0);
        EXPECT_FALSE(o.pmu->m_tbv);
    }
}

// A stop while the unit is silent in the move, its deadline passed before the answer would come:
// a move whose request ("!N1") went out may have been taken, and the record follows it to be
// verified there; one cut before its request went out (silent at the first register write) is
// no move, and the record keeps the network the unit is on.
TEST(PushWUpdateStep, AMoveCutAtItsDeadlineFollowsTheUnitOnlyWhenItsRequestWentOut)
{
    struct Case
    {
        const char* silentAt;
        bool requestSent;
        const char* line;
    };
    const Case cases[] = {
        {"S003B", false, "Move to network A01 not sent: the fixture stays on A02"},
        {"!N", true, "Move to network A01 cut short by the stop; to be verified there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silentAt);
        One o;
        o.pmu->m_networkId = "A02";
        o.gw.placeUnit(One::s_sn, "A02");
        o.gw.script().silence(c.silentAt, -1);
        // The stop comes while the unit is silent, and the answer would come after the deadline.
        o.gw.setCommandHook([&](quint64, const QString& command) {
            if (command.startsWith(c.silentAt) && !o.worker->isCancelled()) {
                o.worker->cancel();
                o.clock.advance(KXWorker::s_finishMs + 100);
            }
        });
        Page& page = o.run();
        EXPECT_TRUE(page.succeeded.isEmpty());
        EXPECT_TRUE(page.failed.isEmpty());  // a stop fails no fixture
        EXPECT_EQ(!o.sent().filter(QRegularExpression("^!N")).isEmpty(), c.requestSent)
            << o.sent().join(' ').toStdString();
        // The silent unit took what it heard.
        EXPECT_EQ(o.gw.networkOf(One::s_sn), c.requestSent ? "A01" : "A02");
        EXPECT_EQ(o.pmu->m_networkId, o.gw.networkOf(One::s_sn));
        EXPECT_EQ(o.pmu->m_tbv, c.requestSent);
        // Said on the network the worker is on.
        EXPECT_TRUE(page.texts().contains(o.pmu->getEESNStr() + "/A02 " + c.line))
            << page.texts().join('\n').toStdString();
    }
}

TEST(PushWUpdateStep, ZoneOnTheAdapterChildNetworkMovesTheFixtureAndStops)
{
    One o;
    o.zone->m_networkId = "Z01";
    Page& page = o.run(PushWizardOp::VERIFY);
    EXPECT_EQ(page.succeeded, keys({o.pmu}));
    EXPECT_EQ(o.sent().mid(0, 3), (QStringList {"S007B 01", "!R", "S0068 00"}));
    EXPECT_GE(o.sent().indexOf(QRegularExpression("!N.*")), 0);
    EXPECT_EQ(o.pmu->m_networkId, "Z01");
    EXPECT_TRUE(o.pmu->m_flags & 0x40);
    EXPECT_TRUE(page.texts().contains(o.line("Moved to KXA Child Network and enabled KXA Child Mode")));
}

// The move into the adapter child network whose request ("!N") never went out, the unit silent
// at the register write before it, the time-out reported as an Ethernet gateway reports it: no
// move. The fixture fails, and the record keeps the network the unit is still on.
TEST(PushWUpdateStep, AChildNetworkMoveWhoseRequestNeverWentOutIsNoMove)
{
    One o;
    o.zone->m_networkId = "Z01";
    o.gw.placeUnit(One::s_sn, "A01");
    o.gw.setSilenceReportedAsTimeout(true);
    o.gw.script().silence("S003B", -1);
    Page& page = o.run(PushWizardOp::VERIFY);
    EXPECT_TRUE(o.sent().filter(QRegularExpression("^!N")).isEmpty()) << o.sent().join(" ").toStdString();
    EXPECT_EQ(page.failed, keys({o.pmu}));
    EXPECT_TRUE(page.succeeded.isEmpty());
    EXPECT_EQ(o.gw.networkOf(One::s_sn), "A01");
    EXPECT_EQ(o.pmu->m_networkId, "A01");
    EXPECT_FALSE(page.texts().contains(o.line("Moved to KXA Child Network and enabled KXA Child Mode")))
        << page.texts().join('\n').toStdString();
}

TEST(PushWUpdateStep, Kxe2VoltageSenseRepairRebootsOnlyAfterARepair)
{
    ASSERT_FALSE(platformmap_load_fixtures_file(FW_SOURCE_DIR "/fieldwright/resources/fixtures.xml"));  // true is failure
    for (const bool oneWrong : {false, true}) {
        SCOPED_TRACE(oneWrong ? "bar 1 wrong" : "all valid");
        One o;
        g_forceSync = true;
        g_correctKXE2PowerRegisters = true;
        o.unit->setRegister(0x01, "00030107");  // four light bars
        o.unit->setRegister(0x41, "5DC00001");  // the KXE2 model
        for (quint8 bar = 0; bar < 4; ++bar)
            o.unit->setBusDevice(bar, 0x5DC00001, {{3, 1}, {4, 2}, {0x8A, oneWrong && bar == 1 ? 0x1111u : 0x2B32u}});
        Page& page = o.run();
        ASSERT_EQ(page.succeeded, keys({o.pmu})) << page.texts().join('\n').toStdString();
        EXPECT_EQ(o.unit->reboots(), oneWrong ? 1 : 0);
        EXPECT_EQ(o.unit->busRegister(1, 0x8A), 0x2B32u);
        EXPECT_EQ(page.texts().contains("* Repaired Voltage Sense Coefficient for KXE2 light bar 1"), oneWrong);
        if (oneWrong) {
            EXPECT_EQ(o.unit->busRegister(1, 0xA2), PMU::s_lightBarStoreCode);
        }
    }
}

TEST(PushWUpdateStep, ChangeNetworksOnlyMovesWithoutWritingSettings)
{
    One o;
    g_onlyChangeNetworks = true;
    o.pmu->m_networkId = "A02";
    Page& page = o.run();
    ASSERT_EQ(page.succeeded, keys({o.pmu})) << page.texts().join('\n').toStdString();
    const QStringList sent = o.sent();
    const QStringList settings = sent.filter(QRegularExpression("^(S000[89B]|S007[12]|S005.|S009.|T ).*"));
    EXPECT_TRUE(settings.isEmpty()) << settings.join(' ').toStdString();
    EXPECT_GE(sent.indexOf(QRegularExpression("!N.*")), 0);
    EXPECT_TRUE(o.pmu->m_tbv);
    EXPECT_EQ(o.pmu->m_networkId, "A01");
}

// A lighting gateway whose wired join hears two segments: the same question,
// and the chosen segment joined or the network's fixtures failed.
TEST(PushWUpdateStep, GatewayOnABifurcatedNetworkJoinsTheChosenSegment)
{
    for (const int answer : {0x400, 0x400000}) {
        SCOPED_TRACE(answer);
        One o;
        o.gw.bifurcate("A01");
        o.worker = std::make_unique<PushWUpdateThread>("A01", &o.gw, nullptr, nullptr, &o.model, PushWizardOp::VERIFY,
                                                       QList<PMU*> {o.pmu});
        o.worker->setClock(&o.clock);
        quint16 joined = 0;
        o.worker->setSegmentJoiner([&](Gateway* g, quint64, quint64, quint16 shortPanId) {
            EXPECT_EQ(g, &o.gw);
            joined = shortPanId;
            return KXResult(KXResult::Success);
        });
        Page page(*o.worker);
        o.worker->start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return o.worker->isAsking(); }));
        o.worker->m_shortPanId = 0x1a2b;
        o.worker->answer(answer);
        ASSERT_TRUE(fwtest::waitForWorkerEnd(*o.worker, 20000));
        QCoreApplication::processEvents();
        const QStringList texts = page.texts();
        const auto has = [&texts](const QString& end) {
            return std::any_of(texts.begin(), texts.end(), [&end](const QString& t) { return t.endsWith(end); });
        };
        if (answer == 0x400) {
            EXPECT_EQ(joined, 0x1a2b);
            EXPECT_TRUE(has("Wireless Adapter joined bifurcated network A01 (1a2b)")) << texts.join('\n').toStdString();
            EXPECT_EQ(page.succeeded, keys({o.pmu}));
        } else {
            EXPECT_EQ(joined, 0);
            EXPECT_TRUE(has("ERROR: User opted NOT to join a bifurcated network.")) << texts.join('\n').toStdString();
            EXPECT_EQ(page.failed, keys({o.pmu}));
        }
    }
}

TEST(PushWUpdateStep, BifurcatedNetworkJoinsTheChosenSegment)
{
    for (const int answer : {0x400, 0x400000}) {
        SCOPED_TRACE(answer);
        One o;
        o.worker = std::make_unique<PushWUpdateThread>("USB", &o.gw, nullptr, nullptr, &o.model, PushWizardOp::VERIFY,
                                                       QList<PMU*> {o.pmu});
        o.worker->setClock(&o.clock);
        o.worker->setWirelessJoiner([](quint64, quint64, bool) { return KXResult(KXResult::BifurcatedNetwork); });
        quint16 joined = 0;
        o.worker->setSegmentJoiner([&](Gateway*, quint64, quint64, quint16 shortPanId) {
            joined = shortPanId;
            return KXResult(KXResult::Success);
        });
        Page page(*o.worker);
        o.worker->start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return o.worker->isAsking(); }));
        o.worker->m_shortPanId = 0x1a2b;
        o.worker->answer(answer);
        ASSERT_TRUE(fwtest::waitForWorkerEnd(*o.worker, 20000));
        QCoreApplication::processEvents();
        if (answer == 0x400) {
            EXPECT_EQ(joined, 0x1a2b);
            EXPECT_TRUE(page.texts().contains(o.pmu->getEESNStr() + "/USB Wireless Adapter joined bifurcated network A01 (1a2b)"));
            EXPECT_EQ(page.succeeded, keys({o.pmu}));
        } else {
            EXPECT_EQ(joined, 0);
            EXPECT_TRUE(page.texts().contains(
                o.pmu->getEESNStr() + "/USB ERROR: User opted NOT to join USB Wireless Adapter to a bifurcated network."));
            EXPECT_EQ(page.failed, keys({o.pmu}));
        }
    }
}
