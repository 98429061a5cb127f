/*
 * Drives timers and one-off calls made by a hand-moved test clock, then runs the same interface
 * against the system clock and the real event loop. A timer is created from the clock with an
 * owner, connected and started, and it fires only when advance or moveClock carries the clock over
 * its due time. The slots count rounds or note the clock's offset, so the checks compare exact
 * virtual milliseconds and do not depend on the machine's speed.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QSignalSpy>

#include <memory>

#include "kxclock.h"
#include "offsetclock.h"
#include "workerkit.h"

TEST(KXClockTimer, TestClockFiresSingleShotOnceAndRepeatingEveryInterval)
{
    QElapsedTimer wall;
    wall.start();
    fwtest::OffsetClock clock;
    QObject owner;
    KXClockTimer* timeout = clock.createTimer(&owner);
    timeout->setSingleShot(true);
    KXClockTimer* poll = clock.createTimer(&owner);
    int timeouts = 0;
    int polls = 0;
    QObject::connect(timeout, &KXClockTimer::timeout, &owner, [&] { ++timeouts; });
    QObject::connect(poll, &KXClockTimer::timeout, &owner, [&] { ++polls; });
    timeout->start(15000);
    poll->start(250);

    // One millisecond short of the time-out: 14999 / 250 gives 59 whole intervals. The next
    // millisecond brings both the 60th poll and the time-out at 15000.
    clock.advance(14999);
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(polls, 59);
    fwtest::moveClock(clock, 1);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(polls, 60);
    EXPECT_FALSE(timeout->isActive());
    EXPECT_TRUE(poll->isActive());
    // Fifteen virtual seconds must cost under one real second, which shows that nothing waited.
    EXPECT_LT(wall.elapsed(), 1000);
}

TEST(KXClockTimer, TestClockFiresEachTimerAtItsDueTimeInOrder)
{
    fwtest::OffsetClock clock;
    QObject owner;
    QList<std::pair<QString, qint64>> fired;
    const auto timer = [&](const QString& name, int ms, bool single) {
        KXClockTimer* t = clock.createTimer(&owner);
        t->setSingleShot(single);
        // The name is captured by value because the slot outlives this helper's call. Reading the
        // offset inside the slot shows that the clock stands at the timer's due time, not already
        // at the target of the advance.
        QObject::connect(t, &KXClockTimer::timeout, &owner, [&, name] { fired.append({name, clock.offset()}); });
        t->start(ms);
        return t;
    };
    timer("late", 1000, true);
    KXClockTimer* poll = timer("poll", 400, false);
    timer("early", 100, true);
    clock.advance(1000);
    EXPECT_EQ(fired, (QList<std::pair<QString, qint64>> {
                         {"early", 100}, {"poll", 400}, {"poll", 800}, {"late", 1000}}));
    EXPECT_EQ(clock.offset(), 1000);

    // Stopped, the timer fires no more; restarted, it counts from the restart.
    fired.clear();
    poll->stop();
    clock.advance(1000);
    EXPECT_TRUE(fired.isEmpty());
    // Started without an argument, the timer keeps its 400 ms interval. The clock stands at 2000
    // here, so the next round is due at 2400.
    poll->start();
    clock.advance(399);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(1);
    EXPECT_EQ(fired, (QList<std::pair<QString, qint64>> {{"poll", 2400}}));
}

TEST(KXClockTimer, TimeoutSlotMayRestartStopOrDeleteItsTimer)
{
    fwtest::OffsetClock clock;
    QObject owner;
    // A time-out that restarts itself twice (a retry), then stops.
    KXClockTimer* retry = clock.createTimer(&owner);
    retry->setSingleShot(true);
    int retries = 0;
    // Fires at 500, 1000 and 1500; the third round does not restart it.
    QObject::connect(retry, &KXClockTimer::timeout, &owner, [&] {
        if (++retries < 3)
            retry->start(500);
    });
    retry->start(500);
    // A poll that ends itself on its third round by deleting its timer.
    KXClockTimer* poll = clock.createTimer(&owner);
    int polls = 0;
    QObject::connect(poll, &KXClockTimer::timeout, &owner, [&] {
        // The timer goes away inside its own signal at 300, so the clock must not touch it after
        // the slot returns.
        if (++polls == 3)
            delete poll;
    });
    poll->start(100);
    clock.advance(5000);
    EXPECT_EQ(retries, 3);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(KXClockTimer, SingleShotCallsOnceAndNotAfterItsContextIsGone)
{
    fwtest::OffsetClock clock;
    int calls = 0;
    QObject kept;
    clock.singleShot(100, &kept, [&] { ++calls; });
    auto gone = std::make_unique<QObject>();
    // Adds 10 so that a wrong call here gives 11 and can't be mistaken for the first call running
    // twice.
    clock.singleShot(100, gone.get(), [&] { calls += 10; });
    gone.reset();
    fwtest::moveClock(clock, 1000);
    EXPECT_EQ(calls, 1);
}

TEST(KXClockTimer, SystemClockRunsOnTheEventLoop)
{
    KXClock* clock = KXClock::system();
    QObject owner;
    KXClockTimer* poll = clock->createTimer(&owner);
    QSignalSpy polls(poll, &KXClockTimer::timeout);
    poll->start(20);
    int once = 0;
    clock->singleShot(20, &owner, [&] { ++once; });
    EXPECT_TRUE(fwtest::pumpUntil([&] { return polls.count() >= 3 && once == 1; }));
    poll->stop();
    EXPECT_EQ(once, 1);
}

TEST(KXClockTimer, InstalledClockIsTheCurrentOne)
{
    EXPECT_EQ(KXClock::current(), KXClock::system());
    fwtest::OffsetClock clock;
    {
        fwtest::CurrentClockScope scope(&clock);
        EXPECT_EQ(KXClock::current(), &clock);
    }
    EXPECT_EQ(KXClock::current(), KXClock::system());
}
