#pragma once
// Holds the threads that come to it until the test opens it, or a limit has passed: a
// worker held there ignores its stop flag, as one in a device exchange that never returns.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace fwtest {

class ThreadGate
{
public:
    explicit ThreadGate(std::chrono::milliseconds limit = std::chrono::seconds(15)) : m_limit(limit) {}
    ~ThreadGate() { open(); }

    void hold()
    {
        std::unique_lock l(m_lock);
        m_reached = true;
        if (!m_opened.wait_for(l, m_limit, [this] { return m_open; }))
            m_timedOut = true;
    }
    void open()
    {
        {
            std::lock_guard l(m_lock);
            m_open = true;
        }
        m_opened.notify_all();
    }
    // Closed again for the next thread, once the one it held has gone on.
    void reset()
    {
        std::lock_guard l(m_lock);
        m_open = false;
        m_reached = false;
        m_timedOut = false;
    }
    bool reached() const { return m_reached.load(); }
    // A thread was let go by the limit, not by open().
    bool timedOut() const { return m_timedOut.load(); }

private:
    const std::chrono::milliseconds m_limit;
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
    std::atomic<bool> m_reached {false};
    std::atomic<bool> m_timedOut {false};
};

}  // namespace fwtest
