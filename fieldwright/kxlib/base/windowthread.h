#pragma once
// The window's thread of the process, which never waits on a device: it has no stop flag, and
// a device may take seconds to answer, or never answer. Every link looks here as an exchange
// begins (the serial line link, the adapters' conversations, the sockets of the Ethernet
// gateways); one begun on that thread is a programming fault: it goes on, and the fault
// handler is told.

#include <QString>

#include <functional>

class QThread;

class WindowThread
{
public:
    // Set by the program once its application exists (and by the test programs); null (the
    // default): no thread is checked.
    static void set(QThread* thread);
    static QThread* get();
    // Whether the calling thread is the window's.
    static bool isCurrent();
    // At the start of an exchange with a device: on the window's thread, the fault handler is
    // told the device's name (device() is asked only then); the default logs the fault.
    static void checkExchange(const std::function<QString()>& device);
    // Called with the device's name for each such exchange (any thread). Test programs install
    // one that fails the test. Returns the handler it replaces.
    static std::function<void(const QString& device)> setFaultHandler(
        std::function<void(const QString& device)> handler);
};
