#pragma once
// Base of every workflow worker: a thread of its own that its dialog starts, a
// stop flag any thread may set, waits that end at their KXClock time-out or at
// that flag, a question to the dialog, and a stop that waits a bounded time.
// Device waits below (cable, gateway, network lock) look at the stop flag of
// the thread they run on, so a cancel ends them too.

#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>

class KXClock;

class KXWorker : public QThread
{
    Q_OBJECT

public:
    // How long a dialog's stop waits for its worker to end.
    static constexpr int s_stopMs = 5000;
    // How long the window's thread gives a worker whose stop flag it set to end at it before
    // handing it off: well within what keeps the window answering.
    static constexpr int s_graceMs = 100;
    // How long a step that runs to its end (StopDeadlineScope) goes on after the stop flag is
    // set: then its waits end as a stop ends them, so that the worker ends within s_stopMs.
    static constexpr int s_finishMs = s_stopMs - 1000;
    // Poll step of the waits: a dialog's answer is looked for this often.
    static constexpr int s_pollMs = 100;
    // Longest wait for a person's answer to a worker's question.
    static constexpr int s_answerMs = 30 * 60 * 1000;

    explicit KXWorker(QObject* parent = nullptr);
    // A worker still running is stopped within s_stopMs; one that does not end then is
    // logged and awaited without limit (a running thread must not be destroyed). Owners
    // hand a running worker to stopAndDelete instead, so that no close waits for it.
    ~KXWorker() override;

    // Clock of the worker's waits (KXClock::current() unless set).
    void setClock(KXClock* clock) { m_clock = clock; }
    KXClock* clock() const;

    // Any thread: asks the worker to end. Every wait of the worker returns at once.
    void cancel();
    // Clears the stop flag before the worker is started again.
    void clearCancel();
    bool isCancelled() const { return m_stop.load(); }
    const std::atomic<bool>& stopFlag() const { return m_stop; }

    // Sets the stop flag, ends the thread's event loop and waits at most ms for the thread
    // to end. True when it ended (or never ran); false, logged, when it is still running.
    bool stop(int ms = s_stopMs);
    // GUI thread: stops the worker and deletes it; one that does not end within ms is logged,
    // taken from its parent and deleted once its thread ends. keep (what its run uses that the caller
    // lets go of) lives until the worker is deleted.
    static void stopAndDelete(KXWorker* worker, int ms = s_stopMs, std::shared_ptr<const void> keep = {});
    // Workers handed off by stopAndDelete and not deleted yet.
    static int handedOffAlive();
    // GUI thread: calls f once every worker handed off by stopAndDelete has been deleted (at
    // once when none is left); not when context is destroyed first.
    static void whenHandedOffEnded(QObject* context, std::function<void()> f);
    // How long finishHandedOff waits: handed-off workers end within s_stopMs of their stop.
    static constexpr int s_handedOffBoundMs = s_stopMs + 1000;
    // GUI thread, before the map's records are freed or replaced: returns once every worker
    // handed off has been deleted and what it sent this thread before has been delivered. This
    // thread's events run meanwhile, input events held back, so that windows paint and the
    // workers' deliveries reach the map first. report(alive) is called first when any is alive.
    // True when they ended; false, logged with the names of those still running, when boundMs
    // on KXClock passed first (a worker that ignores its stop must not hold the caller for ever;
    // what it delivers later is for the map it began on, dropped once that map closed).
    static bool finishHandedOff(const std::function<void(int alive)>& report = {},
                                int boundMs = s_handedOffBoundMs);
    // Class and object names of the handed-off workers not deleted yet.
    static QStringList handedOffNames();
    // Steady ms on the worker's clock when its stop flag was set, or -1 while it is not.
    qint64 stoppedAtMs() const { return m_stoppedAt.load(); }

    // Waits ms on the clock. False when the stop flag ended the wait first.
    bool waitMs(int ms);
    // Waits until done() answers true, looking every pollMs; false at the time-out (on the
    // clock) or when the stop flag is set. done() is asked once more at the time-out.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = s_pollMs);

    // A question to the dialog: clears the answer, calls emitQuestion (which emits the
    // question's signal, queued to the dialog), then waits for answer() with one of codes
    // (any non-zero code when codes is empty). Returns that answer, or 0 when the stop flag
    // or the time-out ended the wait; 0 at once, nothing emitted, when the flag is set already.
    int ask(const std::function<void()>& emitQuestion, std::initializer_list<int> codes = {},
            int timeoutMs = s_answerMs);
    // Any thread (the dialog): the answer to the question asked; on a value the question
    // does not accept the worker keeps waiting. Data that goes with the answer is written
    // before it.
    void answer(int code);
    // Whether the worker waits for an answer, and the last answer given.
    bool isAsking() const { return m_asking.load(); }
    int lastAnswer() const { return m_answer.load(); }

    // The worker running on the calling thread, or null.
    static KXWorker* current();
    // The stop flag the calling thread's device waits look at, or null when none: the flag of
    // the innermost StopFlagScope, else that of the worker running on this thread.
    static const std::atomic<bool>* currentStopFlag();
    // Whether that flag is set (false when there is none).
    static bool currentCancelled();
    // Whether the calling thread runs a step that runs to its end (a StopDeadlineScope on a
    // worker's thread): a clean-up, whose exchanges go out after the stop, its waits ending at
    // the scope's deadline.
    static bool inCleanUp();
    // Whether a device command of the calling thread sends nothing and fails at once: its stop
    // flag is set and it runs no clean-up. Every cable's command looks here before it sends.
    static bool stoppedOutsideCleanUp() { return currentCancelled() && !inCleanUp(); }
    // A pause of a device conversation: ms on clock, in short steps on a thread with a stop
    // flag so that the flag ends it (one clock pause elsewhere). False when the flag ended it.
    static bool devicePause(KXClock* clock, int ms);

    // Gives the calling thread a stop flag for its device waits while the scope lives, for
    // threads that are not workers. Scopes nest.
    class StopFlagScope
    {
    public:
        explicit StopFlagScope(const std::atomic<bool>& flag);
        ~StopFlagScope();
        StopFlagScope(const StopFlagScope&) = delete;
        StopFlagScope& operator=(const StopFlagScope&) = delete;

    private:
        const std::atomic<bool>* m_previous;
    };

    // On a worker's thread: a step that must not be cut half-way (a network move, a clean-up)
    // is not ended by the worker's stop flag while the scope lives, until s_finishMs (on the
    // worker's clock) after that flag was set; from then on the step's waits end as a stop
    // ends them. Off a worker's thread it changes nothing.
    class StopDeadlineScope
    {
    public:
        StopDeadlineScope();
        // The same for a step chained after others of one stop (a close's leave after its
        // restores): the deadline counts from stoppedAtMs (steady ms on the worker's clock) when
        // that comes before the worker's own stop, so that the whole chain ends within
        // s_finishMs of it. -1: the worker's own stop, as above.
        explicit StopDeadlineScope(qint64 stoppedAtMs);
        ~StopDeadlineScope();
        StopDeadlineScope(const StopDeadlineScope&) = delete;
        StopDeadlineScope& operator=(const StopDeadlineScope&) = delete;
        // Whether the deadline has come (the step's waits end at once).
        bool expired();

    private:
        friend class KXWorker;
        KXWorker* m_worker;
        qint64 m_from = -1;
        std::atomic<bool> m_flag {false};
        const std::atomic<bool>* m_previous = nullptr;
        StopDeadlineScope* m_outer = nullptr;
    };

signals:
    // Emitted from the worker's thread when it starts waiting for an answer.
    void sigAsking();

private:
    void wake();
    void onThreadStarted();
    void onThreadFinished();
    // Deletes a worker handed off, once queued to the thread it lives in.
    static void deleteAtHome(KXWorker* worker);

    KXClock* m_clock = nullptr;
    QThread* m_home = nullptr;
    std::atomic<bool> m_stop {false};
    std::atomic<qint64> m_stoppedAt {-1};
    std::atomic<bool> m_asking {false};
    std::atomic<int> m_answer {0};
    std::mutex m_endLock;  // guards m_handedOff
    bool m_handedOff = false;
    std::mutex m_wakeLock;  // guards m_wakes
    std::condition_variable m_wake;
    quint64 m_wakes = 0;
};
