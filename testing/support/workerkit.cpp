#include "workerkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "kxclock.h"
#include "kxworker.h"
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

}  // namespace fwtest
