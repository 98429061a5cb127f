/*
 * Swaps in a DevicePause handler that notes each length in a static list under a mutex, and puts
 * the earlier handler back on destruction, so nested scopes must end in reverse order.
 */
#pragma once
// Records the device pauses a test causes instead of waiting them out.

#include <QList>
#include <QMutex>

#include "devicepause.h"

namespace fwtest {

class DevicePauses
{
public:
    DevicePauses()
    {
        // The list outlives each object, so it is emptied before the new handler can add to it.
        clear();
        m_previous = DevicePause::setHandler(&DevicePauses::record);
    }
    ~DevicePauses() { DevicePause::setHandler(m_previous); }
    DevicePauses(const DevicePauses&) = delete;
    DevicePauses& operator=(const DevicePauses&) = delete;

    static QList<int> taken()
    {
        QMutexLocker locker(&lock());
        return list();
    }
    static void clear()
    {
        QMutexLocker locker(&lock());
        list().clear();
    }

private:
    DevicePause::Handler m_previous = nullptr;
    static void record(int ms)
    {
        QMutexLocker locker(&lock());
        list().append(ms);
    }
    static QMutex& lock()
    {
        static QMutex m;
        return m;
    }
    static QList<int>& list()
    {
        static QList<int> l;
        return l;
    }
};

}  // namespace fwtest
