#include "networklocker.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

#include "kxdebug.h"
#include "kxworker.h"
#include "rvnetwork.h"

namespace {

const QString s_childNetwork = QStringLiteral("Z01");

QString threadText(QThread* thread)
{
    return QString::number(reinterpret_cast<quintptr>(thread));
}

thread_local NetworkLocker::WaitReport* t_waitReport = nullptr;

}  // namespace

NetworkLocker::WaitReport::WaitReport(std::function<void(const QString&)> report)
    : m_report(std::move(report)), m_outer(t_waitReport)
{
    t_waitReport = this;
}

NetworkLocker::WaitReport::~WaitReport()
{
    t_waitReport = m_outer;
}

QString NetworkLocker::inUseText(const QString& nwid)
{
    return QCoreApplication::translate("NetworkLocker", "%1 is in use by another run; waiting").arg(nwid);
}

QString NetworkLocker::takenText(const QString& nwid)
{
    return QCoreApplication::translate("NetworkLocker", "%1 taken by another run").arg(nwid);
}

void NetworkLocker::reportWait(const QString& text)
{
    if (t_waitReport && t_waitReport->m_report)
        t_waitReport->m_report(text);
}

NetworkLocker* NetworkLocker::Instance()
{
    static NetworkLocker locker;
    return &locker;
}

bool NetworkLocker::place(const QString& nwid, quint32& group, quint32& freq)
{
    bool encrypted = false;  // A05 and A05E share a lock
    if (!RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq, &encrypted))
        return false;
    // Group 26 ("Z") has no place among the nine groups of the table.
    return group < quint32(s_groups) && freq >= 1 && freq < quint32(s_freqs);
}

std::pair<int, int> NetworkLocker::placeOfHeld(const QString& nwid, bool& result, const char* function)
{
    result = nwid == s_childNetwork;
    quint32 group = 0;
    quint32 freq = 0;
    if (result)
        return {-1, -1};
    if (place(nwid, group, freq))
        return {int(group), int(freq)};
    KXDebug(1, function) << QStringLiteral("Bug: groupAndFreqFromNwid failed for %1").arg(nwid);
    return {-1, -1};
}

bool NetworkLocker::waitToJoin(const QString& nwid)
{
    if (nwid == s_childNetwork)
        return true;
    quint32 group = 0;
    quint32 freq = 0;
    if (!place(nwid, group, freq))
        return false;
    {
        std::unique_lock lock(m_lock);
        if (m_held[group][freq] && t_waitReport && t_waitReport->m_report) {
            // Said outside the table's lock: the report may take its time.
            lock.unlock();
            t_waitReport->m_report(inUseText(nwid));
            lock.lock();
        }
        // Counted while it waits: a hold that gives way to a waiting run sees it.
        struct Waiting
        {
            int& count;
            explicit Waiting(int& c) : count(c) { ++count; }
            ~Waiting() { --count; }
        } waiting(m_waiting[group][freq]);
        if (KXWorker::currentStopFlag()) {
            // A worker's wait looks at its stop flag between short waits, read again at each
            // wake: inside a StopDeadlineScope the flag is the scope's, set at its deadline.
            while (m_held[group][freq]) {
                if (KXWorker::currentCancelled()) {
                    KXDebug(900, Q_FUNC_INFO) << QStringLiteral("NetworkLocker wait for %1 cancelled").arg(nwid);
                    return false;
                }
                m_released.wait_for(lock, std::chrono::milliseconds(20));
            }
        } else {
            m_released.wait(lock, [&] { return !m_held[group][freq]; });
        }
        m_held[group][freq] = true;
    }
    QThread* self = QThread::currentThread();
    m_owner[group][freq] = self;
    KXDebug(900, Q_FUNC_INFO) << QStringLiteral("NetworkLocker locked %1 on thread %2").arg(nwid, threadText(self));
    return true;
}

bool NetworkLocker::isHeld(const QString& nwid)
{
    quint32 group = 0;
    quint32 freq = 0;
    if (nwid == s_childNetwork || !place(nwid, group, freq))
        return false;
    std::lock_guard lock(m_lock);
    return m_held[group][freq];
}

bool NetworkLocker::isWaitedFor(const QString& nwid)
{
    quint32 group = 0;
    quint32 freq = 0;
    if (nwid == s_childNetwork || !place(nwid, group, freq))
        return false;
    std::lock_guard lock(m_lock);
    return m_waiting[group][freq] > 0;
}

bool NetworkLocker::releaseNetworkLock(const QString& nwid)
{
    bool result = false;
    const auto [group, freq] = placeOfHeld(nwid, result, Q_FUNC_INFO);
    if (group < 0)
        return result;
    QThread* self = QThread::currentThread();
    QThread* owner = m_owner[group][freq];
    const bool own = owner == self;
    if (own)
        KXDebug(900, Q_FUNC_INFO) << QStringLiteral("NetworkLocker unlocked %1 on thread %2").arg(nwid, threadText(self));
    else
        KXDebug(1, Q_FUNC_INFO) << QStringLiteral("Bug: NetworkLocker tried to unlock %1 from the wrong thread %2, expecting %3")
                                       .arg(nwid, threadText(self), threadText(owner));
    {
        std::lock_guard lock(m_lock);
        m_held[group][freq] = false;
    }
    m_released.notify_all();
    return own;
}

bool NetworkLocker::handOver(const QString& nwid, QThread* to)
{
    bool result = false;
    const auto [group, freq] = placeOfHeld(nwid, result, Q_FUNC_INFO);
    if (group < 0)
        return result;
    QThread* self = QThread::currentThread();
    {
        std::lock_guard lock(m_lock);
        if (!m_held[group][freq] || m_owner[group][freq] != self) {
            KXDebug(1, Q_FUNC_INFO)
                << QStringLiteral("Bug: NetworkLocker asked by thread %1 to hand over %2, which it does not hold")
                       .arg(threadText(self), nwid);
            return false;
        }
        m_owner[group][freq] = to;
    }
    KXDebug(900, Q_FUNC_INFO) << QStringLiteral("NetworkLocker handed %1 over from thread %2 to thread %3")
                                     .arg(nwid, threadText(self), threadText(to));
    return true;
}

