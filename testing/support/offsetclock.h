#pragma once
// A clock that runs with the system clock plus an offset the test moves
// forward, so time-outs fire without waiting for them. Its timers run on the
// moved time alone: advance() fires those that fall due, in time order.

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "kxclock.h"

namespace fwtest {

class OffsetClock : public KXClock
{
public:
    OffsetClock() = default;
    ~OffsetClock() override
    {
        std::lock_guard lock(m_timersLock);
        for (Timer* t : m_timers)
            t->m_clock = nullptr;
    }
    OffsetClock(const OffsetClock&) = delete;
    OffsetClock& operator=(const OffsetClock&) = delete;

    QTime timeOfDay() const override
    {
        return (m_stoodAt.load() < 0 ? KXClock::timeOfDay() : m_stoodTime).addMSecs(int(m_offset.load()));
    }
    qint64 steadyMs() const override
    {
        const qint64 stood = m_stoodAt.load();
        return (stood < 0 ? KXClock::steadyMs() : stood) + m_offset.load();
    }
    void pause(int ms) override
    {
        if (!m_fastPause)
            KXClock::pause(ms);
        else if (t_lastStepped || ms <= 0)
            QThread::yieldCurrentThread();
        else
            // The last pause moved no time: this thread waits on another (a held gate,
            // advance(), a peer), so it leaves the processor to it instead of spinning.
            QThread::usleep(500);
        const qint64 stepMs = stepsNow() && (m_stepAnswerWaits || !t_inAnswerWait) ? m_stepPerPause.load() : 0;
        if (stepMs)
            m_offset += stepMs;
        t_lastStepped = stepMs > 0;
    }
    void pauseUntilWoken(QWaitCondition& wake, QMutex& mutex, int ms) override
    {
        t_inAnswerWait = true;
        KXClock::pauseUntilWoken(wake, mutex, ms);
        t_inAnswerWait = false;
    }
    KXClockTimer* createTimer(QObject* parent) override { return new Timer(this, parent); }

    // Moves the clock on by ms. Timers that fall due on the way fire in time order, each
    // with the clock at its due time: at once when the timer lives in the calling thread,
    // else queued to its thread.
    void advance(qint64 ms)
    {
        const qint64 target = m_offset.load() + std::max<qint64>(0, ms);
        for (;;) {
            QPointer<Timer> due;
            {
                std::lock_guard lock(m_timersLock);
                Timer* next = nullptr;
                for (Timer* t : m_timers)
                    if (t->m_armed && t->m_due <= target && (!next || t->m_due < next->m_due))
                        next = t;
                if (!next)
                    break;
                m_offset = std::max(m_offset.load(), next->m_due);
                if (next->isSingleShot())
                    next->m_armed = false;
                else
                    next->m_due += std::max(1, next->interval());
                due = next;
            }
            Timer* t = due.data();
            if (t && t->thread() == QThread::currentThread())
                t->ring();
            else if (t)
                QMetaObject::invokeMethod(t, [due] { if (due) due->ring(); }, Qt::QueuedConnection);
        }
        // A box held up by a timer that fired on the way moved the clock further itself.
        m_offset = std::max(m_offset.load(), target);
    }
    qint64 offset() const { return m_offset.load(); }
    // Timers of this clock that are running.
    int activeTimers() const
    {
        std::lock_guard lock(m_timersLock);
        return int(std::count_if(m_timers.begin(), m_timers.end(), [](const Timer* t) { return t->m_armed; }));
    }
    // Each pause moves the clock on by ms as well.
    void setStepPerPause(qint64 ms) { m_stepPerPause = ms; }
    void setFastPause(bool on) { m_fastPause = on; }
    // Off: the waits for an answer (pauseUntilWoken) do not step, only the plain pauses
    // do; so a device's pace runs on at once while its answer is awaited however long.
    void setStepAnswerWaits(bool on) { m_stepAnswerWaits = on; }
    // A device's pace (its plain pauses) runs on at once on any thread, a worker's as the
    // test's own, while its answers are awaited in real time.
    void paceAtOnce()
    {
        setStepPerPause(50);
        setStepAnswerWaits(false);
    }
    // A pause steps the clock on only while gate() answers true (called in the pausing
    // thread); so a wait for a peer's answer can stand until it comes. {} steps always.
    void setStepGate(std::function<bool()> gate)
    {
        std::lock_guard lock(m_gateLock);
        m_gate = std::move(gate);
        m_gated = bool(m_gate);
    }
    // The gate set, or {}.
    std::function<bool()> stepGate() const
    {
        std::lock_guard lock(m_gateLock);
        return m_gate;
    }
    // From now on only the moved time runs (the pauses' steps and advance()), so the
    // readings are the same on a fast machine and a slow one.
    void standStill()
    {
        m_stoodTime = KXClock::timeOfDay();
        m_stoodAt = KXClock::steadyMs();
    }

private:
    bool stepsNow() const
    {
        if (!m_gated)
            return true;
        std::lock_guard lock(m_gateLock);
        return !m_gate || m_gate();
    }

    class Timer : public KXClockTimer
    {
    public:
        Timer(OffsetClock* clock, QObject* parent) : KXClockTimer(parent), m_clock(clock)
        {
            std::lock_guard lock(clock->m_timersLock);
            clock->m_timers.push_back(this);
        }
        ~Timer() override
        {
            if (OffsetClock* c = clockLocked()) {
                std::lock_guard lock(c->m_timersLock);
                std::erase(c->m_timers, this);
            }
        }
        void ring() { fire(); }

    protected:
        void arm() override
        {
            if (OffsetClock* c = clockLocked()) {
                std::lock_guard lock(c->m_timersLock);
                m_due = c->m_offset.load() + interval();
                m_armed = true;
            }
        }
        void disarm() override
        {
            if (OffsetClock* c = clockLocked()) {
                std::lock_guard lock(c->m_timersLock);
                m_armed = false;
            }
        }

    private:
        friend class OffsetClock;
        OffsetClock* clockLocked() const { return m_clock.load(); }
        std::atomic<OffsetClock*> m_clock;
        qint64 m_due = 0;    // on the moved time (the offset)
        bool m_armed = false;
    };

    std::atomic<qint64> m_offset {0};
    std::atomic<qint64> m_stepPerPause {0};
    std::atomic<bool> m_fastPause {false};
    std::atomic<bool> m_stepAnswerWaits {true};
    static inline thread_local bool t_inAnswerWait = false;
    static inline thread_local bool t_lastStepped = true;
    QTime m_stoodTime;                 // set before m_stoodAt
    std::atomic<qint64> m_stoodAt {-1};  // the system's steady time it stands at, or -1
    std::atomic<bool> m_gated {false};
    mutable std::mutex m_gateLock;  // guards m_gate
    std::function<bool()> m_gate;
    mutable std::mutex m_timersLock;  // guards m_timers and the timers' due times
    std::vector<Timer*> m_timers;
};

}  // namespace fwtest
