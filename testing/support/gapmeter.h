#pragma once
// A 50 ms timer on the calling thread's event loop, on the real clock: how
// late its ticks come shows how long the thread (the window's) did not answer.
// Time the thread spent ready but waiting for a processor (a loaded machine,
// a test pinned to one core) is not the thread's own doing: where the kernel
// tells it (/proc/thread-self/schedstat), it is taken off each gap.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace fwtest {

// The calling thread's time ready to run but not running, in ms; -1 where the kernel does not tell.
inline qint64 runQueueWaitMs()
{
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f)
        return -1;
    unsigned long long onCpu = 0;
    unsigned long long waiting = 0;
    const int read = std::fscanf(f, "%llu %llu", &onCpu, &waiting);
    std::fclose(f);
    return read == 2 ? qint64(waiting / 1000000ull) : -1;
}

// The longest gap between marks of one thread, less the processor waits inside each.
class ThreadGaps
{
public:
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_waited = runQueueWaitMs();
    }
    // A mark now, on the measured thread: the gap since the last one counts.
    void mark()
    {
        qint64 gap = m_since.restart();
        const qint64 waited = runQueueWaitMs();
        if (waited >= 0 && m_waited >= 0)
            gap = std::max<qint64>(0, gap - (waited - m_waited));
        m_waited = waited;
        m_longest = std::max(m_longest, gap);
    }
    qint64 longestMs() const { return m_longest; }

private:
    QElapsedTimer m_since;
    qint64 m_waited = -1;
    qint64 m_longest = 0;
};

class GapMeter
{
public:
    static constexpr int s_tickMs = 50;

    GapMeter()
    {
        m_timer.setInterval(s_tickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_gaps.mark(); });
        m_gaps.start();
        m_timer.start();
    }
    // Ends the measure: the time since the last tick counts too.
    void stop()
    {
        if (!m_timer.isActive())
            return;
        m_gaps.mark();
        m_timer.stop();
    }
    // The most a tick came late, in real ms.
    qint64 longestMissMs() const { return std::max<qint64>(0, m_gaps.longestMs() - s_tickMs); }

private:
    QTimer m_timer;
    ThreadGaps m_gaps;
};

}  // namespace fwtest
