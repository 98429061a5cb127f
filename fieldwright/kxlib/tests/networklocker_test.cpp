#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "bodyworker.h"
#include "logcapture.h"
#include "networklocker.h"
#include "offsetclock.h"
#include "rvnetwork.h"
#include "workerkit.h"

namespace {

NetworkLocker* locker()
{
    return NetworkLocker::Instance();
}

TEST(NetworkLocker, TheChildNetworkIsNeverLocked)
{
    fwtest::LogCapture log(1000);
    ASSERT_TRUE(locker()->waitToJoin(QStringLiteral("Z01")));
    auto other = std::async(std::launch::async, [] { return locker()->waitToJoin(QStringLiteral("Z01")); });
    EXPECT_TRUE(other.get());
    EXPECT_TRUE(locker()->releaseNetworkLock(QStringLiteral("Z01")));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(NetworkLocker, EncryptedAndPlainIdentifiersShareOneLock)
{
    ASSERT_TRUE(locker()->waitToJoin(QStringLiteral("A05")));
    std::promise<void> taken;
    auto takenFuture = taken.get_future();
    std::thread second([&] {
        EXPECT_TRUE(locker()->waitToJoin(QStringLiteral("A05E")));
        taken.set_value();
        EXPECT_TRUE(locker()->releaseNetworkLock(QStringLiteral("A05E")));
    });
    EXPECT_EQ(takenFuture.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // Other networks are free meanwhile, the factory default network among them.
    EXPECT_TRUE(locker()->waitToJoin(QStringLiteral("B03")));
    EXPECT_TRUE(locker()->waitToJoin(QStringLiteral("B04")));
    EXPECT_TRUE(locker()->waitToJoin(RVNetwork::s_FactoryDefaultNwidStr));
    EXPECT_TRUE(locker()->releaseNetworkLock(QStringLiteral("A05")));
    EXPECT_EQ(takenFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    second.join();
    for (const char* nwid : {"B03", "B04"})
        EXPECT_TRUE(locker()->releaseNetworkLock(QString::fromLatin1(nwid)));
    EXPECT_TRUE(locker()->releaseNetworkLock(RVNetwork::s_FactoryDefaultNwidStr));
}

TEST(NetworkLocker, IdentifiersOutsideTheTableAreRefused)
{
    fwtest::LogCapture log(1);
    for (const char* nwid : {"Q01", "A17", "", "Z02", "Z16"}) {
        EXPECT_FALSE(locker()->waitToJoin(QString::fromLatin1(nwid))) << nwid;
        EXPECT_FALSE(locker()->releaseNetworkLock(QString::fromLatin1(nwid))) << nwid;
    }
    EXPECT_EQ(log.matching(QStringLiteral("Bug: groupAndFreqFromNwid failed for A17")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("Bug: groupAndFreqFromNwid failed for Z02")).size(), 1);
}

TEST(NetworkLocker, ReleaseFromAnotherThreadIsLoggedAndStillFreesTheLock)
{
    fwtest::LogCapture log(1);
    QThread* taker = nullptr;
    std::thread first([&] {
        taker = QThread::currentThread();
        EXPECT_TRUE(locker()->waitToJoin(QStringLiteral("C07")));
    });
    first.join();
    EXPECT_FALSE(locker()->releaseNetworkLock(QStringLiteral("C07")));
    const QString line = QStringLiteral("Bug: NetworkLocker tried to unlock C07 from the wrong thread %1, expecting %2")
                             .arg(reinterpret_cast<quintptr>(QThread::currentThread()))
                             .arg(reinterpret_cast<quintptr>(taker));
    EXPECT_EQ(log.matching(line).size(), 1);
    // Free again: taken at once.
    auto again = std::async(std::launch::async, [] {
        const bool ok = locker()->waitToJoin(QStringLiteral("C07"));
        return ok && locker()->releaseNetworkLock(QStringLiteral("C07"));
    });
    ASSERT_EQ(again.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(again.get());
}

// A clean-up finished on a thread of its own: the holder hands the lock over and the other
// thread releases it as its own; a thread that does not hold it cannot hand it over.
TEST(NetworkLocker, AHandedOverLockIsReleasedByTheThreadGivenIt)
{
    fwtest::LogCapture log(1);
    const QString c08 = QStringLiteral("C08");
    ASSERT_TRUE(locker()->waitToJoin(c08));
    std::atomic<bool> released {false};
    std::unique_ptr<QThread> other(QThread::create([&] { released = locker()->releaseNetworkLock(c08); }));
    auto stranger = std::async(std::launch::async, [&] { return locker()->handOver(c08, other.get()); });
    EXPECT_FALSE(stranger.get());
    EXPECT_EQ(log.matching(QStringLiteral("to hand over C08, which it does not hold")).size(), 1);
    EXPECT_TRUE(locker()->handOver(c08, other.get()));
    other->start();
    ASSERT_TRUE(other->wait(10000));
    EXPECT_TRUE(released);
    EXPECT_TRUE(log.matching(QStringLiteral("wrong thread")).isEmpty()) << log.lines().join('\n').toStdString();
    // Free again: taken at once.
    auto again = std::async(std::launch::async, [&] { return locker()->waitToJoin(c08) && locker()->releaseNetworkLock(c08); });
    ASSERT_EQ(again.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(again.get());
}

// A wait that meets a lock another thread holds is said once, whatever the wait's length, with the
// text of every run; a free lock, or a thread without a report, says nothing. The stop ends the
// said wait, and the report ends with its scope.
TEST(NetworkLocker, AWaitForAHeldLockIsSaidOnceAndItsStopEndsIt)
{
    const QString d09 = QStringLiteral("D09");
    std::mutex said;
    QStringList texts;
    const auto report = [&](const QString& text) {
        std::lock_guard hold(said);
        texts << text;
    };
    const auto saidSoFar = [&] {
        std::lock_guard hold(said);
        return texts;
    };
    {
        const NetworkLocker::WaitReport waits(report);
        ASSERT_TRUE(locker()->waitToJoin(d09));
        EXPECT_TRUE(locker()->releaseNetworkLock(d09));
    }
    EXPECT_TRUE(saidSoFar().isEmpty()) << "a free lock is taken without a word";

    ASSERT_TRUE(locker()->waitToJoin(d09));
    std::atomic<int> got {-1};
    fwtest::BodyWorker waiting([&] {
        const NetworkLocker::WaitReport waits(report);
        got = locker()->waitToJoin(d09) ? 1 : 0;
    });
    waiting.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !saidSoFar().isEmpty(); }, 10000));
    EXPECT_FALSE(fwtest::pumpUntil([&] { return got != -1; }, 100)) << "it waits";
    waiting.cancel();
    EXPECT_TRUE(waiting.stop(KXWorker::s_stopMs));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(saidSoFar(), QStringList {QStringLiteral("D09 is in use by another run; waiting")});

    // Without a report (its scope ended) the wait says nothing, and takes the lock once it is free.
    texts.clear();
    std::atomic<int> quiet {-1};
    fwtest::BodyWorker silent([&] {
        { const NetworkLocker::WaitReport ended(report); }
        quiet = locker()->waitToJoin(d09) && locker()->releaseNetworkLock(d09) ? 1 : 0;
    });
    silent.start();
    EXPECT_FALSE(fwtest::pumpUntil([&] { return quiet != -1; }, 100));
    EXPECT_TRUE(locker()->releaseNetworkLock(d09));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return quiet != -1; }, 10000));
    EXPECT_EQ(quiet, 1);
    EXPECT_TRUE(silent.stop(KXWorker::s_stopMs));
    EXPECT_TRUE(saidSoFar().isEmpty());
}

// Inside a step that runs to its end (StopDeadlineScope) a wait for a held lock goes on past
// the stop, and ends at the scope's deadline as at a stop.
TEST(NetworkLocker, AWaitInsideAStopDeadlineEndsAtTheDeadline)
{
    const QString d10 = QStringLiteral("D10");
    ASSERT_TRUE(locker()->waitToJoin(d10));
    fwtest::OffsetClock clock;
    std::atomic<int> got {-1};
    std::atomic<bool> waiting {false};
    fwtest::BodyWorker step([&] {
        const KXWorker::StopDeadlineScope toItsEnd;
        const NetworkLocker::WaitReport report([&](const QString&) { waiting = true; });
        got = locker()->waitToJoin(d10) ? 1 : 0;
    });
    step.setClock(&clock);
    step.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return waiting.load(); }, 10000));
    step.cancel();
    EXPECT_FALSE(fwtest::pumpUntil([&] { return got != -1; }, 100)) << "the step ended at the stop";
    clock.advance(KXWorker::s_finishMs);
    EXPECT_TRUE(fwtest::pumpUntil([&] { return got != -1; }, 10000)) << "the wait went on past the deadline";
    EXPECT_TRUE(locker()->releaseNetworkLock(d10));
    EXPECT_TRUE(step.stop(KXWorker::s_stopMs));
    EXPECT_EQ(got, 0);
}

// A lock is waited for only while a thread waits for it: not while it is free or merely held,
// no more once the waiter's stop ended its wait, nor once the waiter took it. Its other form
// (A05 for A05E) is the same lock.
TEST(NetworkLocker, ALockIsWaitedForOnlyWhileAThreadWaits)
{
    const QString d11 = QStringLiteral("D11");
    EXPECT_FALSE(locker()->isWaitedFor(d11));
    ASSERT_TRUE(locker()->waitToJoin(d11));
    EXPECT_FALSE(locker()->isWaitedFor(d11)) << "held, and nobody waits";
    const auto waiter = [&](std::atomic<int>& got) {
        return std::make_unique<fwtest::BodyWorker>([&] {
            got = locker()->waitToJoin(d11) ? 1 : 0;
            if (got == 1)
                locker()->releaseNetworkLock(d11);
        });
    };
    std::atomic<int> stopped {-1};
    auto first = waiter(stopped);
    first->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return locker()->isWaitedFor(d11); }, 10000));
    EXPECT_TRUE(locker()->isWaitedFor(QStringLiteral("D11E")));
    first->cancel();
    EXPECT_TRUE(first->stop(KXWorker::s_stopMs));
    EXPECT_EQ(stopped, 0);
    EXPECT_FALSE(locker()->isWaitedFor(d11)) << "a stopped wait is still counted";

    std::atomic<int> taken {-1};
    auto second = waiter(taken);
    second->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return locker()->isWaitedFor(d11); }, 10000));
    EXPECT_TRUE(locker()->releaseNetworkLock(d11));
    ASSERT_TRUE(fwtest::pumpUntil([&] { return taken != -1; }, 10000));
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(second->stop(KXWorker::s_stopMs));
    EXPECT_FALSE(locker()->isWaitedFor(d11)) << "a wait that took the lock is still counted";
    EXPECT_FALSE(locker()->isWaitedFor(QStringLiteral("Z01")));
}

}  // namespace
