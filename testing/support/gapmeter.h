#pragma once
// A 50 ms timer on the calling thread's event loop, on the real clock: how
// late its ticks come shows how long the thread (the window's) did not answer.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace fwtest {

class GapMeter
{
public:
    static constexpr int s_tickMs = 50;

    GapMeter()
    {
        m_timer.setInterval(s_tickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    // Ends the measure: the time since the last tick counts too.
    void stop()
    {
        if (!m_timer.isActive())
            return;
        m_longest = std::max(m_longest, m_since.elapsed());
        m_timer.stop();
    }
    // The most a tick came late, in real ms.
    qint64 longestMissMs() const { return std::max<qint64>(0, m_longest - s_tickMs); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

}  // namespace fwtest
