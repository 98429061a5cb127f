#include "kxclock.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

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

void KXClock::pauseUntilWoken(QWaitCondition&, QMutex& mutex, int ms)
{
    mutex.unlock();
    pause(ms);
    mutex.lock();
}

namespace {

class SystemClock : public KXClock
{
public:
    void pauseUntilWoken(QWaitCondition& wake, QMutex& mutex, int ms) override { wake.wait(&mutex, ms); }
};

}  // namespace

KXClock* KXClock::system()
{
    static SystemClock clock;
    return &clock;
}
