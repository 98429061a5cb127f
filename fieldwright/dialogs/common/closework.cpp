#include "closework.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "kxclock.h"
#include "kxdebug.h"
#include "promptasker.h"

CloseWork::CloseWork(const QString& name, std::function<void()> work, qint64 closedAtMs)
    : m_work(std::move(work)), m_closedAt(closedAtMs)
{
    setObjectName(name);
}

CloseWork::~CloseWork() = default;

void CloseWork::handOff(std::shared_ptr<const void> keep)
{
    QThread::start();
    KXWorker::stopAndDelete(this, 0, std::move(keep));
}

void CloseWork::runHandedOff(const QString& name, std::function<void()> work, std::shared_ptr<const void> keep,
                             qint64 closedAtMs)
{
    (new CloseWork(name, std::move(work), closedAtMs))->handOff(std::move(keep));
}

qint64 CloseWork::closedAt(const QList<QPointer<QObject>>& before)
{
    qint64 at = KXClock::current()->steadyMs();
    for (const QPointer<QObject>& o : before)
        if (auto* w = qobject_cast<KXWorker*>(o.data());
            w && w->isCancelled() && w->stoppedAtMs() >= 0 && w->clock() == KXClock::current())
            at = std::min(at, w->stoppedAtMs());
    return at;
}

void CloseWork::run()
{
    // Handed off stopped at once: the work runs to its end, within the workers' bound counted
    // from its close.
    KXWorker::StopDeadlineScope toItsEnd(m_closedAt);
    std::function<void()> work = std::exchange(m_work, {});
    if (work)
        work();
}

PressWork::PressWork(const QString& name, std::function<void()> work) : m_work(std::move(work))
{
    setObjectName(name);
}

PressWork::~PressWork() = default;

void PressWork::run()
{
    std::function<void()> work = std::exchange(m_work, {});
    if (work)
        work();
}

namespace {

// Watches a press's window for its close; deleted at the press's end, or with its window,
// when it hands the press off.
class PressWatch : public QObject
{
public:
    PressWatch(QWidget* owner, PressWork* press, std::shared_ptr<const void> keep)
        : QObject(owner), m_press(press), m_keep(std::move(keep)), m_top(owner->window())
    {
        m_top->installEventFilter(this);
    }
    ~PressWatch() override
    {
        if (m_top)
            m_top->removeEventFilter(this);
        if (!m_ended)
            KXWorker::stopAndDelete(m_press, 0, std::move(m_keep));
    }
    // The press ended: it is deleted by its end, no longer handed off.
    void end()
    {
        m_ended = true;
        if (m_top)
            m_top->removeEventFilter(this);
    }
    // Its window closed or hidden since the press began: its end, though queued before, is not
    // taken; the watch hands the press off as it goes.
    bool shut() const { return m_shut || !m_top || !m_top->isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A minimize hides the window too, and leaves it visible: the press goes on.
        if (watched == m_top && event->type() == QEvent::Hide && !m_top->isVisible() && !m_shut) {
            m_shut = true;
            deleteLater();
        }
        return false;
    }

private:
    PressWork* m_press;
    std::shared_ptr<const void> m_keep;
    QPointer<QWidget> m_top;
    bool m_ended = false;
    bool m_shut = false;
};

}  // namespace

QPointer<PressWork> PressWork::startThen(QWidget* owner, const QString& name, std::function<void()> work,
                                         std::function<void()> then, std::shared_ptr<const void> keep)
{
    // Its window is shut already: nothing starts, as a close would have ended it.
    if (!owner || !owner->window()->isVisible())
        return {};
    auto* press = new PressWork(name, std::move(work));
    auto* watch = new PressWatch(owner, press, std::move(keep));
    press->m_watch = watch;
    const QPointer<PressWatch> watching(watch);
    press->m_waitEnded = [watching] { return !watching || watching->shut(); };
    QObject::connect(
        press, &QThread::finished, watch,
        [press, watch, then = std::move(then)] {
            // Its end came in the turn of its window's close, queued before the close: the
            // watch, going, hands the press off and then never runs.
            if (watch->shut()) {
                watch->deleteLater();
                return;
            }
            watch->end();
            press->m_watch = nullptr;
            watch->deleteLater();
            press->wait();
            // Deleted later: this call lives in it.
            press->deleteLater();
            if (then)
                then();
        },
        Qt::QueuedConnection);
    const QPointer<PressWork> started(press);
    press->start();
    return started;
}

void PressWork::drop(const QPointer<PressWork>& press)
{
    if (press && press->m_watch)
        delete press->m_watch.data();
}

bool PressWork::isRunning(const QPointer<PressWork>& press)
{
    return press && press->m_watch;
}

bool PressWork::waitFor(KXWorker* worker, const std::function<bool()>& ended)
{
    if (auto* press = qobject_cast<PressWork*>(worker))
        press->m_waitEnded = ended;
    const QPointer<KXWorker> watched(worker);
    for (;;) {
        if (!watched || watched->isFinished())
            return true;
        if (ended && ended())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (watched)
            watched->wait(QDeadlineTimer(5));
    }
}

std::function<bool()> PressWork::closedSince(QWidget* window)
{
    QWidget* top = window ? window->window() : nullptr;
    if (!top || !top->isVisible())
        return [] { return false; };
    return [top = QPointer<QWidget>(top)] { return !top || !top->isVisible(); };
}

bool PressWork::onWindowThread(std::function<void()> f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        f();
        return true;
    }
    // A stopped run asks nothing: nobody waits for the answer.
    if (KXWorker::currentCancelled())
        return false;
    struct Call
    {
        std::mutex lock;
        std::condition_variable done;
        bool ran = false;
        bool skipped = false;  // f was not run: its asker had stopped waiting
        std::shared_ptr<PromptAsker> asker = std::make_shared<PromptAsker>();
    };
    auto call = std::make_shared<Call>();
    // Taken on the asker's thread: its stop flag, and the press whose wait may end first.
    const std::atomic<bool>* flag = KXWorker::currentStopFlag();
    const QPointer<KXWorker> asker(KXWorker::current());
    QMetaObject::invokeMethod(
        app,
        [call, flag, asker, f = std::move(f)] {
            auto* press = qobject_cast<PressWork*>(asker.data());
            const std::function<bool()> ended = press ? press->m_waitEnded : std::function<bool()>();
            bool stopped = false;
            {
                // Under the lock an asker not withdrawn still waits: its stop flag is there to read.
                std::lock_guard locked(call->lock);
                stopped = call->asker->isWithdrawn() || (flag && flag->load()) || (ended && ended());
            }
            if (!stopped) {
                // The press's wait ended while the box is up (its window closed): the box goes.
                QTimer watch;
                if (ended) {
                    QObject::connect(&watch, &QTimer::timeout, [&] {
                        if (ended())
                            call->asker->withdraw();
                    });
                    watch.start(20);
                }
                PromptAsker::Scope asking(call->asker);
                f();
            }
            std::lock_guard locked(call->lock);
            call->skipped = stopped;
            call->ran = true;
            call->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock locked(call->lock);
    while (!call->ran) {
        if (KXWorker::currentCancelled()) {
            // The box showing closes unanswered; what f writes then goes nowhere.
            call->asker->withdraw();
            return false;
        }
        call->done.wait_for(locked, std::chrono::milliseconds(20));
    }
    // Not shown, or closed with its press's window: no answer to take.
    return !call->asker->isWithdrawn() && !call->skipped;
}

struct LatestValuePress::State
{
    QPointer<QWidget> owner;
    QString name;
    std::function<Write(int)> make;
    QPointer<PressWork> press;
    std::optional<int> waiting;

    static void start(const std::shared_ptr<State>& state, int value)
    {
        if (!state->owner)
            return;
        Write write = state->make(value);
        const std::weak_ptr<State> weak = state;
        state->press = PressWork::startThen(
            state->owner, state->name, std::move(write.work),
            [weak, then = std::move(write.then)] {
                const std::shared_ptr<State> s = weak.lock();
                if (!s)
                    return;
                s->press = nullptr;
                if (then)
                    then();
                // then may have closed the window or dropped the rest.
                if (s->waiting && s.use_count() > 1)
                    start(s, *std::exchange(s->waiting, std::nullopt));
            },
            std::move(write.keep));
    }
};

LatestValuePress::LatestValuePress(QWidget* owner, QString name, std::function<Write(int value)> make)
    : m_state(std::make_shared<State>())
{
    m_state->owner = owner;
    m_state->name = std::move(name);
    m_state->make = std::move(make);
}

LatestValuePress::~LatestValuePress()
{
    drop();
}

void LatestValuePress::set(int value)
{
    if (PressWork::isRunning(m_state->press)) {
        m_state->waiting = value;
        return;
    }
    m_state->waiting.reset();
    State::start(m_state, value);
}

bool LatestValuePress::isBusy() const
{
    return PressWork::isRunning(m_state->press) || m_state->waiting.has_value();
}

void LatestValuePress::drop()
{
    m_state->waiting.reset();
    PressWork::drop(std::exchange(m_state->press, nullptr));
}
