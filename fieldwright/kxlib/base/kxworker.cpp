#include "kxworker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QList>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <utility>

#include "kxclock.h"
#include "kxdebug.h"

namespace {

thread_local KXWorker* t_worker = nullptr;
std::atomic<int> g_handedOff {0};
thread_local const std::atomic<bool>* t_scopeFlag = nullptr;
thread_local KXWorker::StopDeadlineScope* t_deadline = nullptr;

// The handed-off workers not deleted yet, by name for the log of a wait that ends at its bound;
// overdue once a wait passed its bound with them running: no later wait waits for them again.
struct HandedOff
{
    QString name;
    bool overdue = false;
};
std::mutex g_namesLock;  // guards g_handedOffNames and g_overdue
QHash<const KXWorker*, HandedOff> g_handedOffNames;
int g_overdue = 0;
// GUI thread: the waits of finishHandedOff under way, ended once no worker they wait for is left.
QList<QEventLoop*> s_waits;

int awaitedAlive()
{
    std::lock_guard names(g_namesLock);
    return g_handedOff.load() - g_overdue;
}

// GUI thread: what waits for every worker handed off by stopAndDelete to be deleted.
QList<std::pair<QPointer<QObject>, std::function<void()>>> s_afterHandedOff;

void runAfterHandedOff()
{
    if (awaitedAlive() == 0)
        for (QEventLoop* loop : std::as_const(s_waits))
            loop->quit();
    if (g_handedOff.load() != 0)
        return;
    const auto due = std::exchange(s_afterHandedOff, {});
    for (const auto& [context, f] : due)
        if (context)
            f();
}

}  // namespace

KXWorker::KXWorker(QObject* parent) : QThread(parent), m_home(thread())
{
    // Both run on the worker's thread, before run() and after it.
    connect(this, &QThread::started, this, &KXWorker::onThreadStarted, Qt::DirectConnection);
    connect(this, &QThread::finished, this, &KXWorker::onThreadFinished, Qt::DirectConnection);
}

KXWorker::~KXWorker()
{
    if (isRunning() && !stop(s_stopMs))
        KXDebug(1, Q_FUNC_INFO) << "Bug:" << metaObject()->className() << objectName()
                                << "still running when deleted; waiting for it to end";
    // Past run() the thread still emits finished, which calls onThreadFinished, while
    // isRunning() already says false: wait until the thread is out.
    if (QThread::currentThread() != this)
        wait();
    std::lock_guard lock(m_endLock);
    if (m_handedOff) {
        std::lock_guard names(g_namesLock);
        if (g_handedOffNames.take(this).overdue)
            --g_overdue;
        --g_handedOff;
    }
}

QStringList KXWorker::handedOffNames()
{
    std::lock_guard names(g_namesLock);
    QStringList out;
    for (const HandedOff& h : std::as_const(g_handedOffNames))
        out << h.name;
    out.sort();
    return out;
}

int KXWorker::handedOffAlive()
{
    return g_handedOff.load();
}

void KXWorker::onThreadStarted()
{
    t_worker = this;
}

void KXWorker::onThreadFinished()
{
    t_worker = nullptr;
    // A worker that ran its slots in its own thread goes back to the thread that made it,
    // so that it can be deleted and signalled there.
    if (thread() == this && m_home)
        moveToThread(m_home);
    bool handedOff = false;
    {
        std::lock_guard lock(m_endLock);
        handedOff = m_handedOff;
    }
    if (handedOff)
        deleteAtHome(this);
}

void KXWorker::deleteAtHome(KXWorker* worker)
{
    // Not deleteLater: a deferred delete posted from another thread waits for an event loop
    // to return, and what waits for the worker's end would wait with it. Once the thread is
    // out (only its finish is left), the delete queues behind what its finished queued.
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->wait();
            QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

KXClock* KXWorker::clock() const
{
    return m_clock ? m_clock : KXClock::current();
}

void KXWorker::wake()
{
    {
        std::lock_guard lock(m_wakeLock);
        ++m_wakes;
    }
    m_wake.notify_all();
}

void KXWorker::cancel()
{
    qint64 unset = -1;
    m_stoppedAt.compare_exchange_strong(unset, clock()->steadyMs());
    m_stop = true;
    wake();
}

void KXWorker::clearCancel()
{
    m_stop = false;
    m_stoppedAt = -1;
}

bool KXWorker::stop(int ms)
{
    cancel();
    quit();
    if (QThread::currentThread() == this) {
        KXDebug(1, Q_FUNC_INFO) << "Bug:" << metaObject()->className() << objectName() << "asked to stop itself";
        return false;
    }
    if (wait(QDeadlineTimer(std::max(0, ms))))
        return true;
    KXDebug(1, Q_FUNC_INFO) << metaObject()->className() << objectName() << "did not stop within" << ms << "ms";
    return false;
}

void KXWorker::stopAndDelete(KXWorker* worker, int ms, std::shared_ptr<const void> keep)
{
    if (!worker)
        return;
    if (worker->stop(ms)) {
        delete worker;
        return;
    }
    KXDebug(1, Q_FUNC_INFO) << worker->metaObject()->className() << worker->objectName()
                            << "left to end on its own; deleted when it ends";
    // Its parent may go first: the worker must not be deleted with it.
    if (worker->parent() && worker->thread() == QThread::currentThread())
        worker->setParent(nullptr);
    // A keep may own no pointer, only a deleter: what counts is that it owns something.
    if (keep.use_count() > 0)
        connect(worker, &QObject::destroyed, [keep] {});
    // Deleted once its run is over: here when it is over already, else by the worker's thread
    // as it ends (finished may have gone out before this, while the thread is not yet out).
    // isFinished() is true from the thread's finish on, and false again at a restart's start().
    bool over = false;
    {
        std::lock_guard lock(worker->m_endLock);
        if (!worker->m_handedOff) {
            std::lock_guard names(g_namesLock);
            const QString name = QString::fromLatin1(worker->metaObject()->className());
            g_handedOffNames.insert(
                worker, {worker->objectName().isEmpty() ? name : name + QLatin1Char(' ') + worker->objectName()});
            ++g_handedOff;
        }
        worker->m_handedOff = true;
        over = worker->isFinished();
    }
    if (over)
        deleteAtHome(worker);
    // What waits for the handed-off workers runs once this one is gone too.
    connect(worker, &QObject::destroyed, qApp, [] { runAfterHandedOff(); }, Qt::QueuedConnection);
}

void KXWorker::whenHandedOffEnded(QObject* context, std::function<void()> f)
{
    s_afterHandedOff.append({context, std::move(f)});
    runAfterHandedOff();
}

bool KXWorker::finishHandedOff(const std::function<void(int)>& report, int boundMs)
{
    const int alive = awaitedAlive();
    if (alive == 0) {
        if (handedOffAlive() == 0)
            return true;
        KXDebug(100, Q_FUNC_INFO) << "Not waiting again for" << handedOffNames().join(QStringLiteral(", "))
                                  << "(past their bound already)";
        return false;
    }
    KXDebug(100, Q_FUNC_INFO) << "Waiting for" << alive << "worker(s) that outlived their dialogs";
    if (report)
        report(alive);
    QEventLoop loop;
    QObject context;
    bool pastBound = false;
    KXClock::current()->singleShot(std::max(0, boundMs), &context, [&loop, &pastBound] {
        pastBound = true;
        loop.quit();
    });
    s_waits.append(&loop);
    if (awaitedAlive() != 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    s_waits.removeOne(&loop);
    if (const int left = awaitedAlive(); left != 0 && pastBound) {
        {
            std::lock_guard names(g_namesLock);
            for (HandedOff& h : g_handedOffNames)
                if (!std::exchange(h.overdue, true))
                    ++g_overdue;
        }
        KXDebug(1, Q_FUNC_INFO) << left << "worker(s) still running past their bound of" << boundMs
                                << "ms, going on without them:" << handedOffNames().join(QStringLiteral(", "));
        return false;
    }
    KXDebug(100, Q_FUNC_INFO) << "The workers that outlived their dialogs have ended";
    return handedOffAlive() == 0;
}

bool KXWorker::waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    KXClock* c = clock();
    const qint64 deadline = c->steadyMs() + std::max(0, timeoutMs);
    const qint64 step = std::max(1, pollMs);
    for (;;) {
        quint64 seen = 0;
        {
            std::lock_guard lock(m_wakeLock);
            seen = m_wakes;
        }
        if (done())
            return true;
        if (isCancelled())
            return false;
        const qint64 left = deadline - c->steadyMs();
        if (left <= 0)
            return done();
        // A cancel or an answer wakes the wait at once; the clock is looked at every step.
        std::unique_lock lock(m_wakeLock);
        m_wake.wait_for(lock, std::chrono::milliseconds(std::min(left, step)),
                        [&] { return m_wakes != seen || m_stop.load(); });
    }
}

bool KXWorker::waitMs(int ms)
{
    waitUntil([] { return false; }, ms);
    return !isCancelled();
}

int KXWorker::ask(const std::function<void()>& emitQuestion, std::initializer_list<int> codes, int timeoutMs)
{
    m_answer = 0;
    // A stopped run asks nothing: nobody waits for the answer.
    if (isCancelled()) {
        KXDebug(300, Q_FUNC_INFO) << "question not asked: the stop flag is set";
        return 0;
    }
    emit sigAsking();
    if (emitQuestion)
        emitQuestion();
    // Asking only once the question is out, so whoever sees it can rely on that.
    m_asking = true;
    const auto accepted = [&] {
        const int a = m_answer.load();
        return a != 0 && (codes.size() == 0 || std::find(codes.begin(), codes.end(), a) != codes.end());
    };
    const bool got = waitUntil(accepted, timeoutMs);
    m_asking = false;
    if (!got)
        KXDebug(300, Q_FUNC_INFO) << (isCancelled() ? "question ended by the stop flag" : "question timed out");
    return got ? m_answer.load() : 0;
}

void KXWorker::answer(int code)
{
    m_answer = code;
    wake();
}

KXWorker* KXWorker::current()
{
    return t_worker;
}

const std::atomic<bool>* KXWorker::currentStopFlag()
{
    if (t_deadline && t_scopeFlag == &t_deadline->m_flag)
        t_deadline->expired();
    if (t_scopeFlag)
        return t_scopeFlag;
    return t_worker ? &t_worker->m_stop : nullptr;
}

bool KXWorker::currentCancelled()
{
    const std::atomic<bool>* flag = currentStopFlag();
    return flag && flag->load();
}

bool KXWorker::inCleanUp()
{
    return t_deadline && t_deadline->m_worker;
}

bool KXWorker::devicePause(KXClock* clock, int ms)
{
    constexpr qint64 step = 20;
    const std::atomic<bool>* flag = currentStopFlag();
    if (!flag) {
        clock->pause(ms);
        return true;
    }
    const qint64 deadline = clock->steadyMs() + ms;
    while (!currentCancelled()) {
        const qint64 left = deadline - clock->steadyMs();
        if (left <= 0)
            return true;
        clock->pause(int(std::min(left, step)));
    }
    return false;
}

KXWorker::StopFlagScope::StopFlagScope(const std::atomic<bool>& flag) : m_previous(t_scopeFlag)
{
    t_scopeFlag = &flag;
}

KXWorker::StopFlagScope::~StopFlagScope()
{
    t_scopeFlag = m_previous;
}

KXWorker::StopDeadlineScope::StopDeadlineScope() : StopDeadlineScope(-1)
{
}

KXWorker::StopDeadlineScope::StopDeadlineScope(qint64 stoppedAtMs) : m_worker(t_worker), m_from(stoppedAtMs)
{
    if (!m_worker)
        return;
    m_previous = t_scopeFlag;
    m_outer = t_deadline;
    t_scopeFlag = &m_flag;
    t_deadline = this;
}

KXWorker::StopDeadlineScope::~StopDeadlineScope()
{
    if (!m_worker)
        return;
    t_scopeFlag = m_previous;
    t_deadline = m_outer;
}

bool KXWorker::StopDeadlineScope::expired()
{
    if (!m_worker)
        return KXWorker::currentCancelled();
    if (m_flag.load())
        return true;
    qint64 at = m_worker->isCancelled() ? m_worker->stoppedAtMs() : -1;
    // A step chained after others of the same stop takes no bound of its own.
    if (m_from >= 0 && (at < 0 || m_from < at))
        at = m_from;
    if (at < 0 || m_worker->clock()->steadyMs() - at < s_finishMs)
        return false;
    KXDebug(100, Q_FUNC_INFO) << m_worker->metaObject()->className() << m_worker->objectName()
                              << "step cut" << s_finishMs << "ms after the stop";
    m_flag = true;
    return true;
}
