#include "devicepause.h"

#include <atomic>

#include "kxclock.h"
#include "kxworker.h"

namespace {
std::atomic<DevicePause::Handler> s_handler {nullptr};
}

bool DevicePause::wait(int ms)
{
    if (const Handler h = s_handler.load())
        h(ms);
    else if (ms > 0)
        KXClock::current()->pause(ms);
    return !KXWorker::currentCancelled();
}

DevicePause::Handler DevicePause::setHandler(Handler handler)
{
    return s_handler.exchange(handler);
}
