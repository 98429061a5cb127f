#pragma once
// A clock that runs with the system clock plus an offset the test moves
// forward, so time-outs fire without waiting for them.

#include <QThread>

#include <atomic>

#include "kxclock.h"

namespace fwtest {

class OffsetClock : public KXClock
{
public:
    QTime timeOfDay() const override { return KXClock::timeOfDay().addMSecs(int(m_offset.load())); }
    qint64 steadyMs() const override { return KXClock::steadyMs() + m_offset.load(); }
    void pause(int ms) override
    {
        if (m_fastPause)
            QThread::yieldCurrentThread();
        else
            KXClock::pause(ms);
        m_offset += m_stepPerPause;
    }
    void advance(qint64 ms) { m_offset += ms; }
    // Each pause moves the clock on by ms as well.
    void setStepPerPause(qint64 ms) { m_stepPerPause = ms; }
    void setFastPause(bool on) { m_fastPause = on; }

private:
    std::atomic<qint64> m_offset {0};
    std::atomic<qint64> m_stepPerPause {0};
    std::atomic<bool> m_fastPause {false};
};

}  // namespace fwtest
