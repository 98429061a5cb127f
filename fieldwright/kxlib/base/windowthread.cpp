#include "windowthread.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <utility>

#include "kxdebug.h"

namespace {

std::atomic<QThread*> s_windowThread {nullptr};
std::mutex s_handlerLock;  // guards handler()

std::function<void(const QString&)>& handler()
{
    static std::function<void(const QString&)> h;
    return h;
}

}  // namespace

void WindowThread::set(QThread* thread)
{
    s_windowThread.store(thread);
}

QThread* WindowThread::get()
{
    return s_windowThread.load();
}

bool WindowThread::isCurrent()
{
    QThread* window = s_windowThread.load();
    return window && QThread::currentThread() == window;
}

void WindowThread::checkExchange(const std::function<QString()>& device)
{
    if (!isCurrent())
        return;
    const QString name = device ? device() : QString();
    std::function<void(const QString&)> told;
    {
        std::lock_guard locked(s_handlerLock);
        told = handler();
    }
    if (told)
        told(name);
    else
        KXDebug(1, Q_FUNC_INFO) << "Bug: an exchange with" << name << "on the window's thread";
}

std::function<void(const QString&)> WindowThread::setFaultHandler(std::function<void(const QString& device)> h)
{
    std::lock_guard locked(s_handlerLock);
    return std::exchange(handler(), std::move(h));
}
