#include <gtest/gtest.h>

#include <QThread>

#include <future>
#include <thread>

#include "adapterchatter.h"
#include "bodyworker.h"
#include "gateway_usb_ember.h"
#include "linehold.h"
#include "logcapture.h"
#include "networklocker.h"
#include "networkfoundresult.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "rvnetwork.h"
#include "serialthread_ember.h"
#include "threadgate.h"
#include "workerkit.h"

using fwpeer::EzspCoprocessor;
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

quint16 le16(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

// Holds the thread that named itself held at its first reading of the time (in a transaction:
// just after its request went out) until the gate opens, and counts the pauses of the thread
// that named itself counted.
class ExchangeClock : public fwtest::OffsetClock
{
public:
    QTime timeOfDay() const override
    {
        if (isHeld() && !gate.reached())
            gate.hold();
        return OffsetClock::timeOfDay();
    }
    void pause(int ms) override
    {
        if (isCounted())
            ++countedPauses;
        OffsetClock::pause(ms);
    }
    bool isHeld() const { return std::this_thread::get_id() == held.load(); }
    bool isCounted() const { return std::this_thread::get_id() == counted.load(); }

    std::atomic<std::thread::id> held;
    std::atomic<std::thread::id> counted;
    std::atomic<int> countedPauses {0};
    mutable fwtest::ThreadGate gate;
};

// A USB EZSP gateway on the simulated coprocessor, with networks on the air.
class EmberNetwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock.setFastPause(true);
        gw = std::make_unique<Gateway_USB_Ember>(peer.slavePath(), 115200, false);
        gw->setClock(&clock);
        gw->serialThread()->setClock(&clock);
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const QString& line : log.lines().mid(log.lines().size() - 60))
                std::printf("log| %s\n", qPrintable(line));
    }
    EzspCoprocessor& core() { return peer.core(); }
    // Frames the adapter has taken from the link so far.
    quint64 arrivals()
    {
        QMutexLocker locker(&gw->m_queueLock);
        return gw->m_rxArrivals;
    }
    // Frame ids sent since the last call.
    QList<quint16> newFrameIds()
    {
        const QList<quint16> all = core().frameIds();
        const QList<quint16> fresh = all.mid(m_seen);
        m_seen = int(all.size());
        return fresh;
    }

    fwtest::LogCapture log {1000};
    fwtest::OffsetClock clock;
    RadioCoprocessorPty peer;
    std::unique_ptr<Gateway_USB_Ember> gw;
    int m_seen = 0;
};

TEST_F(EmberNetwork, RouterJoinSendsItsCommandsInOrderAndLeaveUndoesIt)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    ASSERT_EQ(gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0x1234), KXResult::Success);
    // Reset and version handshake, security, hop count, scan, join, permit joining, route request.
    EXPECT_EQ(newFrameIds(),
              (QList<quint16>{0x00, 0x00, 0x53, 0x53, 0x53, 0x68, 0x53, 0x1A, 0x1F, 0x22, 0x41}));
    EXPECT_EQ(peer.resets(), 1);
    EXPECT_EQ(core().configValue(0x10), 10);
    EXPECT_TRUE(core().onNetwork());
    EXPECT_EQ(core().lastJoinNodeType(), 2);
    const QByteArray params = core().lastNetworkParameters();
    ASSERT_EQ(params.size(), 32);
    EXPECT_EQ(le16(params, 8), 0x0105);
    EXPECT_EQ(quint8(params[11]), 22);  // channel
    EXPECT_EQ(quint8(params[12]), 3);   // EMBER_USE_CONFIGURED_NWK_STATE
    EXPECT_TRUE(gw->m_joined);
    EXPECT_TRUE(gw->m_maxHopsSet);
    EXPECT_EQ(gw->m_role, 1);
    EXPECT_EQ(gw->getNetworkID(), QStringLiteral("A05"));
    EXPECT_EQ(gw->m_foundNetworks, QStringList{QStringLiteral("0050c2bdaf000005,0105")});
    EXPECT_EQ(log.matching(QStringLiteral("r: 1 xp: 0050c2bdaf000005 cm: 00400000 h: 10")).size(), 1);

    // Joining again leaves first, then resets and sets up security whatever the network.
    ASSERT_EQ(gw->joinNetworkWithShortPanId(1, panidOf("A05"), chmaskOf("A05"), 0, 0), KXResult::Success);
    const QList<quint16> again = newFrameIds();
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.first(), 0x20);
    EXPECT_EQ(again.count(0x68), 1);
    EXPECT_EQ(core().configValue(0x10), 10);  // hop count 0 configures 10 after the reset

    EXPECT_EQ(gw->leaveNetwork(), KXResult::Success);
    EXPECT_EQ(newFrameIds(), QList<quint16>{0x20});
    EXPECT_FALSE(gw->m_joined);
    EXPECT_EQ(gw->m_securedPanId, ~0ull);
    EXPECT_EQ(log.matching(QStringLiteral("----- LEAVE SUCCESS -----")).size(), 2);
    // Not joined: nothing is sent.
    EXPECT_EQ(gw->leaveNetwork(), KXResult::Success);
    EXPECT_TRUE(newFrameIds().isEmpty());
}

// A leave unless moved since is one move of the adapter's, its check and its leave together: a
// join another thread tries in the instant between waits for the leave, and is never left.
// A stopped run's join sends nothing at all, not even the reset it begins with; its leave is a
// clean-up (what its join changed): that goes out and is answered.
TEST_F(EmberNetwork, AStoppedRunsJoinSendsNothingAndItsLeaveGoesOut)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    const auto stoppedRun = [this](const std::function<KXResult()>& step) {
        KXResult result = KXResult::Timeout;
        fwtest::BodyWorker run([&] { result = step(); });
        run.cancel();
        run.start();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return run.isFinished(); }, 20000));
        return result;
    };
    // The link's own reset at its start is in first.
    ASSERT_TRUE(fwtest::pumpUntil([this] { return gw->serialThread()->isConnected(); }, 5000));
    const int resets = peer.resets();
    EXPECT_EQ(stoppedRun([this] { return gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0x1234); }),
              KXResult::Failure);
    EXPECT_EQ(peer.resets(), resets);
    EXPECT_TRUE(newFrameIds().isEmpty()) << "a stopped run's join sent";
    EXPECT_FALSE(core().onNetwork());

    ASSERT_EQ(gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0x1234), KXResult::Success);
    newFrameIds();
    EXPECT_EQ(stoppedRun([this] { return gw->leaveNetwork(); }), KXResult::Success);
    EXPECT_EQ(newFrameIds(), QList<quint16> {0x20});
    EXPECT_FALSE(core().onNetwork());
    EXPECT_FALSE(gw->m_joined);
}

TEST_F(EmberNetwork, AJoinTriedBetweenTheCheckAndTheLeaveWaitsAndIsKept)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    core().addNetwork({panidOf("C02"), 0x0A55, 25, -50});
    ASSERT_EQ(gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0), KXResult::Success);
    const quint64 mine = gw->networkMoves();
    fwtest::LineHold hold(QStringLiteral("Unmoved since move"));
    std::atomic<int> left {-1};
    std::thread leaver([&] { left = gw->leaveIfUnmovedSince(mine) ? 1 : 0; });
    ASSERT_TRUE(fwtest::pumpUntil([&] { return hold.gate.reached(); }, 20000));
    // The other thread's join goes in only when no move of the adapter's is under way.
    std::atomic<bool> slipped {false};
    std::thread other([&] {
        if (!gw->m_moveLock.try_lock())
            return;
        slipped = gw->joinNetwork(1, panidOf("C02"), chmaskOf("C02"), 0) == KXResult::Success;
        gw->m_moveLock.unlock();
    });
    other.join();
    hold.gate.open();
    leaver.join();
    EXPECT_FALSE(slipped) << "a join went in between the check and the leave";
    EXPECT_EQ(left.load(), 1);
    if (!slipped) {
        ASSERT_EQ(gw->joinNetwork(1, panidOf("C02"), chmaskOf("C02"), 0), KXResult::Success);
    }
    // The leave took the run's own join alone: the other one stands.
    EXPECT_TRUE(core().onNetwork());
    EXPECT_EQ(le16(core().lastNetworkParameters(), 8), 0x0A55);
    EXPECT_FALSE(gw->leaveIfUnmovedSince(mine));
}

// Two threads' exchanges on one adapter take turns: the later request goes out only once the
// earlier one's reply is taken, so neither clears nor discards the other's reply.
TEST_F(EmberNetwork, ExchangesOfTwoThreadsTakeTurnsAndEachGetsItsReply)
{
    ASSERT_TRUE(gw->isRealGateway());
    core().setNodeId(0x4A21);
    ExchangeClock held;
    held.setFastPause(true);
    held.setStepPerPause(100);
    std::atomic<bool> released {false};
    std::atomic<int> first {-1};
    std::atomic<int> second {-1};
    // The held thread's time runs once it goes on, the other's only once the first has failed:
    // a lost reply ends in a time-out soon, and no wait runs out on a slow machine.
    held.setStepGate([&] {
        return (held.isHeld() && released) || (held.isCounted() && first >= 0 && first != KXResult::Success);
    });
    gw->setClock(&held);
    const quint64 before = arrivals();
    const int sentBefore = int(core().frameIds().size());

    quint16 node = 0;
    std::thread a([&] {
        held.held = std::this_thread::get_id();
        first = gw->ezspGetNodeId(node).code();
    });
    // The first request is answered while its thread stands just after sending: the reply waits.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return held.gate.reached() && arrivals() > before; }, 20000));
    quint8 protocol = 0;
    quint8 stackType = 0;
    quint16 stackVersion = 0;
    std::thread b([&] {
        held.counted = std::this_thread::get_id();
        second = gw->ezspVersion(quint8(gw->m_ezspProtocolVersion), protocol, stackType, stackVersion).code();
    });
    // The second waits for its turn (or, sent beside the first, for its own reply).
    EXPECT_TRUE(fwtest::pumpUntil([&] { return held.countedPauses > 0 || second >= 0; }, 20000));
    released = true;
    held.gate.open();
    a.join();
    b.join();
    gw->setClock(&clock);

    EXPECT_EQ(KXResult(first.load()), KXResult::Success);
    EXPECT_EQ(node, 0x4A21);
    EXPECT_EQ(KXResult(second.load()), KXResult::Success);
    EXPECT_EQ(protocol, core().protocolVersion());
    EXPECT_EQ(core().frameIds().mid(sentBefore), (QList<quint16>{0x27, 0x00}));
    EXPECT_TRUE(log.matching(QStringLiteral("sequence mismatch")).isEmpty());
}

// A wait for another thread's exchange is bounded: the worker's stop ends it, and so does the
// command time-out on the adapter's clock; no request of the waiting thread goes out.
TEST_F(EmberNetwork, AWaitForAnotherThreadsExchangeEndsAtTheStopAndAtTheTimeOut)
{
    ASSERT_TRUE(gw->isRealGateway());
    ExchangeClock held;
    held.setFastPause(true);
    held.setStepPerPause(100);
    std::atomic<bool> waiterSteps {false};
    held.setStepGate([&] { return waiterSteps && held.isCounted(); });
    gw->setClock(&held);
    const quint64 before = arrivals();
    std::thread a([&] {
        held.held = std::this_thread::get_id();
        quint16 node = 0;
        gw->ezspGetNodeId(node);
    });
    EXPECT_TRUE(fwtest::pumpUntil([&] { return held.gate.reached() && arrivals() > before; }, 20000));
    const qsizetype sent = core().frameIds().size();

    KXResult stopped = KXResult::Success;
    fwtest::BodyWorker waiter([&] {
        held.counted = std::this_thread::get_id();
        quint16 node = 0;
        stopped = gw->ezspGetNodeId(node);
    });
    waiter.start();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return held.countedPauses > 0 || waiter.isFinished(); }, 20000));
    waiter.cancel();
    EXPECT_TRUE(waiter.stop(KXWorker::s_stopMs));
    EXPECT_EQ(stopped, KXResult::Failure);
    EXPECT_EQ(log.matching(QStringLiteral("cancelled waiting for another thread's exchange")).size(), 1);

    std::atomic<int> timedOut {-1};
    waiterSteps = true;
    std::thread t([&] {
        held.counted = std::this_thread::get_id();
        quint16 node = 0;
        timedOut = gw->ezspGetNodeId(node).code();
    });
    t.join();
    EXPECT_EQ(KXResult(timedOut.load()), KXResult::Timeout);
    EXPECT_EQ(log.matching(QStringLiteral("another thread's exchange did not end")).size(), 1);
    EXPECT_EQ(core().frameIds().size(), sent);

    held.gate.open();
    a.join();
    gw->setClock(&clock);
    // The held exchange is over: the adapter takes the next one.
    quint16 node = 0;
    EXPECT_EQ(gw->ezspGetNodeId(node), KXResult::Success);
}

TEST_F(EmberNetwork, TwoShortPanIdsReportABifurcatedNetworkAndOneIsJoinedByItsPanId)
{
    core().addNetwork({panidOf("B03"), 0x0203, 24, -50});
    core().addNetwork({panidOf("B03"), 0x0203, 24, -52});  // the same segment heard twice
    core().addNetwork({panidOf("B03"), 0x0777, 24, -70});
    core().addNetwork({panidOf("B04"), 0x0204, 23, -40});
    EXPECT_EQ(gw->joinNetwork(1, panidOf("B03"), chmaskOf("B03"), 0), KXResult::BifurcatedNetwork);
    EXPECT_EQ(gw->m_foundNetworks,
              (QStringList{QStringLiteral("0050c2bdaf000103,0203"), QStringLiteral("0050c2bdaf000103,0777")}));
    EXPECT_FALSE(newFrameIds().contains(0x1F));
    EXPECT_FALSE(gw->m_joined);
    EXPECT_EQ(log.matching(QStringLiteral("***** found > 1 network! *****")).size(), 1);

    ASSERT_EQ(gw->joinNetworkWithShortPanId(1, panidOf("B03"), chmaskOf("B03"), 0x0777, 5), KXResult::Success);
    EXPECT_EQ(le16(core().lastNetworkParameters(), 8), 0x0777);
    EXPECT_EQ(core().configValue(0x10), 5);
    EXPECT_FALSE(gw->m_useShortPanId);  // cleared by the scan that found one segment
    EXPECT_EQ(log.matching(QStringLiteral("found, wrong short pan --- xp: 0050c2bdaf000103 sp: 0203 c: 18 != 1911")).size(),
              2);

    // A requested PAN id that is not on the air: the segment is ignored and the join fails.
    EXPECT_EQ(gw->joinNetworkWithShortPanId(1, panidOf("B04"), chmaskOf("B04"), 0x0999, 0), KXResult::Failure);
    EXPECT_FALSE(gw->m_joined);
    EXPECT_TRUE(gw->m_foundNetworks.isEmpty());
    // joinNetwork clears a requested PAN id left from before.
    gw->m_useShortPanId = true;
    EXPECT_EQ(gw->joinNetwork(1, panidOf("B04"), chmaskOf("B04"), 0x0999), KXResult::Success);
    EXPECT_EQ(gw->m_requestedShortPanId, 0);
}

TEST_F(EmberNetwork, CoordinatorFormsOnTheChannelOfItsMaskWhenTheNetworkIsNotOnTheAir)
{
    ASSERT_EQ(gw->joinNetwork(0, panidOf("A07"), 0x00100000, 0), KXResult::Success);
    EXPECT_EQ(newFrameIds().mid(7), (QList<quint16>{0x1A, 0x1E, 0x22, 0x41}));
    const QByteArray params = core().lastNetworkParameters();
    EXPECT_EQ(quint8(params[11]), 20);
    EXPECT_EQ(le16(params, 8), 0x0107);
    EXPECT_EQ(core().lastJoinNodeType(), -1);
    EXPECT_EQ(gw->m_role, 0);
    EXPECT_EQ(log.matching(QStringLiteral("findNetwork failed - choosing specific panID.")).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Forming network with radioChannel 20 and panId 0107")).size(), 1);

    // A network that is on the air is formed where it was found.
    core().addNetwork({panidOf("C02"), 0x0A55, 25, -50});
    ASSERT_EQ(gw->joinNetwork(0, panidOf("C02"), chmaskOf("C02"), 0), KXResult::Success);
    EXPECT_EQ(le16(core().lastNetworkParameters(), 8), 0x0A55);
    EXPECT_EQ(gw->getNetworkID(), QStringLiteral("C02"));

    // A mask of two channels names no single channel: nothing is formed.
    newFrameIds();
    EXPECT_EQ(gw->joinNetwork(0, panidOf("A07"), 0x00300000, 0), KXResult::Failure);
    EXPECT_FALSE(newFrameIds().contains(0x1E));
}

TEST_F(EmberNetwork, ScanOfAllChannelsNamesEachNetworkOnce)
{
    ASSERT_TRUE(gw->isRealGateway());
    core().addNetwork({0xDECAFBADull, 0xE89D, 20, -30});
    core().addNetwork({panidOf("A05E"), 0x8105, 22, -41});
    core().addNetwork({panidOf("A05E"), 0x8105, 22, -44});
    core().addNetwork({panidOf("Z16"), 0x1A10, 11, -55});
    core().addNetwork({0x0050C2BDAF000905ull, 0x0905, 22, -60});  // group value 9
    core().addNetwork({0x0050C2BDAF000111ull, 0x0111, 22, -61});  // frequency index 17
    QList<networkFoundResultWithRssi> results;
    networkFoundResultWithRssi had;
    had.nwid = QStringLiteral("Z16");
    had.panVariant = RVNetwork::getPanVariantString(panidOf("Z16"), 0x1A10);
    results << had;
    ASSERT_EQ(gw->findAllNetworks(results), KXResult::Success);
    ASSERT_EQ(results.size(), 5);
    EXPECT_EQ(results[1].nwid, RVNetwork::s_FactoryDefaultNwidStr);
    EXPECT_EQ(results[1].rssi, -30);
    EXPECT_EQ(results[2].nwid, QStringLiteral("A05E"));
    EXPECT_EQ(results[2].rssi, -41);
    EXPECT_EQ(results[3].nwid, QStringLiteral("Unknown: 0050c2bdaf000905"));
    EXPECT_EQ(results[4].nwid, QStringLiteral("Unknown: 0050c2bdaf000111"));
    const QByteArray start = core().requests().last();
    EXPECT_EQ(EzspCoprocessor::parametersOf(start), QByteArray::fromHex("0100F8FF0704"));
}

TEST_F(EmberNetwork, ScanThatNeverCompletesTimesOut)
{
    ASSERT_TRUE(gw->isRealGateway());
    core().setScanNeverCompletes(true);
    // The clock runs on once the start command has its reply.
    std::thread runOn([this] {
        for (int i = 0; i < 2000; ++i) {
            for (const QString& l : log.matching(QStringLiteral("<== ")))
                if (l.contains(QLatin1String("ezspStartScan"))) {
                    clock.setStepPerPause(500);
                    return;
                }
            QThread::msleep(2);
        }
    });
    quint8 channel = 0;
    quint16 pan = 0;
    const int before = gw->m_gwLocalStats.timeouts;
    EXPECT_EQ(gw->findNetwork(panidOf("A05"), chmaskOf("A05"), channel, pan), KXResult::Timeout);
    runOn.join();
    EXPECT_EQ(gw->m_gwLocalStats.timeouts, before + 1);
    EXPECT_EQ(log.matching(QStringLiteral("ezspStartScan SCAN COMPLETE TIMEOUT")).size(), 1);
}

using Chatter = fwtest::AdapterChatter;

// A scan holds the adapter until its scan-complete callback: every network found comes to it,
// whatever another thread asks meanwhile (its send would clear the callbacks not yet taken).
TEST_F(EmberNetwork, ScansBesideAnotherThreadsExchangesFindEveryNetwork)
{
    ASSERT_TRUE(gw->isRealGateway());
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    core().addNetwork({panidOf("B05"), 0x0205, 22, -51});
    core().addNetwork({panidOf("C02"), 0x0A55, 25, -52});
    core().addNetwork({panidOf("Z16"), 0x1A10, 11, -53});
    Chatter other(*gw);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return other.exchanges > 0; }, 20000));
    int allFound = 0;
    int ownFound = 0;
    for (int i = 0; i < 10; ++i) {
        QList<networkFoundResultWithRssi> results;
        if (gw->findAllNetworks(results) == KXResult::Success && results.size() == 4)
            ++allFound;
        // A join's own scan, of its channel.
        quint8 channel = 0;
        quint16 pan = 0;
        if (gw->findNetwork(panidOf("A05"), chmaskOf("A05"), channel, pan) == KXResult::Success && channel == 22
            && pan == 0x0105)
            ++ownFound;
    }
    EXPECT_EQ(allFound, 10);
    EXPECT_EQ(ownFound, 10);
    EXPECT_TRUE(log.matching(QStringLiteral("SCAN COMPLETE TIMEOUT")).isEmpty());
}

// A join holds the adapter from its leave to its last pause: each one beside another thread's
// exchanges gets its scan, its join request's reply and its network report.
TEST_F(EmberNetwork, JoinsBesideAnotherThreadsExchangesAllJoin)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    core().addNetwork({panidOf("C02"), 0x0A55, 25, -50});
    ASSERT_TRUE(gw->isRealGateway());
    Chatter other(*gw);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return other.exchanges > 0; }, 20000));
    int joined = 0;
    for (int i = 0; i < 5; ++i) {
        const char* nwid = i % 2 ? "C02" : "A05";  // each join after the first leaves first
        const KXResult r = gw->joinNetwork(1, panidOf(nwid), chmaskOf(nwid), 0);
        const QByteArray params = core().lastNetworkParameters();
        quint64 xp = 0;
        for (int b = 0; b < 8 && b < params.size(); ++b)
            xp |= quint64(quint8(params[b])) << (8 * b);
        if (r == KXResult::Success && core().onNetwork() && xp == panidOf(nwid))
            ++joined;
    }
    EXPECT_EQ(joined, 5);
}

// From the permit request on the clock stands still, and a pause steps it on only once
// released: a join stands in its first settling pause for as long as the test says.
class PauseHold
{
public:
    PauseHold(fwtest::OffsetClock& clock, EzspCoprocessor& core) : m_clock(clock)
    {
        clock.setStepPerPause(20);
        const int before = int(core.frameIds().size());
        clock.setStepGate([this, &core, before] {
            if (!m_stood && core.frameIds().mid(before).contains(0x22) && !m_stood.exchange(true))
                m_clock.standStill();
            return m_stood && released;
        });
    }
    ~PauseHold()
    {
        m_clock.setStepGate({});
        m_clock.setStepPerPause(0);
    }
    std::atomic<bool> released {false};

private:
    fwtest::OffsetClock& m_clock;
    std::atomic<bool> m_stood {false};
};

// A join's settling pauses await no frame: another thread's single exchange goes out during
// them, and the join's own frames keep their order.
TEST_F(EmberNetwork, AnExchangeBesideAJoinGoesOutDuringTheJoinsPause)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    core().setNodeId(0x4A21);
    ASSERT_TRUE(gw->isRealGateway());
    const int mark = int(core().frameIds().size());
    PauseHold hold(clock, core());
    KXResult joined = KXResult::Failure;
    fwtest::BodyWorker join([&] { joined = gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0); });
    join.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return core().frameIds().mid(mark).contains(0x22); }, 20000));
    std::atomic<int> read {-1};
    quint16 node = 0;
    std::thread other([&] { read = gw->ezspGetNodeId(node).code(); });
    EXPECT_TRUE(fwtest::pumpUntil([&] { return read >= 0; }, 20000)) << "the exchange waited for the whole join";
    EXPECT_FALSE(join.isFinished());
    hold.released = true;
    other.join();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return join.isFinished(); }, 20000));
    EXPECT_EQ(joined, KXResult::Success);
    EXPECT_EQ(KXResult(read.load()), KXResult::Success);
    EXPECT_EQ(node, 0x4A21);
    const QList<quint16> sent = core().frameIds().mid(mark);
    EXPECT_EQ(sent.mid(sent.indexOf(0x22)), (QList<quint16>{0x22, 0x27, 0x41}));
}

// A join stopped in the pause after its permit request sends nothing more: no route request.
TEST_F(EmberNetwork, AJoinStoppedAfterItsPermitRequestSendsNoRouteRequest)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    ASSERT_TRUE(gw->isRealGateway());
    const int mark = int(core().frameIds().size());
    PauseHold hold(clock, core());
    fwtest::BodyWorker join([&] { gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0); });
    join.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return core().frameIds().mid(mark).contains(0x22); }, 20000));
    join.cancel();
    ASSERT_TRUE(join.stop(20000));
    hold.released = true;
    // A read of the test's own after the stop: what the run sent is in before its reply, which
    // it awaits however long a loaded machine takes to give it.
    clock.setStepAnswerWaits(false);
    quint16 node = 0;
    ASSERT_EQ(gw->ezspGetNodeId(node), KXResult::Success);
    const QList<quint16> sent = core().frameIds().mid(mark);
    EXPECT_EQ(sent.mid(sent.indexOf(0x22)), (QList<quint16>{0x22, 0x27})) << "a stopped join sent more";
    EXPECT_TRUE(gw->m_joined) << "the run's leave must still take the adapter off";
}

// A join or a device command waiting for another's move or command lock lets go at its stop,
// whatever the adapter's clock says (it stands still: no time-out ends the wait).
TEST_F(EmberNetwork, WaitsForTheMoveAndCommandLocksEndAtTheStop)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    core().addFixture(0x0A123456, 0x1A2B);
    ASSERT_TRUE(gw->isRealGateway());
    clock.standStill();
    struct Row
    {
        const char* name;
        EmberGateway::Conversation::Lock lock;
        std::function<KXResult()> run;
    };
    const Row rows[] = {
        {"a join behind another's move", EmberGateway::Conversation::Lock::Move,
         [&] { return gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0); }},
        {"a command behind another's command", EmberGateway::Conversation::Lock::Command, [&] {
             QString reply;
             return gw->issuePMUCommand(0x0A123456, QStringLiteral("G0002"), reply, 5, false, true);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int sent = int(core().frameIds().size());
        fwtest::ThreadGate release;
        std::atomic<bool> holding {false};
        std::thread other([&] {
            const EmberGateway::Conversation held(*gw, -1, row.lock);
            holding = held.isHeld();
            release.hold();
        });
        ASSERT_TRUE(fwtest::pumpUntil([&] { return holding.load(); }, 20000));
        KXResult result = KXResult::Success;
        std::atomic<bool> waiting {false};
        fwtest::BodyWorker waiter([&] {
            const NetworkLocker::WaitReport report([&](const QString&) { waiting = true; });
            result = row.run();
        });
        waiter.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return waiting.load(); }, 20000));
        waiter.cancel();
        EXPECT_TRUE(waiter.stop(KXWorker::s_stopMs)) << "the wait went on after the stop";
        release.open();
        other.join();
        EXPECT_TRUE(waiter.stop(20000));
        EXPECT_EQ(result, KXResult::Failure);
        EXPECT_EQ(int(core().frameIds().size()), sent);
    }
}

// A run whose conversation meets another thread's says so once, before it waits, through the
// report scope the network lock uses; one that meets nobody says nothing.
TEST_F(EmberNetwork, AWaitForTheAdapterIsSaidOnceThroughTheRunsReport)
{
    core().addFixture(0x0A123456, 0x1A2B);
    ASSERT_TRUE(gw->isRealGateway());
    for (const auto lock : {EmberGateway::Conversation::Lock::None, EmberGateway::Conversation::Lock::Command}) {
        SCOPED_TRACE(int(lock));
        fwtest::ThreadGate release;
        std::atomic<bool> holding {false};
        std::thread other([&] {
            const EmberGateway::Conversation held(*gw, -1, lock);
            holding = held.isHeld();
            release.hold();
        });
        ASSERT_TRUE(fwtest::pumpUntil([&] { return holding.load(); }, 20000));
        QMutex saidLock;
        QStringList said;
        KXResult first = KXResult::Failure;
        KXResult second = KXResult::Failure;
        fwtest::BodyWorker run([&] {
            const NetworkLocker::WaitReport report([&](const QString& text) {
                QMutexLocker locker(&saidLock);
                said << text;
            });
            QString reply;
            first = gw->issuePMUCommand(0x0A123456, QStringLiteral("G0002"), reply, 5, false, true);
            // The adapter free: nothing to say.
            second = gw->issuePMUCommand(0x0A123456, QStringLiteral("G0002"), reply, 5, false, true);
        });
        run.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] {
            QMutexLocker locker(&saidLock);
            return !said.isEmpty();
        }, 20000));
        release.open();
        other.join();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return run.isFinished(); }, 20000));
        EXPECT_EQ(first, KXResult::Success);
        EXPECT_EQ(second, KXResult::Success);
        EXPECT_EQ(said, QStringList{QStringLiteral("USB Wireless Adapter in use by another run; waiting")});
        EXPECT_EQ(EmberGateway::inUseText(), said.value(0));
    }
}

// A join whose request the coprocessor took while its outcome went unread leaves the adapter
// known to be on the network, so that the next leave takes it off; a stopped join sends
// nothing more. A coprocessor that took the request and went nowhere refuses that leave, and
// the leave is harmless.
TEST_F(EmberNetwork, AJoinWhoseOutcomeWentUnreadIsTakenOffByTheNextLeave)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    core().setJoinNeverReported(true);
    const auto joinAnswered = [this] {
        for (const QString& l : log.matching(QStringLiteral("<== ")))
            if (l.contains(QLatin1String("ezspJoinNetwork")))
                return true;
        return false;
    };
    enum class Stop { None, AwaitingReport, AwaitingReply };
    struct Row
    {
        const char* name;
        Stop stop;         // where the run is stopped; None: the network-up wait times out
        bool goesNowhere;  // the coprocessor takes the request but joins nothing
    };
    for (const Row& row : {Row {"network-up wait timed out", Stop::None, false},
                           Row {"run stopped awaiting the network report", Stop::AwaitingReport, false},
                           Row {"run stopped awaiting the join request's reply", Stop::AwaitingReply, false},
                           Row {"request taken, no network", Stop::None, true}}) {
        SCOPED_TRACE(row.name);
        log.clear();
        if (row.goesNowhere) {
            core().setHandler(0x1F, [](const QByteArray&) {
                EzspCoprocessor::Answer a;
                a.parameters = QByteArray(1, char(0));
                return a;
            });
            // Off any network a coprocessor refuses a leave (EMBER_INVALID_CALL).
            core().setHandler(0x20, [](const QByteArray&) {
                EzspCoprocessor::Answer a;
                a.parameters = QByteArray(1, char(0x70));
                return a;
            });
        }
        KXResult result = KXResult::Success;
        int sentAtStop = -1;
        if (row.stop == Stop::AwaitingReport) {
            fwtest::BodyWorker run([&] { result = gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0); });
            run.start();
            ASSERT_TRUE(fwtest::pumpUntil(joinAnswered, 20000));
            sentAtStop = int(core().frameIds().size());
            run.cancel();
            ASSERT_TRUE(run.stop(20000));
        } else if (row.stop == Stop::AwaitingReply) {
            // The coprocessor takes the join request only after the run was stopped awaiting its reply.
            fwtest::LineHold beforeRequest(QStringLiteral("np: "));
            fwtest::BodyWorker run([&] { result = gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0); });
            run.start();
            ASSERT_TRUE(fwtest::pumpUntil([&] { return beforeRequest.gate.reached(); }, 20000));
            const qsizetype heard = peer.received().size();
            peer.setPaused(true);
            beforeRequest.gate.open();
            ASSERT_TRUE(fwtest::pumpUntil([&] { return peer.received().size() > heard; }, 20000));
            run.cancel();
            ASSERT_TRUE(run.stop(20000));
            sentAtStop = int(core().frameIds().size()) + 1;  // the join request, taken late
            peer.setPaused(false);
            ASSERT_TRUE(fwtest::pumpUntil([&] { return int(core().frameIds().size()) >= sentAtStop; }, 20000));
        } else {
            // Time runs on once the join request has its reply, until the network-up wait ends.
            clock.setStepPerPause(500);
            clock.setStepGate([&] { return joinAnswered() && log.matching(QStringLiteral("timeout ")).isEmpty(); });
            result = gw->joinNetwork(1, panidOf("A05"), chmaskOf("A05"), 0);
            clock.setStepGate({});
            clock.setStepPerPause(0);
        }
        EXPECT_NE(result, KXResult::Success);
        EXPECT_EQ(core().onNetwork(), !row.goesNowhere);
        EXPECT_TRUE(gw->m_joined) << "the adapter may be on the network: its next leave must go out";
        if (row.stop != Stop::None) {
            EXPECT_EQ(int(core().frameIds().size()), sentAtStop) << "a stopped join sent more";
        }
        newFrameIds();
        EXPECT_EQ(gw->leaveNetwork(), KXResult::Success);
        EXPECT_EQ(newFrameIds(), QList<quint16>{0x20});
        EXPECT_FALSE(core().onNetwork());
        EXPECT_FALSE(gw->m_joined);
    }
}

// The wired join: router joins under the network lock, then the gateway coordinates.
class WiredJoin : public EmberNetwork
{
protected:
    void SetUp() override
    {
        EmberNetwork::SetUp();
        gw->m_sn = 0x12ABCD;
        gw->m_networkId = QStringLiteral("A05");
    }
    void TearDown() override
    {
        if (locked)
            NetworkLocker::Instance()->releaseNetworkLock(QStringLiteral("A05"));
    }
    KXResult join() { return gw->joinNetworkWired(abort, locked, message, coordinated); }

    bool abort = false;
    bool locked = false;
    bool coordinated = true;
    QString message;
};

TEST_F(WiredJoin, RouterJoinOfANetworkOnTheAir)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    core().setNodeId(0x3C21);
    ASSERT_EQ(join(), KXResult::Success);
    EXPECT_EQ(message, QStringLiteral("Gateway 0012abcd joined network A05"));
    EXPECT_TRUE(locked);
    EXPECT_FALSE(coordinated);
    EXPECT_EQ(log.matching(QStringLiteral("Joined with good short address 3c21")).size(), 1);
    // The lock stays held for the caller.
    auto other = std::async(std::launch::async, [] {
        const bool ok = NetworkLocker::Instance()->waitToJoin(QStringLiteral("A05E"));
        return ok && NetworkLocker::Instance()->releaseNetworkLock(QStringLiteral("A05E"));
    });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_TRUE(NetworkLocker::Instance()->releaseNetworkLock(QStringLiteral("A05")));
    locked = false;
    EXPECT_TRUE(other.get());
}

TEST_F(WiredJoin, NoRouterJoinMakesTheGatewayCoordinator)
{
    ASSERT_EQ(join(), KXResult::Success);
    EXPECT_EQ(message, QStringLiteral("Gateway 0012abcd coordinated network A05"));
    EXPECT_TRUE(coordinated);
    EXPECT_EQ(core().frameIds().count(0x1A), 7);
    EXPECT_EQ(core().frameIds().count(0x1E), 1);
    EXPECT_EQ(gw->m_role, 0);
}

TEST_F(WiredJoin, BadShortAddressesAndARefusedFormFail)
{
    core().addNetwork({panidOf("A05"), 0x0105, 22, -50});
    core().setNodeId(0xB123);
    EXPECT_EQ(join(), KXResult::Failure);
    EXPECT_EQ(message, QStringLiteral("ERROR: Unable to join Gateway 0012abcd to network A05"));
    EXPECT_FALSE(coordinated);
    EXPECT_EQ(log.matching(QStringLiteral("ERROR: Joined with bogus Bnnn short address b123")).size(), 6);
    EXPECT_EQ(log.matching(QStringLiteral("ERROR: Coordinated with bogus Bnnn short address b123")).size(), 1);

    // A coordinator whose form is refused has not coordinated the network.
    core().clearNetworks();
    core().setNodeId(0x0000);
    core().setHandler(0x1E, [](const QByteArray&) {
        EzspCoprocessor::Answer a;
        a.parameters = QByteArray(1, char(0x70));
        return a;
    });
    message.clear();
    EXPECT_EQ(join(), KXResult::Failure);
    EXPECT_EQ(message, QStringLiteral("ERROR: Unable to join Gateway 0012abcd to network A05"));
    EXPECT_FALSE(coordinated);
}

TEST_F(WiredJoin, BogusNetworkHeldLockAndCancel)
{
    gw->m_networkId.clear();
    EXPECT_EQ(join(), KXResult::Failure);
    EXPECT_EQ(message, QStringLiteral("ERROR: Bogus network ID "));
    EXPECT_FALSE(locked);
    EXPECT_TRUE(core().requests().isEmpty());

    // Already locked by the caller: nothing is taken; a set cancel flag ends it before any join.
    gw->m_networkId = QStringLiteral("A05");
    locked = true;
    abort = true;
    message = QStringLiteral("kept");
    EXPECT_EQ(join(), KXResult::Failure);
    EXPECT_EQ(message, QStringLiteral("kept"));
    EXPECT_TRUE(core().requests().isEmpty());
    locked = false;
    auto free = std::async(std::launch::async, [] {
        const bool ok = NetworkLocker::Instance()->waitToJoin(QStringLiteral("A05"));
        return ok && NetworkLocker::Instance()->releaseNetworkLock(QStringLiteral("A05"));
    });
    ASSERT_EQ(free.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(free.get());
}

}  // namespace
