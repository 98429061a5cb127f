#pragma once
// A test clock that holds the first thread of a worker of type W to read it (a pause or the
// time of day) at its gate, whatever the worker's stop flag says: a device exchange that
// never returns.

#include <QTime>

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

private:
    void holdHere() const
    {
        if (qobject_cast<W*>(KXWorker::current()) && !gate.reached())
            gate.hold();
    }
};

}  // namespace fwtest
