#include "eventqueue.h"

namespace solvane::client {

bool EventQueue::roomLocked() const
{
    return m_events.size() < m_capacity || m_events.size() < m_waitingReaders;
}

bool EventQueue::push(const CrudEvent& event)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_closed || roomLocked(); });
    if (m_closed)
        return false;
    m_events.push_back(event);
    m_changed.notify_all();
    return true;
}

bool EventQueue::tryPush(const CrudEvent& event)
{
    std::lock_guard lock(m_mutex);
    if (m_closed || !roomLocked())
        return false;
    m_events.push_back(event);
    m_changed.notify_all();
    return true;
}

std::optional<CrudEvent> EventQueue::pop()
{
    std::unique_lock lock(m_mutex);
    ++m_waitingReaders;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_closed || !m_events.empty(); });
    --m_waitingReaders;
    if (m_events.empty())
        return std::nullopt;
    CrudEvent event = m_events.front();
    m_events.pop_front();
    m_changed.notify_all();
    return event;
}

void EventQueue::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

size_t EventQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_events.size();
}

}  // namespace solvane::client
