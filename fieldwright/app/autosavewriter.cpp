/*
 * Queues copies by path and writes them one at a time on its own thread. write() fills the queue,
 * run() empties it, and tellFailures() turns the outcomes into signals. m_mutex guards the shared
 * state, and m_changed wakes both run() for work and finish() for its end.
 */
#include "autosavewriter.h"

#include <algorithm>

#include "rvmodel.h"

// The thread starts here; m_thread is declared last, so the members run() uses are already built.
AutoSaveWriter::AutoSaveWriter(QObject* parent) : QObject(parent), m_thread([this] { run(); }) {}

AutoSaveWriter::~AutoSaveWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void AutoSaveWriter::write(const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    write(path, [bytes] { return bytes; }, ownerOnly);
}

void AutoSaveWriter::write(const QString& path, std::function<QByteArray()> bytes, bool ownerOnly)
{
    {
        std::lock_guard lock(m_mutex);
        // A replaced copy keeps its place in the queue. One being written has already left it, so
        // the new copy is queued behind.
        const auto same = std::find_if(m_queue.begin(), m_queue.end(), [&](const Copy& c) { return c.path == path; });
        if (same != m_queue.end())
            *same = Copy{path, bytes, ownerOnly};
        else
            m_queue.push_back(Copy{path, bytes, ownerOnly});
    }
    m_changed.notify_all();
}

void AutoSaveWriter::finish()
{
    {
        std::unique_lock lock(m_mutex);
        // m_busy covers the copy that has left the queue but is still being written.
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }
    tellFailures();
}

void AutoSaveWriter::forgetFailures()
{
    std::lock_guard lock(m_mutex);
    m_told.reset();
}

void AutoSaveWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Stopping ends the loop only once the queue is empty, so the destructor's join waits for
        // the remaining copies.
        if (m_queue.empty())
            return;
        const Copy copy = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        // Making the bytes and writing them run unlocked, so write() need not wait for the disk.
        lock.unlock();
        QString cause;
        const bool written = RVModel::writeFileBytes(copy.path, copy.bytes(), copy.ownerOnly, cause);
        lock.lock();
        m_busy = false;
        // A disk that stays full fails every later copy too: told once, and
        // again at another path, for another cause or after a copy has been
        // written (each is in the log).
        bool tell = false;
        if (written) {
            tell = m_told.has_value();
            if (tell)
                m_outcomes.push_back(Outcome{{}, true});
            m_told.reset();
        } else {
            const Failure failure{copy.path, cause};
            // An empty m_told differs from any failure. Two equal failures at one path are told
            // once; a different path or cause is told again.
            tell = m_told != failure;
            if (tell)
                m_outcomes.push_back(Outcome{failure, false});
            m_told = failure;
        }
        if (tell)
            QMetaObject::invokeMethod(this, &AutoSaveWriter::tellFailures, Qt::QueuedConnection);
        m_changed.notify_all();
    }
}

void AutoSaveWriter::tellFailures()
{
    std::deque<Outcome> outcomes;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock and emitted without it, so a slot may call write(). A queued
        // call that comes after finish() finds nothing left to tell.
        outcomes.swap(m_outcomes);
    }
    for (const Outcome& o : outcomes) {
        if (o.written)
            emit writtenAgain();
        else
            emit writeFailed(o.failure.path, o.failure.cause);
    }
}
