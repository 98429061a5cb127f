#include "autosavewriter.h"

#include <algorithm>

#include "rvmodel.h"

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
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }
    tellFailures();
}

void AutoSaveWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        const Copy copy = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        QString cause;
        const bool written = RVModel::writeFileBytes(copy.path, copy.bytes(), copy.ownerOnly, cause);
        lock.lock();
        m_busy = false;
        // A disk that stays full fails every later copy too: told once, and
        // again only after a copy has been written (each is in the log).
        if (written) {
            m_failureTold = false;
        } else if (!m_failureTold) {
            m_failureTold = true;
            m_failures.push_back(Failure{copy.path, cause});
            QMetaObject::invokeMethod(this, &AutoSaveWriter::tellFailures, Qt::QueuedConnection);
        }
        m_changed.notify_all();
    }
}

void AutoSaveWriter::tellFailures()
{
    std::deque<Failure> failures;
    {
        std::lock_guard lock(m_mutex);
        failures.swap(m_failures);
    }
    for (const Failure& f : failures)
        emit writeFailed(f.path, f.cause);
}
