#pragma once
// A dialog's clean-up that talks to a device (restores, a leave), on a worker of its own
// handed off at once: the window's thread waits for no exchange. The work runs to its end
// within the workers' bound (KXWorker::StopDeadlineScope) and touches only what it was given.
// The clean-ups of one close share that bound: one chained after others of the close (the
// leave after the restores) runs to its end only until s_finishMs after the close, not after
// its own start, so that together they end within what a quit or a map change waits for
// (KXWorker::finishHandedOff); and since that bound is below the adapter's text command
// time-out, on a silent adapter they stand in front of the next run for less than one exchange
// would: no exchange of theirs waits out its own time-out.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "kxworker.h"

class CloseWork : public KXWorker
{
    Q_OBJECT

public:
    // closedAtMs: the close the work is a clean-up of (closedAt()); -1: the close is now, at the
    // hand-off.
    CloseWork(const QString& name, std::function<void()> work, qint64 closedAtMs = -1);
    ~CloseWork() override;

    // GUI thread: starts the worker and hands it off (KXWorker::stopAndDelete); keep lives until
    // it is deleted. A caller that must follow its end (AdapterJoin::leaveAfter) does so between
    // making it and this.
    void handOff(std::shared_ptr<const void> keep = {});
    // The same, made and handed off in one step.
    static void runHandedOff(const QString& name, std::function<void()> work, std::shared_ptr<const void> keep = {},
                             qint64 closedAtMs = -1);
    // GUI thread: the time of the close (steady ms on KXClock::current()) for a clean-up chained
    // after before: the earliest stop among those still running, else now.
    static qint64 closedAt(const QList<QPointer<QObject>>& before = {});

protected:
    void run() override;

private:
    std::function<void()> m_work;
    qint64 m_closedAt = -1;
};

class QWidget;

// A device exchange a press starts (a search, a join, a leave), on a worker of its own while the
// window's thread runs its events: the caller waits for its end as before, the window answers
// meanwhile, and a cancel (the press's window closed) ends the wait at once; the worker, handed
// off then, ends at its stop flag within the workers' bound.
class PressWork : public KXWorker
{
    Q_OBJECT

public:
    PressWork(const QString& name, std::function<void()> work);
    ~PressWork() override;

    // GUI thread: a press's exchange with no wait on the window's thread: work runs on a worker
    // of its own, the caller returns at once, and then runs on the window's thread (queued) once
    // work has ended. When owner's window closes or hides, owner is deleted, or drop() is called
    // first, the worker's stop flag is set and it is handed off (keep lives until it is
    // deleted; its questions close unanswered) and then never runs, though work's end was
    // queued before. On a window shut already nothing starts: null, then never runs. work
    // touches only what it was given; then looks up what it uses again.
    static QPointer<PressWork> startThen(QWidget* owner, const QString& name, std::function<void()> work,
                                         std::function<void()> then, std::shared_ptr<const void> keep = {});
    // GUI thread: ends a press that startThen() made, as its window's close does; nothing for null
    // or for one that has ended.
    static void drop(const QPointer<PressWork>& press);
    // GUI thread: whether press (made by startThen()) is still at work: its then has not run yet.
    static bool isRunning(const QPointer<PressWork>& press);

    // GUI thread: waits for a worker that runs, turning the window's events; false when ended()
    // came first.
    static bool waitFor(KXWorker* worker, const std::function<bool()>& ended);
    // Whether window, shown now, was closed (or deleted) since: the cancel of a press's wait.
    static std::function<bool()> closedSince(QWidget* window);
    // Any thread: f on the window's thread. Another thread waits for it; its stop flag ends the
    // wait first (false). f runs only while its asker waits: not for a stopped thread, nor for
    // a press whose wait (waitFor) has ended; the box f shows (through the prompt layer) closes
    // unanswered when either comes while it is up (PromptAsker); false then too.
    static bool onWindowThread(std::function<void()> f);

protected:
    void run() override;

private:
    std::function<void()> m_work;
    // The end of the wait for this press (waitFor's ended), GUI thread: its questions go with it.
    std::function<bool()> m_waitEnded;
    // startThen(): what watches its window, GUI thread (deleted when the press ends or is dropped).
    QPointer<QObject> m_watch;
};

// A value the user moves (a slider, level buttons) written on a worker, the latest value
// winning: while one write is out the newest value waits (those it replaces are never sent);
// when the write ends the newest goes out, so the value last set always reaches the device.
// Each write is a PressWork::startThen of owner's: its window's close ends them.
// One value's write of a LatestValuePress.
struct ValueWrite
{
    std::function<void()> work;  // on the worker: touches only what it was given
    std::function<void()> then;  // on the window's thread at its end, before the next value goes
    std::shared_ptr<const void> keep;
};

class LatestValuePress
{
public:
    using Write = ValueWrite;
    // make(value): the write of one value, made on the window's thread when it goes out.
    LatestValuePress(QWidget* owner, QString name, std::function<Write(int value)> make);
    ~LatestValuePress();

    // GUI thread: value goes out now, or after the write out ends (replacing any waiting).
    void set(int value);
    // GUI thread: a write is out, or a value waits.
    bool isBusy() const;
    // GUI thread: the write out let go (PressWork::drop) and the waiting value forgotten.
    void drop();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
