#pragma once
// QCoreApplication::exit() outside a running loop leaves the thread quitting:
// every later loop (a modal dialog's, a test's wait) then ends at once.

#include <QThread>

namespace fwtest {

// Takes the calling thread out of quitting, without running a loop:
// QThread::exec() after the thread's own exit() returns at once and clears it.
inline void clearQuitting()
{
    struct Access : QThread
    {
        using QThread::exec;
    };
    QThread* thread = QThread::currentThread();
    thread->exit(0);
    (thread->*&Access::exec)();
}

}  // namespace fwtest
