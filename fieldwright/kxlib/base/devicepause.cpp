#include "devicepause.h"

#include <QThread>

#include <atomic>

namespace {
std::atomic<DevicePause::Handler> s_handler {nullptr};
}

void DevicePause::wait(int ms)
{
    if (const Handler h = s_handler.load())
        h(ms);
    else if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

DevicePause::Handler DevicePause::setHandler(Handler handler)
{
    return s_handler.exchange(handler);
}
