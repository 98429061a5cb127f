#pragma once
// A test clock that holds the first thread of a worker of type W to read it (a pause or the
// time of day) at its gate, whatever the worker's stop flag says: a device exchange that
// never returns. Disarmed, it holds nobody until armed: a run held from a point of its own.

#include <QTime>

#include <atomic>

#include "kxworker.h"
#include "offsetclock.h"
#include "threadgate.h"

namespace fwtest {

template <typename W>
class HoldingClock : public OffsetClock
{
public:
    QTime timeOfDay() const override
    {
        holdHere();
        return OffsetClock::timeOfDay();
    }
    void pause(int ms) override
    {
        holdHere();
        OffsetClock::pause(ms);
    }

    mutable ThreadGate gate;
    std::atomic<bool> armed {true};

private:
    void holdHere() const
    {
        if (armed.load() && qobject_cast<W*>(KXWorker::current()) && !gate.reached())
            gate.hold();
    }
};

}  // namespace fwtest
