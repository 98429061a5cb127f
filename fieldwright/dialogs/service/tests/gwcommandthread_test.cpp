#include <gtest/gtest.h>

#include <QMessageBox>

#include <atomic>
#include <memory>

#include "commandlisthost.h"
#include "embergateway.h"
#include "fixtureunit.h"
#include "gwcommandthread.h"
#include "kxworker.h"
#include "networklocker.h"
#include "pmu_remote.h"
#include "serviceadapter.h"
#include "workerkit.h"

using fwpeer::RadioCoprocessorPty;
using fwtest::airOf;

namespace {

constexpr quint16 kLeaveFrame = 0x20;

// Takes a network's lock on a thread of its own and keeps it until let go.
class LockProbe : public KXWorker
{
public:
    explicit LockProbe(QString nwid) : m_nwid(std::move(nwid)) {}
    ~LockProbe() override
    {
        m_letGo = true;
        cancel();
        wait();
    }
    std::atomic<int> got {-1};  // -1 still waiting, 1 locked, 0 refused
    void letGo() { m_letGo = true; }

protected:
    void run() override
    {
        got = NetworkLocker::Instance()->waitToJoin(m_nwid) ? 1 : 0;
        if (got != 1)
            return;
        while (!m_letGo)
            QThread::yieldCurrentThread();
        NetworkLocker::Instance()->releaseNetworkLock(m_nwid);
    }

private:
    QString m_nwid;
    std::atomic<bool> m_letGo {false};
};

// Whether another thread gets the network's lock within ms (and gives it back).
bool lockIsFree(const QString& nwid, int ms = 2000)
{
    LockProbe probe(nwid);
    probe.start();
    const bool got = fwtest::pumpUntil([&] { return probe.got != -1; }, ms) && probe.got == 1;
    probe.letGo();
    return got;
}

// to: only those sent to that short address.
int unicastReads(const RadioCoprocessorPty& peer, int to = -1)
{
    int n = 0;
    for (const auto& m : peer.core().airMessages())
        n += !m.broadcast && m.payload.startsWith("G0002") && (to < 0 || m.destination == to);
    return n;
}

class CommandListTest : public fwtest::ServiceAdapterTest
{
protected:
    void SetUp() override
    {
        ServiceAdapterTest::SetUp();
        // The adapter's pauses after a join pass on its clock; a read's time-out stays the test's.
        gwClock.setStepPerPause(50);
        gwClock.setStepAnswerWaits(false);
        peer = &addBarePeer();
        for (const char* nwid : {"B07", "C02"})
            peer->core().addNetwork(airOf(QString::fromLatin1(nwid), 0x0100));
        peer->core().addFixture(0x00A1B201, 0x1201);
        peer->core().addFixture(0x00A1B202, 0x1202);
        ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
        worker = new GWCommandThread(gg->getGateway(nullptr, false), &host);
        host.worker = worker;
        f1 = std::make_unique<PMU_Remote>(0x00A1B201, 0x1201);
        f2 = std::make_unique<PMU_Remote>(0x00A1B202, 0x1202);
    }
    void TearDown() override
    {
        delete worker;
        qDeleteAll(host.entries);
        ServiceAdapterTest::TearDown();
    }
    GWCommandListEntry* join(const char* nwid)
    {
        auto* e = new GWCommandListEntry;
        e->command = GWCommandListEntry::Join;
        e->value = QString::fromLatin1(nwid);
        host.entries << e;
        return e;
    }
    GWCommandListEntry* read(PMU* pmu)
    {
        auto* e = new GWCommandListEntry;
        e->command = GWCommandListEntry::Read;
        e->pmu = pmu;
        e->reg = 0x0002;
        host.entries << e;
        return e;
    }
    // Runs the list to its end; the events of this run.
    QStringList runList(const QList<GWCommandListEntry*>& list)
    {
        host.events.clear();
        for (auto* e : list)
            worker->append(e);
        worker->start();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return host.events.contains(QStringLiteral("finished")); }, 30000));
        EXPECT_TRUE(worker->wait(5000));
        return host.events;
    }

    fwtest::CommandListHost host;
    GWCommandThread* worker = nullptr;
    RadioCoprocessorPty* peer = nullptr;
    std::unique_ptr<PMU_Remote> f1;
    std::unique_ptr<PMU_Remote> f2;
};

// A failed join ends the run: only the join reports, the reads behind it are
// neither sent nor dropped, and the network's lock is free again.
TEST_F(CommandListTest, FailedJoinEndsTheRunAndFreesItsLock)
{
    GWCommandListEntry* a = join("A03");  // not on the air
    GWCommandListEntry* r1 = read(f1.get());
    GWCommandListEntry* r2 = read(f2.get());
    host.coordinationAnswers = {QMessageBox::No};
    EXPECT_EQ(runList({a, r1, r2}),
              (QStringList{QStringLiteral("coordinate?A03"),
                           QStringLiteral("error:ERROR: User opted NOT to coordinate network A03 with USB Wireless Adapter"),
                           QStringLiteral("failed:0"), QStringLiteral("finished")}));
    EXPECT_EQ(worker->commands(), (QList<GWCommandListEntry*>{r1, r2}));
    EXPECT_TRUE(worker->endedAtFailedJoin());
    EXPECT_EQ(unicastReads(*peer), 0);
    EXPECT_TRUE(lockIsFree(QStringLiteral("A03")));
}

// Two joins: the first network is left and its lock given back before the
// second lock is waited for, the wait said; "Z01" is granted while another thread "holds" it.
TEST_F(CommandListTest, SecondJoinReleasesTheFirstLockBeforeTakingItsOwn)
{
    LockProbe holder(QStringLiteral("C02"));
    holder.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return holder.got == 1; }));

    GWCommandListEntry* b = join("B07");
    GWCommandListEntry* c = join("C02");
    GWCommandListEntry* r1 = read(f1.get());
    for (auto* e : {b, c, r1})
        worker->append(e);
    worker->start();
    // The worker waits for C02 after having left B07 ...
    ASSERT_TRUE(fwtest::pumpUntil(
        [&] { return host.events.contains(QStringLiteral("ok:0")) && peer->core().frameIds().contains(kLeaveFrame); },
        20000));
    // ... whose lock another thread now gets at once.
    EXPECT_TRUE(lockIsFree(QStringLiteral("B07")));
    EXPECT_FALSE(host.events.contains(QStringLiteral("ok:1")));
    holder.letGo();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return host.events.contains(QStringLiteral("finished")); }, 30000));
    // The wait was said once, when it met the held lock.
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("ok:0"),
                                        QStringLiteral("message:C02 is in use by another run; waiting"),
                                        QStringLiteral("ok:1"), QStringLiteral("ok:2"), QStringLiteral("finished")}));
    EXPECT_FALSE(r1->result.isEmpty());
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(lockIsFree(QStringLiteral("C02")));

    // Z01 is never locked: held elsewhere, the worker still joins it.
    peer->core().addNetwork(airOf(QStringLiteral("Z01"), 0x0100));
    LockProbe z(QStringLiteral("Z01"));
    z.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return z.got == 1; }));
    EXPECT_EQ(runList({join("Z01")}), (QStringList{QStringLiteral("ok:3"), QStringLiteral("finished")}));
}

// The coordination answer holds for the worker's life: No fails a later join
// at once, a Yes that coordinated coordinates again without asking.
TEST_F(CommandListTest, CoordinationAnswerIsRemembered)
{
    const QString unable = QStringLiteral("error:ERROR: Unable to join USB Wireless Adapter to network %1");
    host.coordinationAnswers = {QMessageBox::No};
    runList({join("A03")});
    EXPECT_EQ(runList({join("A03")}),
              (QStringList{unable.arg(QStringLiteral("A03")), QStringLiteral("failed:1"), QStringLiteral("finished")}));

    host.coordinationAnswers = {QMessageBox::Yes};
    EXPECT_EQ(runList({join("C03")}),
              (QStringList{QStringLiteral("coordinate?C03"),
                           QStringLiteral("message:USB Wireless Adapter coordinated network C03"),
                           QStringLiteral("ok:2"), QStringLiteral("finished")}));
    EXPECT_EQ(peer->core().lastJoinNodeType(), -1);  // formed
    EXPECT_EQ(runList({join("B07")}), (QStringList{QStringLiteral("ok:3"), QStringLiteral("finished")}));
    EXPECT_NE(peer->core().lastJoinNodeType(), -1);
    EXPECT_EQ(runList({join("C03")}),
              (QStringList{QStringLiteral("message:USB Wireless Adapter coordinated network C03"),
                           QStringLiteral("ok:4"), QStringLiteral("finished")}));
    EXPECT_EQ(peer->core().lastJoinNodeType(), -1);  // formed again, unasked
}

// A bifurcated network: the chosen segment's join must succeed for the join
// to count; a failed one keeps the reads behind it unsent.
TEST_F(CommandListTest, BifurcatedJoinCountsOnlyWhenTheSegmentJoins)
{
    peer->core().addNetwork(airOf(QStringLiteral("A05"), 0x0105));
    peer->core().addNetwork(airOf(QStringLiteral("A05"), 0x0222));
    struct Case
    {
        quint16 panId;
        int answer;
        QStringList events;
        int reads;
    };
    const QList<Case> cases = {
        {0x0333, QMessageBox::Ok,
         {QStringLiteral("segment?"), QStringLiteral("error:ERROR: Unable to join USB Wireless Adapter to network A05"),
          QStringLiteral("failed:%1"), QStringLiteral("finished")},
         0},
        {0x0222, QMessageBox::Cancel,
         {QStringLiteral("segment?"),
          QStringLiteral("error:ERROR: User opted NOT to join USB Wireless Adapter to a bifurcated network. Skipping "
                         "fixture."),
          QStringLiteral("failed:%1"), QStringLiteral("finished")},
         0},
        {0x0222, QMessageBox::Ok,
         {QStringLiteral("segment?"), QStringLiteral("message:USB Wireless Adapter joined bifurcated network A05 (0222)"),
          QStringLiteral("ok:%1"), QStringLiteral("ok:%2"), QStringLiteral("finished")},
         1},
    };
    for (const Case& c : cases) {
        worker->clear();
        host.segmentAnswers = {c.answer};
        host.segmentPanId = c.panId;
        peer->core().clearAirMessages();
        GWCommandListEntry* j = join("A05");
        GWCommandListEntry* r = read(f1.get());
        QStringList expected;
        for (const QString& e : c.events)
            expected << (e.contains(QLatin1String("%2")) ? e.arg(host.entries.indexOf(r))
                         : e.contains(QLatin1String("%1")) ? e.arg(host.entries.indexOf(j))
                                                            : e);
        EXPECT_EQ(runList({j, r}), expected) << c.panId;
        // The fixture's own address: without it known yet, the address probe
        // before the read goes to another.
        EXPECT_EQ(unicastReads(*peer, 0x1201), c.reads) << c.panId;
    }
}

// Entries the worker cannot run end the run where they stand; the ones behind stay.
TEST_F(CommandListTest, IllegalEntriesEndTheRun)
{
    auto* bogus = join("nonsense");
    auto* orphan = read(nullptr);
    auto* unknown = read(f1.get());
    unknown->command = 7;
    const QList<std::pair<GWCommandListEntry*, QStringList>> cases = {
        {bogus, {QStringLiteral("error:Illegal network id"), QStringLiteral("finished")}},
        {orphan, {QStringLiteral("error:No PMU or Sensor"), QStringLiteral("finished")}},
        {unknown, {QStringLiteral("finished")}},
        {nullptr, {QStringLiteral("finished")}},
    };
    for (const auto& [entry, events] : cases) {
        worker->clear();
        GWCommandListEntry* behind = read(f2.get());
        EXPECT_EQ(runList({entry, behind}), events) << host.entries.indexOf(entry);
        EXPECT_EQ(worker->commands(), QList<GWCommandListEntry*>{behind});
    }
    EXPECT_EQ(unicastReads(*peer), 0);
}

// Cancelled while it waits for an answer: the join fails silently and the lock goes back.
TEST_F(CommandListTest, CancelDuringTheQuestionFailsTheJoinSilently)
{
    QObject::disconnect(worker, SIGNAL(sigShowNeedCoordinationDialog(QString)), &host, nullptr);
    GWCommandListEntry* a = join("A03");
    worker->append(a);
    worker->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return worker->isAsking(); }, 20000));
    worker->cancel();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return host.events.contains(QStringLiteral("finished")); }));
    EXPECT_EQ(host.events,
              (QStringList{QStringLiteral("failed:0"), QStringLiteral("finished")}));
    EXPECT_TRUE(lockIsFree(QStringLiteral("A03")));
}

}  // namespace
