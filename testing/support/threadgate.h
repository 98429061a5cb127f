#pragma once
// Holds the thread that meets it (a peer answering a worker) until the test
// opens it, or 10 s have passed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace fwtest {

struct ThreadGate
{
    void hold()
    {
        std::unique_lock l(lock);
        reached = true;
        if (!opened.wait_for(l, std::chrono::seconds(10), [&] { return open; }))
            timedOut = true;
    }
    void release()
    {
        {
            std::lock_guard l(lock);
            open = true;
        }
        opened.notify_all();
    }
    // Closed again for the next thread, once the one it held has gone on.
    void reset()
    {
        std::lock_guard l(lock);
        open = false;
        reached = false;
        timedOut = false;
    }
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> reached {false};
    std::atomic<bool> timedOut {false};
};

}  // namespace fwtest
