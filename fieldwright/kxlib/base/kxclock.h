#pragma once
// Clock of the link and gateway time-outs, of the workers' waits and of the
// timers that pace polls and time-outs. Production uses system(); tests hand
// an object, or install for all, a clock they can move forward.

#include <QDateTime>
#include <QObject>
#include <QTime>
#include <QtGlobal>

#include <functional>

class KXClockTimer;
class QMutex;
class QWaitCondition;

class KXClock
{
public:
    virtual ~KXClock() = default;
    // Time of day, as the gateway time-outs measure it (elapsedMsecs).
    virtual QTime timeOfDay() const;
    // Local date and time, as the update schedule counts days.
    virtual QDateTime currentDateTime() const;
    // Monotonic milliseconds.
    virtual qint64 steadyMs() const;
    // One poll pause of a wait: yields the processor, then sleeps; on a thread with a stop
    // flag (KXWorker::currentStopFlag) the flag ends the sleep within 20 ms.
    virtual void pause(int ms);
    // One poll pause that the condition ends early; mutex is locked by the
    // caller and again on return. The system clock waits on the condition;
    // any other clock pauses as its pause() does.
    virtual void pauseUntilWoken(QWaitCondition& wake, QMutex& mutex, int ms);

    // A stopped timer that this clock runs (a QTimer in production), owned by parent and
    // living in the calling thread.
    virtual KXClockTimer* createTimer(QObject* parent);

    // Calls f once, in context's thread, ms after now on this clock; not when context is
    // destroyed first.
    void singleShot(int ms, QObject* context, std::function<void()> f);

    static KXClock* system();
    // The clock of code that is handed none: system() unless another was installed.
    static KXClock* current();
    // Installs the clock current() answers (nullptr: system() again); returns the previous one.
    static KXClock* setCurrent(KXClock* clock);
};

// A single-shot or repeating timer on a KXClock, for polls and time-outs (100 ms to
// seconds). Made by KXClock::createTimer; stopped when it is destroyed.
class KXClockTimer : public QObject
{
    Q_OBJECT

public:
    ~KXClockTimer() override;

    void setSingleShot(bool on) { m_singleShot = on; }
    bool isSingleShot() const { return m_singleShot; }
    void setInterval(int ms) { m_intervalMs = qMax(0, ms); }
    int interval() const { return m_intervalMs; }
    bool isActive() const { return m_active; }

    // Starts (or restarts) the timer with its interval, or with ms as its new interval.
    void start();
    void start(int ms);
    void stop();

signals:
    void timeout();

protected:
    explicit KXClockTimer(QObject* parent);
    // The clock's side: run the timer from now, with the interval and kind set.
    virtual void arm() = 0;
    virtual void disarm() = 0;
    // Called by the clock when the time is up: emits timeout(), and a single-shot timer stops.
    void fire();

private:
    int m_intervalMs = 0;
    bool m_singleShot = false;
    bool m_active = false;
};
