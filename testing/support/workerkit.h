#pragma once
// Test kit of the workers: answer a worker's question as its dialog would,
// move the test clock, wait a bounded time for a condition while the calling
// thread's events (queued signals, timers) are handled.

#include <QString>
#include <QtGlobal>

#include <functional>

class KXClock;
class KXWorker;

namespace fwtest {

class OffsetClock;

// Installs clock as KXClock::current() while the scope lives.
class CurrentClockScope
{
public:
    explicit CurrentClockScope(KXClock* clock);
    ~CurrentClockScope();
    CurrentClockScope(const CurrentClockScope&) = delete;
    CurrentClockScope& operator=(const CurrentClockScope&) = delete;

private:
    KXClock* m_previous;
};

// Handles the calling thread's events until done() answers true or ms of real time have
// passed; answers done().
bool pumpUntil(const std::function<bool()>& done, int ms = 2000);

// Waits (at most ms) until the worker asks its dialog a question, then gives it the answer
// code. False when no question came.
bool answerWorker(KXWorker& worker, int code, int ms = 2000);

// Waits (at most ms) until the worker's thread has ended.
bool waitForWorkerEnd(KXWorker& worker, int ms = 2000);

// Whether another thread finds the network's lock taken: it gives up after a short wait.
bool networkLockIsHeld(const QString& nwid);

// Moves the test clock on by ms: its timers in this thread fire on the way, and the events
// they queued here are handled.
void moveClock(OffsetClock& clock, qint64 ms);
// Moves the test clock on by stepMs at a time, handling events between the steps, until
// done() answers true or ms of real time have passed; answers done(). For waits on other
// threads, which take their start time when they get to it.
bool moveClockUntil(OffsetClock& clock, const std::function<bool()>& done, qint64 stepMs = 100, int ms = 2000);

}  // namespace fwtest
