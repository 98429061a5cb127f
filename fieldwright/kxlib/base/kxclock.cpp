#include "kxclock.h"

#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "kxworker.h"

namespace {

std::atomic<KXClock*> s_current {nullptr};

// The production timer: a QTimer of the calling thread's event loop.
class QtClockTimer : public KXClockTimer
{
public:
    explicit QtClockTimer(QObject* parent) : KXClockTimer(parent), m_timer(this)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { fire(); });
    }

protected:
    void arm() override
    {
        m_timer.setSingleShot(isSingleShot());
        m_timer.start(interval());
    }
    void disarm() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

}  // namespace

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
    const std::atomic<bool>* stop = KXWorker::currentStopFlag();
    if (!stop) {
        QThread::msleep(static_cast<unsigned long>(std::max(0, ms)));
        return;
    }
    // A thread with a stop flag sleeps in short steps, so that the flag ends the pause.
    constexpr int step = 20;
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(ms);
    while (!KXWorker::currentCancelled()) {
        const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
        if (left <= 0)
            return;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, step)));
    }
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

KXClockTimer* KXClock::createTimer(QObject* parent)
{
    return new QtClockTimer(parent);
}

void KXClock::singleShot(int ms, QObject* context, std::function<void()> f)
{
    KXClockTimer* timer = createTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &KXClockTimer::timeout, context, [timer, f = std::move(f)] {
        const std::function<void()> call = f;  // f may delete context, and with it this closure
        timer->deleteLater();
        call();
    });
    timer->start(ms);
}

KXClock* KXClock::system()
{
    static SystemClock clock;
    return &clock;
}

KXClock* KXClock::current()
{
    KXClock* c = s_current.load();
    return c ? c : system();
}

KXClock* KXClock::setCurrent(KXClock* clock)
{
    return s_current.exchange(clock);
}

KXClockTimer::KXClockTimer(QObject* parent) : QObject(parent) {}

KXClockTimer::~KXClockTimer() = default;

void KXClockTimer::start()
{
    m_active = true;
    arm();
}

void KXClockTimer::start(int ms)
{
    setInterval(ms);
    start();
}

void KXClockTimer::stop()
{
    m_active = false;
    disarm();
}

void KXClockTimer::fire()
{
    if (!m_active)
        return;
    if (m_singleShot) {
        m_active = false;
        disarm();
    }
    emit timeout();
}
