#pragma once
// Makes one fixture blink so that the user finds it on site: a thread of its
// own, since every step is a blocking command through the shared adapter.
// It reports its state by a queued signal; the owner ends it with
// KXWorker::stopAndDelete. Its stop is the worker's stop flag, which also ends
// the device waits.

#include <QString>

#include <atomic>
#include <memory>

#include "kxdebug.h"
#include "kxworker.h"

class EmberGateway;
class Gateway;
class PMU;

class Blinker : public KXWorker
{
    Q_OBJECT

public:
    enum State { ReadingSettings = 0, Blinking = 1, CannotCommunicate = 2, CommunicationLost = 3 };

    // gateway: the adapter the fixture is reached through, kept alive by this
    // blinker for its whole life (null: every command fails). fixture is not owned.
    Blinker(std::shared_ptr<EmberGateway> gateway, PMU* fixture, bool useMinimumLevel, int halfPeriodMs,
            QObject* parent = nullptr);
    // Stops the thread within the workers' bound (owners hand a running blinker to
    // KXWorker::stopAndDelete, so that none waits longer).
    ~Blinker() override;

    int state() const { return m_state.load(); }
    PMU* fixture() const { return m_fixture; }

signals:
    void sigStatus(bool ok, QString text, bool error);
    void sigJoinDialog();

protected:
    void run() override;
    virtual void updateStateMachine(KXResult result);

private:
    // A sleep on the clock that the stop flag ends; false when stopped.
    bool sleepMs(int ms);
    // One hand-blink write, retried every 250 ms; false when the thread is to end.
    template <typename Write>
    bool writeRetried(Write write, bool updateBefore);

    std::atomic<int> m_state {ReadingSettings};
    std::shared_ptr<EmberGateway> m_gateway;
    PMU* m_fixture;
    const bool m_useMinimumLevel;
    const int m_halfPeriodMs;
};
