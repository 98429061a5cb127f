#pragma once
// Clock of the link and gateway time-outs. Production uses system(); tests
// hand a link or gateway a clock they can move forward.

#include <QDateTime>
#include <QTime>
#include <QtGlobal>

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
    // One poll pause of a wait: yields the processor, then sleeps.
    virtual void pause(int ms);
    // One poll pause that the condition ends early; mutex is locked by the
    // caller and again on return. The system clock waits on the condition;
    // any other clock pauses as its pause() does.
    virtual void pauseUntilWoken(QWaitCondition& wake, QMutex& mutex, int ms);

    static KXClock* system();
};
