#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "crudevent.h"

namespace solvane::client {

// Bounded queue of change events between the event reader and one consumer.
class EventQueue
{
public:
    explicit EventQueue(size_t capacity) : m_capacity(capacity) {}

    // Waits for room (or a waiting reader when the capacity is 0); false once closed.
    bool push(const CrudEvent& event);
    // Puts the event only when there is room or a reader waiting; false when dropped.
    bool tryPush(const CrudEvent& event);
    // The next event; nothing once the queue is closed and empty.
    std::optional<CrudEvent> pop();
    void close();
    size_t size() const;

private:
    bool roomLocked() const;

    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CrudEvent> m_events;
    size_t m_waitingReaders = 0;
    bool m_closed = false;
};

}  // namespace solvane::client
