#include "kxclock.h"

#include <QThread>

#include <chrono>

QTime KXClock::timeOfDay() const
{
    return QTime::currentTime();
}

QDateTime KXClock::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

qint64 KXClock::steadyMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void KXClock::pause(int ms)
{
    QThread::yieldCurrentThread();
    QThread::msleep(ms);
}

KXClock* KXClock::system()
{
    static KXClock clock;
    return &clock;
}
