#pragma once
// A dialog closed with the adapter silent: what the close sends stays unanswered until it has
// reached the adapter, then the adapter answers again and the work the close handed off ends.

#include <functional>

#include "gapmeter.h"
#include "kxworker.h"
#include "radiocoprocessorpty.h"
#include "workerkit.h"

namespace fwtest {

// The longest miss of the window thread's 50 ms timer from close() until the handed-off work
// has ended (at most 20 s).
inline qint64 silentCloseGapMs(fwpeer::RadioCoprocessorPty& radio, const std::function<void()>& close)
{
    radio.setPaused(true);
    const qsizetype heard = radio.received().size();
    GapMeter gaps;
    close();
    pumpUntil([&] { return radio.received().size() > heard; }, 10000);
    radio.setPaused(false);
    pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000);
    gaps.stop();
    return gaps.longestMissMs();
}

}  // namespace fwtest
