#pragma once
// A clock that runs as the system clock does, real time and real timers, and
// that a test can also move on at once: advance() fires the timers that fall
// due on the way. So a held box moves the bounds of a window made on it
// without its test having to drive a clock.

#include <QObject>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <vector>

#include "kxclock.h"

namespace fwtest {

class RunningClock : public KXClock
{
public:
    RunningClock() = default;
    ~RunningClock() override;
    RunningClock(const RunningClock&) = delete;
    RunningClock& operator=(const RunningClock&) = delete;

    QTime timeOfDay() const override { return KXClock::timeOfDay().addMSecs(int(m_offset.load() % 86400000)); }
    qint64 steadyMs() const override { return KXClock::steadyMs() + m_offset.load(); }
    void pauseUntilWoken(QWaitCondition& wake, QMutex& mutex, int ms) override;
    KXClockTimer* createTimer(QObject* parent) override { return new Timer(this, parent); }

    // Moves the clock on by ms; the timers that fall due fire, in due order: at once in
    // the calling thread, else queued to theirs.
    void advance(qint64 ms);
    qint64 offset() const { return m_offset.load(); }

    // The one of the process, made on first use and never destroyed.
    static RunningClock& instance();

private:
    class Timer : public KXClockTimer
    {
    public:
        Timer(RunningClock* clock, QObject* parent);
        ~Timer() override;
        // Fires when due, then waits on real time for the next due time.
        void check();

    protected:
        void arm() override;
        void disarm() override;

    private:
        friend class RunningClock;
        void follow();
        RunningClock* m_clock;
        QTimer m_real;
        qint64 m_due = 0;  // on steadyMs()
        bool m_armed = false;
    };

    std::atomic<qint64> m_offset {0};
    mutable std::mutex m_timersLock;  // guards m_timers and the timers' due times
    std::vector<Timer*> m_timers;
};

}  // namespace fwtest
