#include "workerkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>

#include "kxclock.h"
#include "kxworker.h"
#include "networklocker.h"
#include "offsetclock.h"

namespace fwtest {

CurrentClockScope::CurrentClockScope(KXClock* clock) : m_previous(KXClock::setCurrent(clock)) {}

CurrentClockScope::~CurrentClockScope()
{
    KXClock::setCurrent(m_previous);
}

bool pumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= ms)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool answerWorker(KXWorker& worker, int code, int ms)
{
    if (!pumpUntil([&] { return worker.isAsking(); }, ms))
        return false;
    worker.answer(code);
    return true;
}

bool waitForWorkerEnd(KXWorker& worker, int ms)
{
    // isRunning() is false while the thread is still emitting finished; wait() is not.
    return pumpUntil([&] { return worker.wait(QDeadlineTimer(0)); }, ms);
}

void moveClock(OffsetClock& clock, qint64 ms)
{
    clock.advance(ms);
    QCoreApplication::processEvents();
}

bool moveClockUntil(OffsetClock& clock, const std::function<bool()>& done, qint64 stepMs, int ms)
{
    return pumpUntil(
        [&] {
            if (done())
                return true;
            moveClock(clock, stepMs);
            return done();
        },
        ms);
}

bool networkLockIsHeld(const QString& nwid)
{
    std::atomic<bool> giveUp {false};
    auto taken = std::async(std::launch::async, [&] {
        const KXWorker::StopFlagScope scope(giveUp);
        const bool ok = NetworkLocker::Instance()->waitToJoin(nwid);
        if (ok)
            NetworkLocker::Instance()->releaseNetworkLock(nwid);
        return ok;
    });
    if (taken.wait_for(std::chrono::milliseconds(300)) != std::future_status::ready)
        giveUp = true;
    return !taken.get();
}

}  // namespace fwtest
