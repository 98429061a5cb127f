#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "bodyworker.h"
#include "discoveryagent.h"
#include "ezspcoprocessor.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "rvnetwork.h"
#include "serialthread_ember.h"
#include "usbports.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;

namespace {

constexpr const char* s_waitLine = "the search waits for its leave";

// Waits at most ms (real time) for done, the calling thread's events not running.
bool waitWithoutEvents(const std::function<bool()>& done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        QThread::yieldCurrentThread();
    }
    return true;
}

quint64 panidA05()
{
    return RVNetwork::panidFromNwid(QStringLiteral("A05"));
}

// The shared adapter's end: the adapter over a simulated coprocessor, joined to A05; each port
// a search opens is noted with what the peer and the adapter before stood at then.
class AdapterEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gwClock.setFastPause(true);
        gwClock.paceAtOnce();
        gg->setClock(&clock);
        clock.setFastPause(true);
        DiscoveryAgent::setPortLister([this] { return fwtest::adapterListing(peer); });
        DiscoveryAgent::setUsbGatewaySetup([this](Gateway_USB_Ember* g) {
            // The port is open now: the adapter before must have left and closed it.
            ++opened;
            onNetworkAtOpen = peer.core().onNetwork();
            oldClosedAtOpen = oldClosed.load();
            g->setClock(&gwClock);
            g->serialThread()->setClock(&gwClock);
        });
        faultHandler = EmberGateway::setWindowThreadFaultHandler([this](const QString&) { ++windowFaults; });
        peer.core().addNetwork({panidA05(), 0x0105, 22, -50});
    }
    void TearDown() override
    {
        peer.setPaused(false);
        if (HasFailure())
            for (const QString& line : log.lines())
                std::printf("log| %s\n", qPrintable(line));
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
        gg->deleteGateway();
        EXPECT_TRUE(fwtest::pumpUntil([] { return Gateway_USB_Ember::leavingCount() == 0; }, 20000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EmberGateway::setWindowThreadFaultHandler(faultHandler);
        DiscoveryAgent::setPortLister({});
        DiscoveryAgent::setUsbGatewaySetup({});
        gg->setClock(nullptr);
    }
    // The shared adapter found and joined to A05, off the window's thread; its link's end noted.
    void joined()
    {
        ASSERT_TRUE(fwtest::offWindow([this] {
            ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
            ASSERT_EQ(gg->joinNetwork(panidA05(), RVNetwork::chmaskFromNwid(QStringLiteral("A05")), false, false,
                                      false, 0, false),
                      KXResult::Success);
        }));
        ASSERT_TRUE(peer.core().onNetwork());
        auto* usb = qobject_cast<Gateway_USB_Ember*>(gg->holdGateway().get());
        ASSERT_NE(usb, nullptr);
        QObject::connect(usb->serialThread(), &QThread::finished, [this] { oldClosed = true; });
        opened = 0;
    }
    int leaves() const { return int(peer.core().frameIds().count(0x20)); }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    fwtest::OffsetClock gwClock;
    RadioCoprocessorPty peer;
    GlobalGateway* gg = GlobalGateway::Instance();
    std::function<void(const QString&)> faultHandler;
    std::atomic<int> windowFaults {0};
    std::atomic<int> opened {0};
    std::atomic<bool> onNetworkAtOpen {true};
    std::atomic<bool> oldClosedAtOpen {false};
    std::atomic<bool> oldClosed {false};
};

// Help › Switch to Tabletop Demo releases the adapter while a worker holds it, and the worker
// lets go last: its leave goes out from that worker, and a search begun meanwhile, the
// shared one's or the demonstration's own, opens the port only once that leave has ended.
TEST_F(AdapterEnd, TheLastHolderAWorkerLeavesThereAndEverySearchWaitsForIt)
{
    const struct
    {
        const char* name;
        std::function<bool()> search;
    } searches[] = {
        {"the shared adapter's", [this] { return gg->getGateway(nullptr, false) != nullptr; }},
        {"the demonstration's",
         [] {
             DiscoveryAgent agent;
             agent.discoverGateway_usbs(false);
             return !agent.m_gateways.isEmpty();
         }},
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(s.name);
        oldClosed = false;
        joined();
        if (HasFatalFailure())
            return;
        const int leavesBefore = leaves();
        std::atomic<bool> holding {false};
        std::atomic<bool> letGo {false};
        fwtest::BodyWorker holder([&] {
            std::shared_ptr<EmberGateway> held = gg->holdGateway();
            holding = true;
            while (!letGo && !KXWorker::currentCancelled())
                QThread::yieldCurrentThread();
            held.reset();
        });
        holder.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return holding.load(); }));
        gg->deleteGateway();
        EXPECT_EQ(gg->holdGateway(), nullptr);
        EXPECT_EQ(leaves(), leavesBefore) << "the window waited for the leave while a worker held the adapter";

        // The adapter takes the leave and says nothing until the search waits.
        gwClock.standStill();
        peer.setPaused(true);
        const qsizetype sentBefore = peer.received().size();
        letGo = true;
        // Let go: its leave is out (the adapter holds it unanswered) before the search begins.
        ASSERT_TRUE(waitWithoutEvents([&] { return peer.received().size() > sentBefore; }, 10000));
        std::atomic<bool> found {false};
        fwtest::BodyWorker search([&] { found = s.search(); });
        const int waitsBefore = int(log.matching(QString::fromLatin1(s_waitLine)).size());
        search.start();
        // The window's events held meanwhile: what its thread would do with the adapter waits.
        EXPECT_TRUE(waitWithoutEvents(
            [&] { return int(log.matching(QString::fromLatin1(s_waitLine)).size()) > waitsBefore; }, 10000))
            << "the search did not wait for the leave";
        EXPECT_EQ(opened, 0);
        peer.setPaused(false);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return search.isFinished() && holder.isFinished(); }, 20000));
        EXPECT_TRUE(found);
        EXPECT_EQ(leaves(), leavesBefore + 1);
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(onNetworkAtOpen) << "the port was opened before the leave went";
        EXPECT_TRUE(oldClosedAtOpen) << "the port was opened beside the adapter let go";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(windowFaults, 0) << "the adapter's end conversed on the window's thread";
        gg->deleteGateway();
    }
}

// The window letting go last: deleteGateway returns at once, the leave out on a worker and
// counted until the port is closed, so that a search begun meanwhile opens the port only after
// it; then runs once the port is closed. Let go by a holder's hand-off on the window's thread,
// the leave runs on a worker handed off, and a search waits for it the same way.
TEST_F(AdapterEnd, TheWindowLettingGoLastLeavesOnAWorkerAndTheSearchWaits)
{
    joined();
    if (HasFatalFailure())
        return;
    int leavesBefore = leaves();
    gwClock.standStill();
    peer.setPaused(true);
    // Without an end of its own the leave would hold the test: the adapter answers again later.
    QTimer unpause;
    unpause.setSingleShot(true);
    QObject::connect(&unpause, &QTimer::timeout, [this] { peer.setPaused(false); });
    unpause.start(10000);
    const qsizetype sentBefore = peer.received().size();
    QObject context;
    bool ended = false;
    bool closedAtEnd = false;
    gg->deleteGateway(&context, [&] {
        ended = true;
        closedAtEnd = oldClosed;
    });
    EXPECT_FALSE(ended) << "deleteGateway waited for the leave";
    EXPECT_EQ(gg->holdGateway(), nullptr);
    EXPECT_EQ(Gateway_USB_Ember::leavingCount(), 1) << "the leave is not counted";
    ASSERT_TRUE(waitWithoutEvents([&] { return peer.received().size() > sentBefore; }, 10000)) << "no leave went out";
    std::atomic<bool> found {false};
    fwtest::BodyWorker search([&] { found = gg->getGateway(nullptr, false) != nullptr; });
    int waitsBefore = int(log.matching(QString::fromLatin1(s_waitLine)).size());
    search.start();
    EXPECT_TRUE(waitWithoutEvents(
        [&] { return int(log.matching(QString::fromLatin1(s_waitLine)).size()) > waitsBefore; }, 10000))
        << "the search did not wait for the leave";
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(ended);
    peer.setPaused(false);
    unpause.stop();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return ended && search.isFinished(); }, 20000));
    EXPECT_TRUE(closedAtEnd) << "then ran with the port open";
    EXPECT_TRUE(found);
    EXPECT_EQ(leaves(), leavesBefore + 1);
    EXPECT_FALSE(onNetworkAtOpen) << "the port was opened before the leave went";
    EXPECT_TRUE(oldClosedAtOpen) << "the port was opened beside the adapter let go";
    EXPECT_EQ(Gateway_USB_Ember::leavingCount(), 0);
    EXPECT_EQ(windowFaults, 0);
    gg->deleteGateway();

    // A run's keep, let go on the window's thread after the release, ends the adapter there.
    oldClosed = false;
    joined();
    if (HasFatalFailure())
        return;
    leavesBefore = leaves();
    std::shared_ptr<EmberGateway> kept = gg->holdGateway();
    gg->deleteGateway();
    peer.setPaused(true);
    kept.reset();
    found = false;
    fwtest::BodyWorker again([&] { found = gg->getGateway(nullptr, false) != nullptr; });
    waitsBefore = int(log.matching(QString::fromLatin1(s_waitLine)).size());
    again.start();
    EXPECT_TRUE(waitWithoutEvents(
        [&] { return int(log.matching(QString::fromLatin1(s_waitLine)).size()) > waitsBefore; }, 10000));
    EXPECT_EQ(opened, 0);
    peer.setPaused(false);
    EXPECT_TRUE(fwtest::pumpUntil([&] { return again.isFinished(); }, 20000));
    EXPECT_TRUE(found);
    EXPECT_EQ(leaves(), leavesBefore + 1);
    EXPECT_FALSE(onNetworkAtOpen);
    EXPECT_TRUE(oldClosedAtOpen);
    EXPECT_EQ(windowFaults, 0);
}

// A modal dialog run with exec() while deleteGateway's leave is out, its answer held: the leave's
// end (then) comes within a second of its worker's end while the dialog is still up, and the
// dialog closes when it is seen, not at its own limit.
TEST_F(AdapterEnd, AModalDialogOverTheLeaveNeitherHoldsItsEndNorIsHeldByIt)
{
    joined();
    if (HasFatalFailure())
        return;
    auto* usb = qobject_cast<Gateway_USB_Ember*>(gg->holdGateway().get());
    ASSERT_NE(usb, nullptr);
    QElapsedTimer real;
    real.start();
    std::atomic<qint64> closedAt {-1};
    QObject::connect(usb->serialThread(), &QThread::finished, usb->serialThread(),
                     [&] { closedAt = real.elapsed(); }, Qt::DirectConnection);
    gwClock.standStill();
    peer.setPaused(true);
    const qsizetype sentBefore = peer.received().size();
    bool opened = false;
    bool ended = false;
    qint64 endedAt = -1;
    bool endedWhileUp = false;
    bool closedByItself = false;
    QTimer opener;
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (opened || peer.received().size() <= sentBefore)
            return;
        // The leave is out, its answer held: the dialog goes up, and the adapter answers.
        opened = true;
        QDialog box;
        QDeadlineTimer limit(10000);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            peer.setPaused(false);
            endedWhileUp = endedWhileUp || ended;
            if (endedWhileUp || limit.hasExpired())
                box.accept();
        });
        check.start(5);
        box.exec();
        closedByItself = !endedWhileUp;
    });
    opener.start(0);
    QObject context;
    gg->deleteGateway(&context, [&] {
        ended = true;
        endedAt = real.elapsed();
    });
    EXPECT_TRUE(fwtest::pumpUntil([&] { return opened && ended; }, 20000));
    opener.stop();
    EXPECT_TRUE(endedWhileUp) << "the leave's end waited for the dialog";
    EXPECT_FALSE(closedByItself);
    ASSERT_GE(closedAt.load(), 0);
    EXPECT_LE(endedAt - closedAt, 1000) << "the leave's end came late";
    EXPECT_FALSE(peer.core().onNetwork());
    EXPECT_EQ(windowFaults, 0);
}

}  // namespace
