/*
 * Keeps each timer's due time on the moved clock, while a real QTimer waits out what is left of
 * it. Both the QTimer and advance() end in check(), which decides under the lock whether to ring,
 * so one due time rings once. The lock is let go before a timer fires.
 */
#include "runningclock.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>

namespace fwtest {

RunningClock::~RunningClock() = default;

void RunningClock::pauseUntilWoken(QWaitCondition& wake, QMutex& mutex, int ms)
{
    // Waits in real time; advance() does not shorten it.
    wake.wait(&mutex, ms);
}

RunningClock& RunningClock::instance()
{
    // Timers made on it may outlive any test; so does the clock.
    static RunningClock* clock = new RunningClock;
    return *clock;
}

void RunningClock::advance(qint64 ms)
{
    m_offset += std::max<qint64>(0, ms);
    const qint64 now = steadyMs();
    // Guarded pointers, as one timer's handler may delete another in the list.
    std::vector<QPointer<Timer>> due;
    {
        std::lock_guard lock(m_timersLock);
        std::vector<Timer*> ready;
        for (Timer* t : m_timers)
            if (t->m_armed && t->m_due <= now)
                ready.push_back(t);
        std::sort(ready.begin(), ready.end(), [](const Timer* a, const Timer* b) { return a->m_due < b->m_due; });
        for (Timer* t : ready)
            due.emplace_back(t);
    }
    for (const QPointer<Timer>& t : due) {
        if (!t)
            continue;
        // check() restarts a QTimer, which has to happen in that timer's own thread.
        if (t->thread() == QThread::currentThread())
            t->check();
        else
            QMetaObject::invokeMethod(t, [t] { if (t) t->check(); }, Qt::QueuedConnection);
    }
}

RunningClock::Timer::Timer(RunningClock* clock, QObject* parent) : KXClockTimer(parent), m_clock(clock), m_real(this)
{
    m_real.setSingleShot(true);
    m_real.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_real, &QTimer::timeout, this, [this] { check(); });
    std::lock_guard lock(clock->m_timersLock);
    clock->m_timers.push_back(this);
}

// Goes through m_clock, so the clock must outlive its timers.
RunningClock::Timer::~Timer()
{
    std::lock_guard lock(m_clock->m_timersLock);
    std::erase(m_clock->m_timers, this);
}

void RunningClock::Timer::arm()
{
    {
        std::lock_guard lock(m_clock->m_timersLock);
        m_due = m_clock->steadyMs() + interval();
        m_armed = true;
    }
    follow();
}

void RunningClock::Timer::disarm()
{
    {
        std::lock_guard lock(m_clock->m_timersLock);
        m_armed = false;
    }
    m_real.stop();
}

void RunningClock::Timer::check()
{
    bool ring = false;
    {
        std::lock_guard lock(m_clock->m_timersLock);
        const qint64 now = m_clock->steadyMs();
        if (m_armed && m_due <= now) {
            // With interval 100 and due at 1100, a check at 1350 rings once and sets 1450.
            ring = true;
            // Missed turns of a repeating timer are one, as a QTimer's are.
            if (isSingleShot())
                m_armed = false;
            else
                m_due = now + std::max(1, interval());
        }
    }
    if (ring) {
        // The handler may delete this timer.
        const QPointer<Timer> self(this);
        fire();
        if (!self)
            return;
    }
    // Reads the state afresh, since the handler may have stopped or restarted the timer.
    follow();
}

void RunningClock::Timer::follow()
{
    qint64 left = -1;
    {
        std::lock_guard lock(m_clock->m_timersLock);
        if (m_armed)
            left = std::max<qint64>(0, m_due - m_clock->steadyMs());
    }
    // A wait above the cap ends early; check() then finds nothing due and waits again.
    if (left < 0)
        m_real.stop();
    else
        m_real.start(int(std::min<qint64>(left, 1 << 30)));
}

}  // namespace fwtest
