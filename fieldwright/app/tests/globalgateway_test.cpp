#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "adapterseams.h"
#include "appservices.h"
#include "appversion.h"
#include "bifurcationdialog.h"
#include "bodyworker.h"
#include "demowindow.h"
#include "discoveryagent.h"
#include "emberdialog.h"
#include "gapmeter.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxapplication.h"
#include "kxservices.h"
#include "kxworker.h"
#include "linehold.h"
#include "networklocker.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "serialthread_ember.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

quint64 panidOf(const char* nwid)
{
    return RVNetwork::panidFromNwid(QString::fromLatin1(nwid));
}

quint64 chmaskOf(const char* nwid)
{
    return RVNetwork::chmaskFromNwid(QString::fromLatin1(nwid));
}

// Answers the bifurcated-network dialog with a row (or none) and keeps its rows.
class AdapterPrompts : public ScriptedPrompts
{
public:
    int runBifurcation(BifurcationDialog* dialog) override
    {
        ++bifurcationShown;
        rows.clear();
        for (int i = 0; i < dialog->ui->listWidget->count(); ++i)
            rows << dialog->ui->listWidget->item(i)->text();
        if (!hold(dialog, QStringLiteral("Bifurcation")) || pickRow < 0)
            return QDialog::Rejected;
        dialog->ui->listWidget->setCurrentRow(pickRow);
        return QDialog::Accepted;
    }
    int bifurcationShown = 0;
    int pickRow = -1;
    QStringList rows;
};

// The shared adapter over simulated coprocessors on pseudo-terminals; the
// port listing shows the open ones, the waits run on a clock that steps on.
class SharedAdapter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.setFastPause(true);
        clock.setStepPerPause(50);
        gwClock.setFastPause(true);
        // The adapters' pace (the joins' settling pauses) at once, their answers in real time.
        gwClock.paceAtOnce();
        gg->setClock(&clock);
        // Each open peer is listed as a wireless adapter (USB ids of the discovery table),
        // the other devices with their own ids.
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            for (const auto& p : peers)
                if (p->isOpen() && QFile::exists(p->slavePath()))
                    ports.append({p->slavePath(), p->slavePath(), QStringLiteral("adapter"), true, 0x1A86, true, 0x7523});
            for (const auto& [path, ids] : otherDevices)
                ports.append({path, path, QStringLiteral("other"), true, ids.first, true, ids.second});
            return ports;
        });
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        gg->deleteGateway();
        // A leave still due goes on a worker: it ends before the peers and the clocks go.
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        gg->setClock(nullptr);
    }
    RadioCoprocessorPty& addPeer()
    {
        peers.push_back(std::make_unique<RadioCoprocessorPty>());
        return *peers.back();
    }
    // body on a worker while the window's events run (its questions among them): the window's
    // thread never converses with the shared adapter.
    template <typename F>
    static auto onWorker(F body)
    {
        decltype(body()) result {};
        fwtest::BodyWorker run([&] { result = body(); });
        run.start();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return run.isFinished(); }, 120000));
        run.stop();
        return result;
    }
    KXResult join(const char* nwid, bool askBeforeCoordinating, bool mayCoordinate, bool resolveBifurcation,
                  bool coordinatorOnly = false)
    {
        return onWorker([=, this] {
            return gg->joinNetwork(panidOf(nwid), chmaskOf(nwid), askBeforeCoordinating, mayCoordinate,
                                   resolveBifurcation, 0, coordinatorOnly);
        });
    }
    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    std::vector<std::unique_ptr<RadioCoprocessorPty>> peers;
    // Listed before the adapters, as (path, (vendor id, product id)).
    QList<QPair<QString, QPair<unsigned, unsigned>>> otherDevices;
    AdapterPrompts prompts;
    GlobalGateway* gg = GlobalGateway::Instance();
};

TEST_F(SharedAdapter, BAddressRouterJoinsAreRetriedSixTimesAndCoordinationWaitsForYes)
{
    RadioCoprocessorPty& peer = addPeer();
    peer.core().setNodeId(0xB012);
    peer.core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);

    // Coordinating only, but not allowed to: the adapter is not touched.
    const int framesBefore = int(peer.core().frameIds().size());
    EXPECT_EQ(join("A05", true, false, true, true), KXResult::Failure);
    EXPECT_EQ(int(peer.core().frameIds().size()), framesBefore);
    EXPECT_TRUE(prompts.asked.isEmpty());

    const QString xp = QStringLiteral("%1").arg(panidOf("A05"), 16, 16, QLatin1Char('0'));
    prompts.answers = {QMessageBox::No};
    EXPECT_EQ(join("A05", true, true, true), KXResult::Failure);
    for (int attempt = 1; attempt <= 6; ++attempt)
        EXPECT_EQ(log.matching(QStringLiteral(" as router: %1").arg(attempt)).size(), 1) << attempt;
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Joined with Bnnn short address: b012")).size(), 6);
    EXPECT_EQ(log.matching(QStringLiteral("as coordinator")).size(), 0);
    EXPECT_EQ(log.matching(QStringLiteral("User opted NOT to join as a coordinator")).size(), 1);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Allow Wireless Coordination"));
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Unable to talk to the fixtures in network A05.\n\nWould you like to enable wireless "
                             "coordination of this network?"));
    EXPECT_EQ(prompts.asked[0].defaultButton, QMessageBox::Yes);
    EXPECT_NE(peer.core().lastJoinNodeType(), -1);  // never formed

    prompts.answers = {QMessageBox::Yes};
    const int mark = int(log.lines().size());
    EXPECT_EQ(join("A05", true, true, true), KXResult::Success);
    const QStringList lines = log.lines().mid(mark);
    const int lastRouter = int(lines.lastIndexOf(QRegularExpression(QStringLiteral(".* as router: 6$"))));
    const int coordinator = int(lines.indexOf(QRegularExpression(
        QStringLiteral(".*Joining network %1: %2 as coordinator$")
            .arg(xp, QStringLiteral("%1").arg(chmaskOf("A05"), 4, 16, QLatin1Char('0'))))));
    ASSERT_GE(lastRouter, 0);
    EXPECT_GT(coordinator, lastRouter);
    EXPECT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(peer.core().lastJoinNodeType(), -1);  // formed as coordinator
}

// Polls probe only the ports whose USB ids are in the discovery table: another
// USB serial device never gets reset frames.
TEST_F(SharedAdapter, PollProbesOnlyPortsWithAnAdaptersUsbIds)
{
    RadioCoprocessorPty other;  // a device of someone else's, on a made-up pair of ids
    ASSERT_TRUE(other.isOpen());
    otherDevices = {{other.slavePath(), {0x0403, 0x6001}}, {other.slavePath(), {0x1A86, 0x7524}}};
    EXPECT_EQ(gg->getGateway(nullptr, false), nullptr);
    RadioCoprocessorPty& adapter = addPeer();
    adapter.core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    // The poll keeps running while the adapter is away: several passes.
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
        gg->deleteGateway();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GE(adapter.resets(), 3);
    EXPECT_TRUE(other.received().isEmpty()) << other.received().toHex().toStdString();
    EXPECT_EQ(other.resets(), 0);
}

TEST_F(SharedAdapter, SegmentRowsShowNetworkNamesAndMalformedEntriesAreLogged)
{
    BifurcationDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bifurcated Network"));
    dialog.setNetworkList({QStringLiteral("00000000decafbad,1a2b"), QStringLiteral("0050c2bdaf000203,00ff"),
                           QStringLiteral("0050c2bdaf008203,00ff"), QStringLiteral("0050c2bdaf001903,0007"),
                           QStringLiteral("0050c2bdaf000911,0007"), QStringLiteral("0050c2bdaf000203"),
                           QStringLiteral("xyz,0001")});
    QStringList rows;
    for (int i = 0; i < dialog.ui->listWidget->count(); ++i)
        rows << dialog.ui->listWidget->item(i)->text();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Factory Default Network [1a2b]"), QStringLiteral("C03 [00ff]"),
                                 QStringLiteral("C03 [00ff]"), QStringLiteral("Z03 [0007]"),
                                 QStringLiteral("J17 [0007]")}));
    const QString j17 = QString::number(0x0050c2bdaf000911ull);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bug: Illegal panid_group from panid: ") + j17).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bug: Illegal panid_freq from panid: ") + j17).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("Bug: Illegal panid_")).size(), 2);  // Z03 is legal
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bug: Failed to convert str to short panid: ''")).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bug: Failed to convert str to panid: 'xyz'")).size(), 1);

    EXPECT_EQ(dialog.getNetworkStr(), QString());  // no row current
    dialog.ui->listWidget->setCurrentRow(4);
    EXPECT_EQ(dialog.getNetworkStr(), QStringLiteral("0050c2bdaf000911,0007"));
}

TEST_F(SharedAdapter, BifurcatedNetworkIsJoinedOnTheChosenSegment)
{
    RadioCoprocessorPty& peer = addPeer();
    peer.core().setNodeId(0x1234);
    peer.core().addNetwork({panidOf("B03"), 0x0203, 24, -50});
    peer.core().addNetwork({panidOf("B03"), 0x0777, 24, -55});
    EmberGateway* gw = gg->getGateway(nullptr, false);
    ASSERT_NE(gw, nullptr);

    // A worker's join reports the split and asks nothing.
    EXPECT_EQ(join("B03", false, false, false), KXResult::BifurcatedNetwork);
    EXPECT_EQ(prompts.bifurcationShown, 0);

    prompts.pickRow = -1;  // Cancel
    EXPECT_EQ(join("B03", true, true, true), KXResult::BifurcatedNetwork);
    EXPECT_EQ(prompts.bifurcationShown, 1);
    EXPECT_EQ(prompts.rows, (QStringList{QStringLiteral("B03 [0203]"), QStringLiteral("B03 [0777]")}));

    prompts.pickRow = 1;
    EXPECT_EQ(join("B03", true, true, true), KXResult::Success);
    EXPECT_EQ(log.matching(QStringLiteral("as router with shortpanid 0777: 1")).size(), 1);
    EXPECT_TRUE(peer.core().onNetwork());
    EXPECT_EQ(log.matching(QStringLiteral("as coordinator")).size(), 0);

    // The join's own segments, for its thread alone.
    const QStringList both {QStringLiteral("0050c2bdaf000103,0203"), QStringLiteral("0050c2bdaf000103,0777")};
    EXPECT_EQ(onWorker([&] {
                  gw->joinNetwork(1, panidOf("B03"), chmaskOf("B03"), 0);
                  return EmberGateway::lastSplitOfThisThread();
              }),
              both);
    EXPECT_TRUE(EmberGateway::lastSplitOfThisThread().isEmpty()) << "another thread's join";

    // One segment: nothing to choose, no dialog.
    QString choice = QStringLiteral("old");
    EXPECT_FALSE(GlobalGateway::askForBifurcatedJoin(QStringList {QStringLiteral("0050c2bdaf000103,0203")}, nullptr,
                                                     choice));
    EXPECT_TRUE(choice.isEmpty());
    EXPECT_EQ(prompts.bifurcationShown, 2);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bug: Gateway reports bifurcation, but the networkList has a count of 1"))
                  .size(),
              1);

    // Six failed segment joins: a PAN id that is not on the air.
    EXPECT_EQ(onWorker([&] { return GlobalGateway::tryBifurcatedJoin(gw, panidOf("B03"), chmaskOf("B03"), 0x0999, 0); }),
              KXResult::Failure);
    EXPECT_EQ(log.matching(QStringLiteral("as router with shortpanid 0999: 6")).size(), 1);
}

TEST_F(SharedAdapter, UnpluggingReleasesTheAdapterOnceWhileAWorkerHoldsIt)
{
    RadioCoprocessorPty& peer = addPeer();
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    QPointer<EmberGateway> watched(gg->getGateway(nullptr, false));

    std::atomic<bool> holding {false};
    std::atomic<int> workerResult {-1};
    std::thread worker([&] {
        std::shared_ptr<EmberGateway> held = gg->holdGateway();
        holding = true;
        quint16 id = 0;
        while (held->ezspGetNodeId(id) != KXResult::UsbDisconnected)
            QThread::yieldCurrentThread();
        // Its own join sees the disconnection too and releases nothing twice.
        workerResult = GlobalGateway::tryBifurcatedJoin(held.get(), panidOf("A05"), chmaskOf("A05"), 0x0105, 0).code();
    });
    while (!holding)
        QThread::yieldCurrentThread();
    peer.hangUp();
    QElapsedTimer waited;
    waited.start();
    while (gg->holdGateway() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(gg->holdGateway(), nullptr);
    EXPECT_EQ(gg->getGateway(nullptr, false), nullptr);
    worker.join();
    EXPECT_EQ(workerResult, KXResult::UsbDisconnected);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("as router with shortpanid 0105: 1")).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("as router with shortpanid 0105: 2")).size(), 0);  // at once
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_LE(log.matching(QStringLiteral("Gateway was pulled out? Deleting.")).size(), 1);
}

TEST_F(SharedAdapter, WorkerFindsAndJoinsTheAdapterWithoutShowingAnything)
{
    RadioCoprocessorPty& peer = addPeer();
    peer.core().setNodeId(0xB012);
    peer.core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    EmberGateway* found = nullptr;
    int result = -1;
    std::thread worker([&] {
        found = gg->getGateway(nullptr, false);
        if (found)
            result = gg->joinNetwork(panidOf("A05"), chmaskOf("A05"), false, false, false, 0, false).code();
    });
    worker.join();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->thread(), gg->thread());  // released on the GUI thread
    EXPECT_EQ(result, KXResult::Failure);      // six B addresses, no coordination
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Joined with Bnnn short address: b012")).size(), 6);
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(gg->prompt(), nullptr);
    EXPECT_EQ(gg->getGateway(nullptr, false), found);
}

// With the adapter silent, three runs join at once and are stopped: each ends at its stop (the
// adapter's clock stands still, so no time-out ends anything), none sends anything more or
// tries another round, and a fourth run's join then goes out with no time passing.
TEST_F(SharedAdapter, StoppedRunsOnASilentAdapterLetGoAtOnce)
{
    RadioCoprocessorPty& peer = addPeer();
    peer.core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    peer.core().setSilent(true);
    gwClock.standStill();
    const qint64 stoodAt = gwClock.steadyMs();
    const auto join = [this] { gg->joinNetwork(panidOf("A05"), chmaskOf("A05"), false, false, false, 0, false); };
    const auto requests = [&] { return int(peer.core().requests().size()); };
    const int before = requests();
    std::vector<std::unique_ptr<fwtest::BodyWorker>> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(std::make_unique<fwtest::BodyWorker>(join));
        runs.back()->start();
    }
    // All three are in their first round, one of them talking to the silent adapter.
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] { return log.matchingUnquoted(QStringLiteral("as router: 1")).size() == 3 && requests() > before; },
        20000));
    const int sent = requests();
    for (auto& run : runs)
        run->cancel();
    for (auto& run : runs)
        EXPECT_TRUE(run->stop(20000));  // a guard against a hang only: no time-out can end it
    EXPECT_EQ(gwClock.steadyMs(), stoodAt);
    EXPECT_EQ(requests(), sent) << "a stopped run sent more";
    EXPECT_TRUE(log.matchingUnquoted(QStringLiteral("as router: 2")).isEmpty()) << "a stopped run tried another round";

    // Nothing of theirs stands in front of the next run.
    fwtest::BodyWorker fourth(join);
    fourth.start();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return requests() > sent; }, 20000));
    EXPECT_EQ(gwClock.steadyMs(), stoodAt);
    fourth.cancel();
    EXPECT_TRUE(fourth.stop(20000));
}

// A router round stopped in the pause after its permit request sends nothing more: no route
// request, and no read of a node id for the stopped join.
TEST_F(SharedAdapter, ARoundStoppedAfterItsPermitRequestReadsNoNodeId)
{
    RadioCoprocessorPty& peer = addPeer();
    peer.core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    const int mark = int(peer.core().frameIds().size());
    const auto permitted = [&] { return peer.core().frameIds().mid(mark).contains(0x22); };
    // Time stands still from the permit request on: the round stands in its pause.
    std::atomic<bool> stood {false};
    gwClock.setStepGate([&] {
        if (!stood && permitted() && !stood.exchange(true))
            gwClock.standStill();
        return false;
    });
    fwtest::BodyWorker run([this] { gg->joinNetwork(panidOf("A05"), chmaskOf("A05"), false, false, false, 0, false); });
    run.start();
    ASSERT_TRUE(fwtest::pumpUntil(permitted, 20000));
    run.cancel();
    ASSERT_TRUE(run.stop(20000));
    gwClock.setStepGate({});
    // A read of the test's own: whatever the run sent is in before its reply.
    EXPECT_EQ(onWorker([this] {
                  quint16 id = 0;
                  return gg->holdGateway()->ezspGetNodeId(id);
              }),
              KXResult::Success);
    const QList<quint16> sent = peer.core().frameIds().mid(mark);
    EXPECT_EQ(sent.mid(sent.indexOf(0x22)), (QList<quint16>{0x22, 0x27})) << "a stopped round sent more";
    EXPECT_TRUE(log.matchingUnquoted(QStringLiteral("as router: 2")).isEmpty());
}

// The coordinator road's waits end at the stop: a coordinator join stopped 100 ms in ends within
// the workers' grace, with nothing sent.
TEST_F(SharedAdapter, ACoordinatorJoinStoppedEarlyEndsWithinTheGrace)
{
    RadioCoprocessorPty& peer = addPeer();
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    const int sent = int(peer.core().frameIds().size());
    fwtest::OffsetClock road;
    road.setFastPause(true);
    road.standStill();
    road.setStepPerPause(10);
    gg->setClock(&road);
    const auto restore = qScopeGuard([this] { gg->setClock(&clock); });
    std::atomic<bool> stopped {false};
    // The road's time stands at 100 ms until the stop, then runs on.
    road.setStepGate([&] { return road.offset() < 100 || stopped; });
    fwtest::BodyWorker run([this] { gg->joinNetwork(panidOf("A05"), chmaskOf("A05"), false, true, false, 0, true); });
    run.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return road.offset() >= 100; }, 20000));
    const qint64 at = road.offset();
    run.cancel();
    stopped = true;
    ASSERT_TRUE(run.stop(20000));
    EXPECT_LE(road.offset() - at, KXWorker::s_graceMs) << "the road waited on after the stop";
    EXPECT_EQ(int(peer.core().frameIds().size()), sent);
}

// A router round's join and the read of its node id are one move of the adapter's: another
// run's join waits for the read, which so judges this round's own join.
TEST_F(SharedAdapter, AnotherRunsJoinWaitsForTheRoundsNodeIdRead)
{
    RadioCoprocessorPty& peer = addPeer();
    peer.core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    peer.core().addNetwork({panidOf("C02"), 0x0A55, 25, -50});
    fwpeer::EzspCoprocessor& core = peer.core();
    // A B address on C02 alone: a read after the other run's join fails the round.
    core.setHandler(0x27, [&core](const QByteArray&) {
        const QByteArray params = core.lastNetworkParameters();
        const bool onC02 = params.size() >= 10 && quint8(params[8]) == 0x55 && quint8(params[9]) == 0x0A;
        fwpeer::EzspCoprocessor::Answer a;
        a.parameters = onC02 ? QByteArray("\x0C\xB0", 2) : QByteArray("\x34\x12", 2);
        return a;
    });
    std::shared_ptr<EmberGateway> gw;
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    gw = gg->holdGateway();
    fwtest::LineHold beforeRead(QStringLiteral("ezspGetNodeId"));
    KXResult round = KXResult::Failure;
    fwtest::BodyWorker run([&] { round = gg->joinNetwork(panidOf("A05"), chmaskOf("A05"), false, false, false, 0, false); });
    run.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return beforeRead.gate.reached(); }, 60000));
    std::atomic<bool> waiting {false};
    KXResult other = KXResult::Failure;
    fwtest::BodyWorker otherRun([&] {
        const NetworkLocker::WaitReport report([&](const QString&) { waiting = true; });
        other = gw->joinNetwork(1, panidOf("C02"), chmaskOf("C02"), 0);
    });
    otherRun.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return waiting || otherRun.isFinished(); }, 60000));
    EXPECT_TRUE(waiting) << "another run's join went in between the round's join and its read";
    beforeRead.gate.open();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return run.isFinished() && otherRun.isFinished(); }, 60000));
    EXPECT_EQ(round, KXResult::Success);
    EXPECT_EQ(other, KXResult::Success);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Joined with short addr 1234")).size(), 1);
    EXPECT_TRUE(log.matchingUnquoted(QStringLiteral("as router: 2")).isEmpty());
}

// The window's thread never converses with the shared adapter: one begun there is caught (and
// goes on), one on a worker is not.
TEST_F(SharedAdapter, AConversationOnTheWindowsThreadIsCaught)
{
    addPeer();
    EmberGateway* gw = gg->getGateway(nullptr, false);
    ASSERT_NE(gw, nullptr);
    QStringList faults;
    const auto previous = EmberGateway::setWindowThreadFaultHandler([&faults](const QString& adapter) {
        faults << adapter;
    });
    const auto restore = qScopeGuard([&previous] { EmberGateway::setWindowThreadFaultHandler(previous); });
    quint16 id = 0;
    EXPECT_EQ(onWorker([&] { return gw->ezspGetNodeId(id); }), KXResult::Success);
    EXPECT_TRUE(faults.isEmpty());
    EXPECT_EQ(gw->ezspGetNodeId(id), KXResult::Success);
    EXPECT_EQ(faults, QStringList {gw->toString()});
}

TEST_F(SharedAdapter, WaitingPollPromptsUntilPluggedInOrCancelled)
{
    // Nothing plugged in: one scan, no prompt.
    EXPECT_EQ(gg->getGateway(nullptr, false), nullptr);
    EXPECT_EQ(gg->prompt(), nullptr);

    // The user cancels the prompt.
    int scansBefore = int(log.matching(QStringLiteral("pollForEmberGateway")).size());
    QString title;
    const auto cancelling = fwtest::whenAdapterPrompts([&](EmberDialog* prompt) {
        title = prompt->windowTitle();
        EXPECT_EQ(prompt->ui->label->text(),
                  QStringLiteral("Insert a Karvex USB Wireless Adapter into a USB port on this computer."));
        prompt->ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(gg->getGateway(nullptr, true), nullptr);
    EXPECT_EQ(title, QStringLiteral("USB Wireless Adapter"));
    EXPECT_EQ(gg->prompt(), nullptr);
    EXPECT_GE(int(log.matching(QStringLiteral("pollForEmberGateway")).size()), scansBefore + 1);

    // Two adapters plugged in while the prompt shows: the first found is kept.
    const auto plugging = fwtest::whenAdapterPrompts([&](EmberDialog*) {
        addPeer();
        addPeer();
    });
    EmberGateway* gw = gg->getGateway(nullptr, true);
    ASSERT_NE(gw, nullptr);
    EXPECT_EQ(gw->getAddress(), peers.at(0)->slavePath());
    EXPECT_EQ(gg->prompt(), nullptr);
    EXPECT_EQ(peers.at(1)->resets(), 0);
}

TEST_F(SharedAdapter, MainWindowReleasesItForTheDemoAndLeavesTheNetworkWhenItGoes)
{
    KXServicesScope servicesScope {appServices()};
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
    settings.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
    MainWindow::s_appIsInitialized = false;
    RadioCoprocessorPty& peer = addPeer();
    peer.core().addNetwork({panidOf("A05"), 0x0105, 22, -50});

    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    {
        MainWindow window;
        window.form()->actionSwitchToTabletopDemo->trigger();
        EXPECT_EQ(gg->holdGateway(), nullptr);
    }

    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    ASSERT_EQ(join("A05", false, false, false), KXResult::Success);
    EXPECT_TRUE(peer.core().onNetwork());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Joined with short addr 0000")).size(), 1);
    {
        MainWindow window;
        // Silent to the leave: the window's end does not wait for the exchange.
        peer.setPaused(true);
    }
    EXPECT_EQ(KXWorker::handedOffAlive(), 1) << "the window's end waited for the leave";
    EXPECT_TRUE(peer.core().onNetwork());
    peer.setPaused(false);
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    EXPECT_FALSE(peer.core().onNetwork());
    gg->deleteGateway();  // its map item goes while the services that made it are in place
    RVModel::Instance()->purge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Switch to Tabletop Demo with the shared adapter joined and silent, pressed twice: the switch
// waits for the leave at its worker's end, saying so, the window answering meanwhile; the second
// press is the same switch. The leave's bound (on the test clock) ends it; the user ends in the
// demonstration, saved as such, told the way back once.
TEST_F(SharedAdapter, SwitchToTheDemoPressedTwiceDuringASilentLeaveSwitchesOnce)
{
    KXServicesScope servicesScope {appServices()};
    fwtest::CurrentClockScope current {&clock};
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("firstRun"), QLatin1String(kAppVersion));
    settings.setValue(QStringLiteral("editor_name"), QStringLiteral("Tester"));
    settings.setValue(QStringLiteral("checkForUpdates"), false);
    MainWindow::s_appIsInitialized = false;
    RadioCoprocessorPty& peer = addPeer();
    peer.core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    ASSERT_EQ(join("A05", false, false, false), KXResult::Success);
    {
        DemoWindow demo;
        MainWindow main;
        bool toldDemo = false;
        bool toldMain = false;
        const auto change = [&] { KXApplication::changeApplicationModes(&demo, &main, toldDemo, toldMain); };
        QObject::connect(&demo, &DemoWindow::sigChangeApplicationModes, &demo, change);
        QObject::connect(&main, &MainWindow::sigChangeApplicationModes, &main, change);
        main.show();
        // Silent from here: the leave's answer never comes, only its bound ends it.
        gwClock.standStill();
        peer.setPaused(true);
        // Were the switch to wait for the leave in a loop of its own, the adapter answers later.
        QTimer answerAgain;
        answerAgain.setSingleShot(true);
        QObject::connect(&answerAgain, &QTimer::timeout, [&peer] { peer.setPaused(false); });
        answerAgain.start(10000);
        const qsizetype sent = peer.received().size();
        QAction* toDemo = main.form()->actionSwitchToTabletopDemo;
        bool pressedAgain = false;
        QTimer::singleShot(0, &main, [&] {
            toDemo->trigger();
            pressedAgain = true;
        });
        fwtest::GapMeter gaps;
        toDemo->trigger();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return pressedAgain && peer.received().size() > sent; }, 20000));
        EXPECT_TRUE(main.isVisible());
        EXPECT_FALSE(demo.isVisible());
        EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Leaving the wireless network..."));
        EXPECT_EQ(Gateway_USB_Ember::leavingCount(), 1);
        // The leave's bound passes.
        clock.advance(KXWorker::s_finishMs + 100);
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
        EXPECT_TRUE(fwtest::pumpUntil([&] { return demo.isVisible(); }, 20000));
        gaps.stop();
        answerAgain.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        EXPECT_TRUE(demo.isVisible());
        EXPECT_FALSE(main.isVisible());
        EXPECT_EQ(QSettings().value(QStringLiteral("appMode")).toInt(), 1);
        EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Reminder")});
        EXPECT_EQ(Gateway_USB_Ember::leavingCount(), 0);
        EXPECT_TRUE(main.statusBar()->currentMessage().isEmpty());
        peer.setPaused(false);
        demo.hide();
    }
    EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
    RVModel::Instance()->purge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
