#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>

#include <atomic>
#include <bit>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>

#include "bodyworker.h"
#include "calibrate10vdialog.h"
#include "calibrate10vrig.h"
#include "calibrate10vthread.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "gapmeter.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxdebug.h"
#include "logfile.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "radiocoprocessorpty.h"
#include "resumeafterrequest.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "silentclose.h"
#include "threadgate.h"
#include "usbports.h"
#include "workerkit.h"

namespace {

constexpr quint32 kSerial = 0x0C000042;
constexpr quint16 kShort = 0x1234;
constexpr quint16 kLeaveFrame = 0x20;

// The dialog's own join, reached without starting a run.
class JoinDialog : public Calibrate10vDialog
{
public:
    using Calibrate10vDialog::Calibrate10vDialog;
    // The join and first read to their end, the window's events running meanwhile.
    bool join()
    {
        std::optional<bool> connected;
        joinAndConnectWirelessly([&connected](bool ok) { connected = ok; });
        fwtest::pumpUntil([&] { return connected || !isJoining(); }, 120000);
        return connected.value_or(false);
    }
    QStringList lines(const QColor& colour) const
    {
        QStringList out;
        for (QTextBlock b = ui->log_textEdit->document()->begin(); b.isValid(); b = b.next())
            if (b.begin() != b.end() && b.begin().fragment().charFormat().foreground().color() == colour)
                out << b.text();
        return out;
    }
};

// Every log line at level and below goes to onLine, on the thread that writes it, while this
// lives; its end waits for the lines still being taken.
class LogLines
{
public:
    LogLines(int level, std::function<void(const QString&)> onLine) : m_level(g_kxlibDebugLevel)
    {
        {
            std::unique_lock lock(s_lock);
            s_onLine = std::move(onLine);
        }
        g_kxlibDebugLevel = level;
        m_outer = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            std::shared_lock lock(s_lock);
            if (s_onLine)
                s_onLine(line);
        });
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_outer);
        g_kxlibDebugLevel = m_level;
        std::unique_lock lock(s_lock);
        s_onLine = {};
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

private:
    static inline std::shared_mutex s_lock;
    static inline std::function<void(const QString&)> s_onLine;
    int m_level;
    QtMessageHandler m_outer;
};

// The shared adapter over a simulated coprocessor on a pseudo-terminal.
class Calibrate10vJoin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        // The adapter's pace (the joins' settling pauses) at once, its answers in real time.
        gwClock.paceAtOnce();
        gg->setClock(&clock);
        DiscoveryAgent::setPortLister([this] { return fwtest::adapterListing(peer); });
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
        const QString nwid = QStringLiteral("A07");
        peer.core().addNetwork({RVNetwork::panidFromNwid(nwid), 0x0100,
                                quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
        record.m_networkId = nwid;
        record.m_EEfwRevDate = 0x02011E000000ull;
        record.m_isKXA = true;
        record.setDaliChildCount(1);
        record.m_daliChildProdCode[0] = 0x86000001ull;
    }
    void TearDown() override
    {
        // A worker that outlived its dialog ends before the record it restores through goes.
        KXWorker::finishHandedOff();
        record.setGateway(nullptr);
        leaveOffTheWindowsThread();
        gg->deleteGateway();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        gg->setClock(nullptr);
    }

    // The test's own leave, as a run's: off the window's thread.
    void leaveOffTheWindowsThread()
    {
        fwtest::runOnAWorker([this] {
            if (std::shared_ptr<EmberGateway> held = gg->holdGateway())
                held->leaveNetwork();
        });
    }
    // Begin, then the run up to the minimum-power step, which waits for the user.
    void runToTheMinimumPower(JoinDialog& d)
    {
        d.show();
        ASSERT_TRUE(fwtest::DialogDriver(&d).click(QStringLiteral("begin_pushButton")));
        fwtest::moveClock(clock, 100);
        ASSERT_TRUE(fwtest::pumpUntil([&] { return d.worker() || !d.isJoining(); }, 60000));
        ASSERT_NE(d.worker(), nullptr) << qPrintable(d.lines(Qt::red).join('\n'));
        ASSERT_TRUE(fwtest::pumpUntil(
            [&] { return d.worker() && d.worker()->job == Calibrate10vThread::Find_Min_Power; }, 60000));
    }
    // The unit holds the restore's first write at gate.
    static void holdTheRestore(fwpeer::FixtureUnit& unit, fwtest::ThreadGate& gate)
    {
        unit.setRequestHook([&gate](const QString& request) {
            if (request == QLatin1String("S0060 FF"))
                gate.hold();
        });
    }

    // A record of model's map with the fixture's serial number, set up as record is.
    PMU_Remote* addToMap(RVModel& model)
    {
        RVZone* zone = model.createNewZone();
        zone->m_networkId = record.m_networkId;
        auto* p = new PMU_Remote(kSerial, kShort);
        p->m_networkId = record.m_networkId;
        fwtest::Calibrate10vRig::fitOut(*p);
        if (!model.addPMU(p, zone->m_uuid)) {
            delete p;
            return nullptr;
        }
        return p;
    }
    void addNetwork(const QString& nwid, quint16 shortPan)
    {
        peer.core().addNetwork({RVNetwork::panidFromNwid(nwid), shortPan,
                                quint8(std::countr_zero(RVNetwork::chmaskFromNwid(nwid))), -50});
    }

    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwpeer::RadioCoprocessorPty peer;
    ScriptedPrompts prompts;
    GlobalGateway* gg = GlobalGateway::Instance();
    PMU_Remote record {kSerial, kShort};
};

}  // namespace

// Joined and the fixture answers; the dialog going makes the adapter leave.
TEST_F(Calibrate10vJoin, JoinsConnectsAndLeavesWhenClosed)
{
    peer.core().addFixture(kSerial, kShort);
    {
        JoinDialog d(nullptr, &record);
        ASSERT_TRUE(d.join());
        EXPECT_EQ(d.lines(Qt::black),
                  (QStringList {"Joining network...", "Joined network A07", "Connecting to fixture...",
                                "Fixture 0C000042 connected"}));
        EXPECT_TRUE(d.lines(Qt::red).isEmpty());
        EXPECT_TRUE(peer.core().onNetwork());
    }
    // The leave goes out off the window's thread.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !peer.core().onNetwork(); }, 10000));
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 10000));
}

// The dialog going in the middle of a run: the worker restores the fixture through the adapter
// after the dialog has gone, and the map's close waits for it; then the adapter leaves the network.
TEST_F(Calibrate10vJoin, ClosedMidRunRestoresBeforeTheAdapterLeaves)
{
    fwpeer::FixtureUnit& unit = peer.core().addFixture(kSerial, kShort);
    fwtest::Calibrate10vRig::fitOut(unit);
    // A restore sent once the adapter has left goes nowhere.
    peer.core().setSendsNeedNetwork(true);
    // The unit holds the restore's first write until the dialog has gone.
    fwtest::ThreadGate restoring;
    holdTheRestore(unit, restoring);
    auto d = std::make_unique<JoinDialog>(nullptr, &record);
    ASSERT_NO_FATAL_FAILURE(runToTheMinimumPower(*d));
    ASSERT_TRUE(peer.core().onNetwork());
    ASSERT_NE(unit.registerValue(0x60), QStringLiteral("FF"));
    d.reset();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return restoring.reached(); }, 30000));
    restoring.open();
    // What a map close does first.
    KXWorker::finishHandedOff();
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
    for (const auto& [reg, value] : fwtest::Calibrate10vRig::firstRegisters())
        EXPECT_EQ(unit.registerValue(reg), value) << std::hex << reg;
    EXPECT_EQ(unit.daliChild(0).level, 0);
    EXPECT_FALSE(peer.core().onNetwork());
    EXPECT_EQ(record.m_gateway, nullptr);
    EXPECT_FALSE(restoring.timedOut());
}

// The leave deferred to the worker's end, after a run that joined another network meanwhile
// (between the worker's end and its deletion): that run keeps its network.
TEST_F(Calibrate10vJoin, TheLeaveAfterAHandOffSparesARunJoinedMeanwhile)
{
    fwpeer::FixtureUnit& unit = peer.core().addFixture(kSerial, kShort);
    fwtest::Calibrate10vRig::fitOut(unit);
    const QString other = QStringLiteral("C02");
    addNetwork(other, 0x0200);
    auto d = std::make_unique<JoinDialog>(nullptr, &record);
    ASSERT_NO_FATAL_FAILURE(runToTheMinimumPower(*d));
    const QPointer<Calibrate10vThread> worker = d->worker();
    // The unit holds the restore's first write until the dialog has gone: the worker is handed off.
    fwtest::ThreadGate restoring;
    holdTheRestore(unit, restoring);
    d.reset();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return restoring.reached(); }, 30000));
    ASSERT_FALSE(worker.isNull());
    restoring.open();
    // Ended, its deletion (and the leave that follows it) still to come.
    ASSERT_TRUE(worker->wait(30000));
    KXResult joined = KXResult::Failure;
    fwtest::runOnAWorker([&] {
        joined = gg->joinNetwork(RVNetwork::panidFromNwid(other), RVNetwork::chmaskFromNwid(other), false, false, false,
                                 0, false);
    });
    ASSERT_EQ(joined, KXResult::Success);
    const auto leaves = peer.core().frameIds().count(kLeaveFrame);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker.isNull(); }, 10000));
    // A leave would go out off the window's thread.
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.core().frameIds().count(kLeaveFrame), leaves) << "the ended run's leave took the later join";
    EXPECT_TRUE(peer.core().onNetwork());
    EXPECT_EQ(record.m_gateway, nullptr);
    EXPECT_FALSE(restoring.timedOut());
}

// The dialog closed with no run out after another holder moved the adapter to its own network:
// the dialog's leave takes only its own join, so that network stays.
TEST_F(Calibrate10vJoin, TheCloseSparesANetworkJoinedMeanwhile)
{
    peer.core().addFixture(kSerial, kShort);
    const QString other = QStringLiteral("C02");
    addNetwork(other, 0x0200);
    auto d = std::make_unique<JoinDialog>(nullptr, &record);
    ASSERT_TRUE(d->join());
    KXResult joined = KXResult::Failure;
    fwtest::runOnAWorker([&] {
        joined = gg->joinNetwork(RVNetwork::panidFromNwid(other), RVNetwork::chmaskFromNwid(other), false, false, false,
                                 0, false);
    });
    ASSERT_EQ(joined, KXResult::Success);
    const auto leaves = peer.core().frameIds().count(kLeaveFrame);
    d.reset();
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    EXPECT_EQ(peer.core().frameIds().count(kLeaveFrame), leaves) << "the close's leave took the other holder's join";
    EXPECT_TRUE(peer.core().onNetwork());
    EXPECT_EQ(record.m_gateway, nullptr);
}

// The dialog closed with no run out and the adapter silent: its leave waits on the adapter off
// the window's thread, and lands once the adapter answers again.
TEST_F(Calibrate10vJoin, TheCloseWithNoRunOutLeavesOffTheWindowsThread)
{
    peer.core().addFixture(kSerial, kShort);
    auto d = std::make_unique<JoinDialog>(nullptr, &record);
    ASSERT_TRUE(d->join());
    ASSERT_TRUE(peer.core().onNetwork());
    const auto leaves = peer.core().frameIds().count(kLeaveFrame);
    EXPECT_LE(fwtest::silentCloseGapMs(peer, [&] { d.reset(); }), 250) << "the window's thread stood still";
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
    EXPECT_EQ(peer.core().frameIds().count(kLeaveFrame), leaves + 1);
    EXPECT_FALSE(peer.core().onNetwork());
}

// The dialog's join is marked as its own move: a join another thread begins the moment the
// adapter's join is through, before the dialog marks it, is not taken as the dialog's, and the
// close leaves that network alone. The other join is held past its moves at its log lines.
TEST_F(Calibrate10vJoin, AJoinBegunJustAfterTheDialogsIsNotMarkedAsItsOwn)
{
    peer.core().addFixture(kSerial, kShort);
    const QString other = QStringLiteral("C02");
    addNetwork(other, 0x0200);
    fwtest::ThreadGate otherHeld;
    std::unique_ptr<QThread> otherRun;
    std::atomic<Qt::HANDLE> otherThread {nullptr};
    std::atomic<int> otherJoined {-1};
    bool joinedHere = false;
    auto d = std::make_unique<JoinDialog>(nullptr, &record);
    {
        const LogLines lines(800, [&](const QString& line) {
            const Qt::HANDLE here = QThread::currentThreadId();
            const KXWorker* worker = KXWorker::current();
            if (here == otherThread.load()) {
                // Past its join's move and its leave of the dialog's network, before any exchange.
                if (line.contains(QLatin1String("ezspLeaveNetwork")))
                    otherHeld.hold();
                return;
            }
            // The dialog's join runs on its worker.
            if (!worker || worker->objectName() != QLatin1String("0-10 V join"))
                return;
            if (!otherRun && line.contains(QLatin1String("---------- joinNetwork ----------"))) {
                // The dialog's join holds the adapter's moves: the other begins once it is through.
                otherRun.reset(QThread::create([&] {
                    otherThread = QThread::currentThreadId();
                    otherJoined = gg->joinNetwork(RVNetwork::panidFromNwid(other), RVNetwork::chmaskFromNwid(other),
                                                  false, false, false, 0, false)
                                  == KXResult::Success;
                }));
                otherRun->start();
            } else if (line.contains(QLatin1String("---------- Finished joining ----------"))) {
                joinedHere = true;
            } else if (joinedHere && line.contains(QLatin1String("ezspGetNodeId"))) {
                joinedHere = false;
                for (QDeadlineTimer t(10000); !otherHeld.reached() && !t.hasExpired();)
                    QThread::yieldCurrentThread();
            }
        });
        d->join();
        ASSERT_TRUE(otherRun);
        EXPECT_TRUE(otherHeld.reached());
        otherHeld.open();
        ASSERT_TRUE(otherRun->wait(30000));
    }
    ASSERT_EQ(otherJoined.load(), 1);
    EXPECT_FALSE(otherHeld.timedOut());
    ASSERT_TRUE(peer.core().onNetwork());
    const auto leaves = peer.core().frameIds().count(kLeaveFrame);
    d.reset();
    ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    EXPECT_EQ(peer.core().frameIds().count(kLeaveFrame), leaves) << "the close took the other thread's join";
    EXPECT_TRUE(peer.core().onNetwork());
}

// The worker handed off in its restore, then its fixture's record deleted as Replace Fixture
// deletes it, then the unit answers: the run never reaches the record. What it learned of the
// fixture (that it answers) goes to the record found by serial number when it is still there,
// the map told once if that changed the record; with the record gone it is a logged drop.
TEST_F(Calibrate10vJoin, AHandedOffRestoreOutlivesItsRecord)
{
    fwpeer::FixtureUnit& unit = peer.core().addFixture(kSerial, kShort);
    fwtest::Calibrate10vRig::fitOut(unit);
    const struct
    {
        const char* name;
        bool deleted;
        qint32 recordState;  // the record's, set while the run is out
        int told;
    } cases[] = {
        {"record deleted", true, 3, 0},
        {"record kept, last seen not answering", false, 3, 1},
        {"record kept, already answering", false, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fwtest::LogFile log(100);
        RVModel model;
        PMU_Remote* p = addToMap(model);
        ASSERT_NE(p, nullptr);
        int told = 0;
        QObject::connect(&model, &RVModel::signalMapChanged, [&told] { ++told; });
        fwtest::ThreadGate restoring;
        {
            auto d = std::make_unique<JoinDialog>(&model, p);
            ASSERT_NO_FATAL_FAILURE(runToTheMinimumPower(*d));
            p->m_lastCommandState = c.recordState;
            holdTheRestore(unit, restoring);
            d.reset();
        }
        ASSERT_TRUE(fwtest::pumpUntil([&] { return restoring.reached(); }, 30000));
        ASSERT_EQ(KXWorker::handedOffAlive(), 1);
        EXPECT_EQ(p->m_gateway, nullptr) << "the record kept the adapter past its dialog";
        const QUuid uuid = p->m_uuid;
        if (c.deleted) {
            ASSERT_TRUE(model.deletePMU(uuid));
        }
        restoring.open();
        KXWorker::finishHandedOff();
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        unit.setRequestHook({});
        for (const auto& [reg, value] : fwtest::Calibrate10vRig::firstRegisters())
            EXPECT_EQ(unit.registerValue(reg), value) << std::hex << reg;
        EXPECT_FALSE(peer.core().onNetwork());
        EXPECT_EQ(log.contents().contains("The map has no record of fixture 0C000042 any more; the run's last answer "
                                          "dropped"),
                  c.deleted);
        if (!c.deleted) {
            EXPECT_EQ(p->m_lastCommandState, 2);
        }
        EXPECT_EQ(told, c.told);
        EXPECT_FALSE(restoring.timedOut());
    }
}

// The dialog closed mid-run with the adapter silent: the restore and the leave wait on the
// adapter off the window's thread, at the close and inside the map close after it.
TEST_F(Calibrate10vJoin, ASilentAdapterNeverStandsTheWindowStill)
{
    fwpeer::FixtureUnit& unit = peer.core().addFixture(kSerial, kShort);
    fwtest::Calibrate10vRig::fitOut(unit);
    RVModel model;
    PMU_Remote* p = addToMap(model);
    ASSERT_NE(p, nullptr);
    auto d = std::make_unique<JoinDialog>(&model, p);
    ASSERT_NO_FATAL_FAILURE(runToTheMinimumPower(*d));
    peer.setPaused(true);
    fwtest::GapMeter gaps;
    d.reset();
    // What File > New does: what outlived the dialog ends, then the map goes.
    KXWorker::finishHandedOff();
    model.purge();
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
    peer.setPaused(false);
}

// A network not on the air, coordination refused.
TEST_F(Calibrate10vJoin, FailedJoinIsRed)
{
    record.m_networkId = QStringLiteral("B03");
    prompts.answers = {QMessageBox::No};
    JoinDialog d(nullptr, &record);
    EXPECT_FALSE(d.join());
    EXPECT_EQ(d.lines(Qt::red), QStringList {"Failed to join network B03"});
    EXPECT_EQ(prompts.titles(), QStringList {"Allow Wireless Coordination"});
}

// The Begin's join with the adapter silent waits on its worker: the log says it joins and the
// window answers (its 50 ms timer never more than 250 ms late). Escape, Cancel and the close
// end the wait at once and the dialog goes; Stop ends it with the buttons as for a run not
// running. The join let go ends at its stop flag within the workers' bound.
TEST_F(Calibrate10vJoin, TheBeginsJoinOnASilentAdapterKeepsTheWindowAnswering)
{
    peer.core().addFixture(kSerial, kShort);
    enum class Way { Escape, Cancel, Close, Stop };
    const struct
    {
        const char* name;
        Way way;
    } rows[] = {{"Escape", Way::Escape}, {"Cancel", Way::Cancel}, {"close", Way::Close}, {"Stop", Way::Stop}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
        auto d = std::make_unique<JoinDialog>(nullptr, &record);
        fwtest::DialogDriver drive(d.get());
        d->show();
        peer.setPaused(true);
        const qsizetype heard = peer.received().size();
        fwtest::GapMeter gaps;
        ASSERT_TRUE(drive.click(QStringLiteral("begin_pushButton")));
        fwtest::moveClock(clock, 100);
        // The join's first request is out to the silent adapter, and stays unanswered.
        ASSERT_TRUE(fwtest::pumpUntil([&] { return peer.received().size() > heard; }, 10000));
        fwtest::pumpUntil([] { return false; }, 300);
        EXPECT_TRUE(d->isJoining());
        EXPECT_EQ(d->lines(Qt::black).value(1), QStringLiteral("Joining network..."));
        switch (row.way) {
        case Way::Escape: QTest::keyClick(d.get(), Qt::Key_Escape); break;
        case Way::Cancel: ASSERT_TRUE(drive.click(QStringLiteral("cancel2_pushButton"))); break;
        case Way::Close: d->close(); break;
        case Way::Stop: ASSERT_TRUE(drive.click(QStringLiteral("stop_pushButton"))); break;
        }
        EXPECT_FALSE(d->isJoining());
        if (row.way == Way::Stop) {
            EXPECT_TRUE(d->isVisible());
            EXPECT_FALSE(d->isRunning());
            EXPECT_EQ(drive.text(QStringLiteral("stop_pushButton")), QStringLiteral("Try Again"));
        } else {
            EXPECT_FALSE(d->isVisible()) << "the close waited for the join";
        }
        EXPECT_EQ(d->worker(), nullptr);
        d.reset();
        {
            fwpeer::ResumeAfterRequest answerAgain(peer);
            EXPECT_TRUE(KXWorker::finishHandedOff());
            answerAgain.stop();
        }
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        peer.setPaused(false);
        fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 10000);
        leaveOffTheWindowsThread();
        gg->deleteGateway();
    }
}

// Begin on a network off the air, coordination refused: the log says the join failed, no run
// starts, and the buttons read as for a run not running.
TEST_F(Calibrate10vJoin, TheBeginsFailedJoinLeavesTheButtonsForARunNotRunning)
{
    record.m_networkId = QStringLiteral("B03");
    prompts.answers = {QMessageBox::No};
    JoinDialog d(nullptr, &record);
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(drive.click(QStringLiteral("begin_pushButton")));
    fwtest::moveClock(clock, 100);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !d.lines(Qt::red).isEmpty(); }, 120000));
    EXPECT_EQ(d.lines(Qt::red), QStringList {"Failed to join network B03"});
    EXPECT_EQ(d.worker(), nullptr);
    EXPECT_FALSE(d.isRunning());
    EXPECT_EQ(drive.text(QStringLiteral("stop_pushButton")), QStringLiteral("Try Again"));
}
