#pragma once
// One lock per wireless network that a network identifier names: a thread
// takes it before it moves a gateway or the USB adapter onto the network and
// gives it back when its work there is done.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

class QThread;

class NetworkLocker
{
public:
    static NetworkLocker* Instance();

    // While it lives, a wait of the calling thread that meets a lock another thread holds is
    // said first: report gets inUseText once, before the wait begins. Nested: the inner one.
    class WaitReport
    {
    public:
        explicit WaitReport(std::function<void(const QString&)> report);
        ~WaitReport();
        WaitReport(const WaitReport&) = delete;
        WaitReport& operator=(const WaitReport&) = delete;

    private:
        friend class NetworkLocker;
        std::function<void(const QString&)> m_report;
        WaitReport* m_outer;
    };
    // What a run waiting for the network's lock says.
    static QString inUseText(const QString& nwid);
    // What a hold that gave the network's lock up to a run waiting for it says.
    static QString takenText(const QString& nwid);
    // Says text through the calling thread's innermost WaitReport; nothing without one. For the
    // other waits of a run that go through the same scope (the adapter's).
    static void reportWait(const QString& text);

    // Takes the network's lock, waiting as long as it takes, or until the stop flag of the
    // calling thread (KXWorker) is set. True for the adapter's child network "Z01", which is
    // never locked; false for an identifier that names no lock of the table, or when the stop
    // flag ended the wait (nothing is taken).
    bool waitToJoin(const QString& nwid);
    // Whether a thread holds the network's lock now (false for the child network and for an
    // identifier outside the table): what a wait for it is about to meet.
    bool isHeld(const QString& nwid);
    // Whether a thread waits for the network's lock now (in waitToJoin): a hold that may give
    // way (a discovery between its rounds) gives it back for that run.
    bool isWaitedFor(const QString& nwid);
    // Gives the lock back. False for an identifier outside the table, or when another
    // thread took the lock last (the lock is freed all the same).
    bool releaseNetworkLock(const QString& nwid);
    // The thread holding the lock gives it to thread to, which then releases it as its own (a
    // clean-up finished on a thread of its own). False, logged, when the caller does not hold
    // it; the lock then stays as it was.
    bool handOver(const QString& nwid, QThread* to);

    NetworkLocker(const NetworkLocker&) = delete;
    NetworkLocker& operator=(const NetworkLocker&) = delete;

private:
    NetworkLocker() = default;
    // The table place of an identifier; false when it has none.
    static bool place(const QString& nwid, quint32& group, quint32& freq);
    // The place of a lock the caller holds or hands on. None (-1), with the caller's result, for
    // the child network (never locked: true) and for an identifier without a place (a bug,
    // logged for function: false).
    static std::pair<int, int> placeOfHeld(const QString& nwid, bool& result, const char* function);

    static constexpr int s_groups = 9;
    static constexpr int s_freqs = 17;
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_held[s_groups][s_freqs] = {};
    int m_waiting[s_groups][s_freqs] = {};
    std::atomic<QThread*> m_owner[s_groups][s_freqs] = {};
};
