#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "kxworker.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "threadgate.h"
#include "workerkit.h"

namespace {

// A worker whose body the test gives.
class BodyWorker : public KXWorker
{
public:
    explicit BodyWorker(std::function<void(BodyWorker&)> body) : m_body(std::move(body)) {}
    ~BodyWorker() override { stop(); }
    std::atomic<bool> result {false};
    std::atomic<int> got {-1};
    int loop() { return exec(); }

protected:
    void run() override { m_body(*this); }

private:
    std::function<void(BodyWorker&)> m_body;
};

}  // namespace

TEST(KXWorker, CancelEndsAWaitAtOnceAndStopSaysSo)
{
    // It looks at the clock less often than the stop waits: only the cancel's wake ends it in time.
    std::atomic<bool> waiting {false};
    BodyWorker w([&](BodyWorker& self) {
        self.result = self.waitUntil([&] { return !(waiting = true); }, 60000, 60000);
    });
    w.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return waiting.load(); }));
    w.cancel();
    EXPECT_TRUE(w.stop(KXWorker::s_stopMs));
    EXPECT_FALSE(w.result);
    EXPECT_TRUE(w.isCancelled());
    // Cleared, the flag lets the worker run again.
    w.clearCancel();
    EXPECT_FALSE(w.isCancelled());
}

TEST(KXWorker, WaitsEndAtTheirTimeOutOnTheClock)
{
    fwtest::OffsetClock clock;
    std::atomic<bool> ready {false};
    std::atomic<qint64> firstEnded {-1};
    BodyWorker w([&](BodyWorker& self) {
        self.result = self.waitUntil([&] { return ready.load(); }, 5000);
        firstEnded = clock.offset();
        self.got = self.waitMs(5000) ? 1 : 0;
    });
    w.setClock(&clock);
    QElapsedTimer wall;
    wall.start();
    w.start();
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return w.isFinished(); }));
    EXPECT_FALSE(w.result);
    EXPECT_EQ(w.got, 1);
    // Each wait took its 5 s of the clock, less the little real time that passed meanwhile.
    EXPECT_GE(firstEnded, 4000);
    EXPECT_GE(clock.offset(), 9000);
    EXPECT_LT(wall.elapsed(), 1000);

    // A condition met ends the wait before its time-out.
    ready = true;
    BodyWorker met([&](BodyWorker& self) { self.result = self.waitUntil([&] { return ready.load(); }, 60000); });
    met.setClock(&clock);
    met.start();
    ASSERT_TRUE(fwtest::waitForWorkerEnd(met));
    EXPECT_TRUE(met.result);
}

TEST(KXWorker, StopOfAWorkerThatIgnoresItsFlagIsBoundedAndLogged)
{
    std::atomic<bool> release {false};
    const auto deaf = [&](BodyWorker&) {
        while (!release)
            QThread::msleep(1);
    };
    {
        BodyWorker w(deaf);
        w.setObjectName("deaf");
        w.start();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return w.isRunning(); }));
        fwtest::LogCapture log(1);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(w.stop(200));
        EXPECT_GE(t.elapsed(), 190);
        EXPECT_LT(t.elapsed(), 1000);
        EXPECT_EQ(log.matchingUnquoted("deaf did not stop within 200 ms").size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(w.isRunning());
        release = true;
        EXPECT_TRUE(w.stop(KXWorker::s_stopMs));
    }
    // Handed over for deletion, it goes once its thread ends.
    release = false;
    QPointer<BodyWorker> w = new BodyWorker(deaf);
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return w->isRunning(); }));
    {
        fwtest::LogCapture log(1);
        KXWorker::stopAndDelete(w, 50);
        EXPECT_EQ(log.matchingUnquoted("left to end on its own").size(), 1);
    }
    ASSERT_FALSE(w.isNull());
    release = true;
    EXPECT_TRUE(fwtest::pumpUntil([&] { return w.isNull(); }));
}

// Handed over while its finished goes out (its run over, its thread not yet out), it is deleted
// all the same, by the event processing alone.
TEST(KXWorker, WorkerHandedOverAsItsThreadEndsIsDeleted)
{
    fwtest::ThreadGate inFinished;
    QPointer<BodyWorker> w = new BodyWorker([](BodyWorker&) {});
    QObject::connect(w, &QThread::finished, w, [&inFinished] { inFinished.hold(); }, Qt::DirectConnection);
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return inFinished.reached(); }));
    KXWorker::stopAndDelete(w, 0);
    inFinished.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return w.isNull(); }, 10000));
}

// Left to end on its own, a worker outlives the parent it had and keeps what its run uses
// (given by the owner that lets go of it) until it is deleted.
TEST(KXWorker, WorkerLeftToEndOnItsOwnOutlivesItsParentWithWhatItUses)
{
    std::atomic<bool> release {false};
    std::atomic<bool> heldOut {false};
    auto used = std::make_shared<std::atomic<int>>(0);
    const std::weak_ptr<std::atomic<int>> watch = used;
    std::atomic<int>* raw = used.get();
    auto parent = std::make_unique<QObject>();
    QPointer<BodyWorker> w = new BodyWorker([&, raw](BodyWorker&) {
        QDeadlineTimer limit(10000);
        while (!release && !limit.hasExpired())
            QThread::yieldCurrentThread();
        heldOut = !release;
        raw->store(1);
    });
    w->setParent(parent.get());
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return w->isRunning(); }));
    KXWorker::stopAndDelete(w, 0, std::move(used));
    parent.reset();
    EXPECT_FALSE(heldOut) << "the parent's end waited for the worker";
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(watch.expired());
    release = true;
    EXPECT_TRUE(fwtest::pumpUntil([&] { return w.isNull(); }, 20000));
    EXPECT_TRUE(watch.expired());
}

// A keep that owns no pointer, only its deleter (what ends with the run), lives as long too.
TEST(KXWorker, AKeepOfADeleterAloneLivesUntilTheWorkerEnds)
{
    std::atomic<bool> release {false};
    std::atomic<bool> released {false};
    QPointer<BodyWorker> w = new BodyWorker([&](BodyWorker&) {
        QDeadlineTimer limit(10000);
        while (!release && !limit.hasExpired())
            QThread::yieldCurrentThread();
    });
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return w->isRunning(); }));
    KXWorker::stopAndDelete(w, 0, std::shared_ptr<const void>(nullptr, [&released](const void*) { released = true; }));
    EXPECT_FALSE(released);
    release = true;
    EXPECT_TRUE(fwtest::pumpUntil([&] { return w.isNull(); }, 20000));
    EXPECT_TRUE(released);
}

TEST(KXWorker, QuestionWaitsForAnAcceptedAnswer)
{
    constexpr int ok = 0x400;
    constexpr int cancel = 0x400000;
    std::atomic<int> asked {0};
    BodyWorker w([&](BodyWorker& self) { self.got = self.ask([&] { ++asked; }, {ok, cancel}); });
    QSignalSpy asking(&w, &KXWorker::sigAsking);
    w.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return w.isAsking(); }));
    EXPECT_EQ(asked, 1);
    // A value the question does not take keeps the worker waiting.
    w.answer(0x4000);
    EXPECT_FALSE(fwtest::pumpUntil([&] { return !w.isAsking(); }, 50));
    EXPECT_TRUE(fwtest::answerWorker(w, cancel));
    ASSERT_TRUE(fwtest::waitForWorkerEnd(w));
    EXPECT_EQ(w.got, cancel);
    EXPECT_FALSE(w.isAsking());
    EXPECT_TRUE(fwtest::pumpUntil([&] { return asking.count() == 1; }));
}

TEST(KXWorker, QuestionEndsAtTheStopFlagOrItsTimeOut)
{
    fwtest::OffsetClock clock;
    BodyWorker stopped([](BodyWorker& self) { self.got = self.ask({}); });
    stopped.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return stopped.isAsking(); }));
    EXPECT_TRUE(stopped.stop());  // its time-out is half an hour away: the stop ended it
    EXPECT_EQ(stopped.got, 0);

    BodyWorker unanswered([](BodyWorker& self) { self.got = self.ask({}, {}, 60000); });
    unanswered.setClock(&clock);
    unanswered.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return unanswered.isAsking(); }));
    ASSERT_TRUE(fwtest::moveClockUntil(clock, [&] { return unanswered.isFinished(); }, 1000));
    EXPECT_GE(clock.offset(), 59000);
    EXPECT_EQ(unanswered.got, 0);
    EXPECT_FALSE(unanswered.isAsking());
}

// A stopped worker asks nothing: no question goes out, and the answer is 0 at once.
TEST(KXWorker, AStoppedWorkerAsksNothing)
{
    std::atomic<int> asked {0};
    BodyWorker w([&](BodyWorker& self) { self.got = self.ask([&] { ++asked; }, {}, 60000); });
    QSignalSpy asking(&w, &KXWorker::sigAsking);
    w.got = -1;
    w.cancel();
    w.start();
    ASSERT_TRUE(fwtest::waitForWorkerEnd(w));
    EXPECT_EQ(w.got, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(asking.count(), 0);
}

TEST(KXWorker, DeviceWaitsSeeTheStopFlagOfTheirThread)
{
    EXPECT_EQ(KXWorker::current(), nullptr);
    EXPECT_EQ(KXWorker::currentStopFlag(), nullptr);
    EXPECT_FALSE(KXWorker::currentCancelled());

    std::atomic<bool> seen {false};
    BodyWorker w([&](BodyWorker& self) {
        const bool mine = KXWorker::current() == &self && KXWorker::currentStopFlag() == &self.stopFlag();
        while (!KXWorker::currentCancelled())
            QThread::msleep(1);
        seen = mine;
        // A scope gives another flag; at its end the worker's own is back.
        std::atomic<bool> other {false};
        {
            KXWorker::StopFlagScope scope(other);
            self.result = !KXWorker::currentCancelled();
        }
        self.got = KXWorker::currentCancelled() ? 1 : 0;
    });
    w.start();
    w.cancel();
    ASSERT_TRUE(w.stop());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(w.result);
    EXPECT_EQ(w.got, 1);
}

TEST(KXWorker, WorkerMovedIntoItsThreadRunsItsSlotThereAndComesBack)
{
    BodyWorker w([](BodyWorker& self) { self.loop(); });
    w.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return w.isRunning(); }));
    w.moveToThread(&w);
    std::atomic<bool> sawFlag {false};
    QMetaObject::invokeMethod(&w, [&] { sawFlag = KXWorker::current() == &w && QThread::currentThread() == &w; },
                              Qt::QueuedConnection);
    ASSERT_TRUE(fwtest::pumpUntil([&] { return sawFlag.load(); }));
    EXPECT_TRUE(w.stop());
    EXPECT_EQ(w.thread(), QCoreApplication::instance()->thread());
}

// A step that runs to its end is not ended by the stop flag, until s_finishMs after the stop on
// the worker's clock: then its waits end as a stop ends them.
TEST(KXWorker, AStepThatRunsToItsEndIsCutAtItsDeadlineAfterTheStop)
{
    fwtest::OffsetClock clock;
    clock.standStill();
    std::atomic<bool> inStep {false};
    std::atomic<qint64> cutAt {-1};
    BodyWorker w([&](BodyWorker& self) {
        KXWorker::StopDeadlineScope scope;
        inStep = true;
        while (!KXWorker::currentCancelled())  // a device wait
            QThread::msleep(1);
        cutAt = self.clock()->steadyMs();
        self.result = scope.expired();
    });
    w.setClock(&clock);
    w.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return inStep.load(); }));
    const qint64 stoppedAt = clock.steadyMs();
    w.cancel();
    EXPECT_EQ(w.stoppedAtMs(), stoppedAt);
    EXPECT_FALSE(fwtest::waitForWorkerEnd(w, 100)) << "the stop cut the step";
    clock.advance(KXWorker::s_finishMs - 1);
    EXPECT_FALSE(fwtest::waitForWorkerEnd(w, 100)) << "the step was cut before its deadline";
    clock.advance(1);
    ASSERT_TRUE(fwtest::waitForWorkerEnd(w, 10000));
    EXPECT_EQ(cutAt - stoppedAt, KXWorker::s_finishMs);
    EXPECT_TRUE(w.result);
    w.clearCancel();
    EXPECT_EQ(w.stoppedAtMs(), -1);
}

// What waits for the handed-off workers runs once the last of them has ended (at once when
// none runs), and not when its context went first.
TEST(KXWorker, WhatWaitsForTheHandedOffRunsOnceTheyHaveEnded)
{
    QObject context;
    int ran = 0;
    KXWorker::whenHandedOffEnded(&context, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    std::atomic<bool> release {false};
    QPointer<BodyWorker> w = new BodyWorker([&](BodyWorker&) {
        QDeadlineTimer limit(10000);
        while (!release && !limit.hasExpired())
            QThread::msleep(1);
    });
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return w->isRunning(); }));
    KXWorker::stopAndDelete(w, 0);
    EXPECT_EQ(KXWorker::handedOffAlive(), 1);
    KXWorker::whenHandedOffEnded(&context, [&] { ++ran; });
    {
        QObject gone;
        KXWorker::whenHandedOffEnded(&gone, [&] { ran += 100; });
    }
    EXPECT_FALSE(fwtest::pumpUntil([&] { return ran != 1; }, 50));
    release = true;
    EXPECT_TRUE(fwtest::pumpUntil([&] { return w.isNull() && ran != 1; }, 10000));
    fwtest::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
}

// What a closed map's worker delivers arrives before the map may go, and the thread's timers
// run while it is awaited.
TEST(KXWorker, FinishingTheHandedOffDeliversTheirWorkAndKeepsTheThreadAnswering)
{
    KXWorker::finishHandedOff([](int) { ADD_FAILURE() << "no worker was handed off"; });
    std::atomic<bool> release {false};
    QObject target;
    int delivered = 0;
    QPointer<BodyWorker> w = new BodyWorker([&](BodyWorker&) {
        QDeadlineTimer limit(10000);
        while (!release && !limit.hasExpired())
            QThread::msleep(1);
        QMetaObject::invokeMethod(&target, [&delivered] { ++delivered; }, Qt::QueuedConnection);
    });
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return w->isRunning(); }));
    KXWorker::stopAndDelete(w, 0);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks == 3)
            release = true;
    });
    tick.start(10);
    int reported = -1;
    KXWorker::finishHandedOff([&](int alive) { reported = alive; });
    EXPECT_EQ(reported, 1);
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
}

// A handed-off worker that ignores its stop holds the wait only up to its bound on the clock:
// there the wait ends, false, and the log names the worker; the thread answers meanwhile.
TEST(KXWorker, FinishingTheHandedOffEndsAtItsBound)
{
    fwtest::LogCapture log(1);
    fwtest::OffsetClock clock;
    clock.standStill();
    fwtest::CurrentClockScope scope(&clock);
    fwtest::ThreadGate gate(std::chrono::seconds(30));
    QPointer<BodyWorker> w = new BodyWorker([&](BodyWorker&) { gate.hold(); });
    w->setObjectName(QStringLiteral("stuck"));
    w->start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return gate.reached(); }));
    KXWorker::stopAndDelete(w, 0);
    EXPECT_EQ(KXWorker::handedOffNames(), QStringList {QStringLiteral("KXWorker stuck")});
    // The clock goes to just before the bound, stays there a while, then reaches it.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 3)
            clock.advance(KXWorker::s_handedOffBoundMs - 1);
        else if (ticks == 6)
            clock.advance(1);
    });
    tick.start(10);
    const qint64 start = clock.steadyMs();
    EXPECT_FALSE(KXWorker::finishHandedOff());
    EXPECT_EQ(clock.steadyMs() - start, KXWorker::s_handedOffBoundMs);
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("past their bound of 6000 ms, going on without them: KXWorker stuck"))
                  .size(),
              1)
        << log.lines().join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(KXWorker::handedOffAlive(), 1);
    // Once it does end, it goes as any handed-off worker does.
    gate.open();
    EXPECT_TRUE(fwtest::pumpUntil([&] { return w.isNull(); }, 10000));
    EXPECT_FALSE(gate.timedOut());
    EXPECT_TRUE(KXWorker::handedOffNames().isEmpty());
}

// A worker run once, started again and handed off before its thread's first slot: it is
// deleted at the end of that second run, which the window's thread does not wait for.
TEST(KXWorker, AWorkerRestartedAndHandedOffAtOnceIsNotAwaitedOnTheWindowsThread)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> release {false};
        std::atomic<bool> second {false};
        std::atomic<bool> timedOut {false};
        QPointer<BodyWorker> w = new BodyWorker([&](BodyWorker&) {
            if (!second)
                return;
            // Released by the window's thread only.
            QDeadlineTimer limit(3000);
            while (!release && !limit.hasExpired())
                QThread::msleep(1);
            timedOut = !release;
        });
        w->start();
        ASSERT_TRUE(fwtest::waitForWorkerEnd(*w));
        second = true;
        w->start();
        KXWorker::stopAndDelete(w, 0);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { release = true; });
        tick.start(20);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return w.isNull(); }, 10000));
        EXPECT_FALSE(timedOut) << "the window's thread stood still until the run ended";
    }
}
