#pragma once
// A simulated fixture unit on a pseudo-terminal: the program under test opens
// slavePath() as its serial device; request lines end with a carriage return,
// reply lines with a carriage return and a line feed.

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "fixtureunit.h"
#include "fixtureunitscript.h"

namespace fwpeer {

class FixtureUnitPty
{
public:
    explicit FixtureUnitPty(quint32 serialNumber = 0x0A123456);
    ~FixtureUnitPty();
    FixtureUnitPty(const FixtureUnitPty&) = delete;
    FixtureUnitPty& operator=(const FixtureUnitPty&) = delete;

    bool isOpen() const;
    QString slavePath() const { return m_slavePath; }
    FixtureUnit& unit() { return m_unit; }
    FixtureUnitScript& script() { return m_script; }

    // Sends bytes to the port unasked.
    bool writeRaw(const QByteArray& bytes);
    // Closes the terminal's master side now: the port sees its device gone.
    void hangUp();
    // Waits until the port has read every byte sent to it so far.
    bool waitUntilDrained(int timeoutMs);
    // Waits until the unit has received count requests in all.
    bool waitForRequests(int count, int timeoutMs);
    // Every byte received from the port.
    QByteArray received() const;

private:
    void loop();
    void handleLine(const QString& line);
    bool writeAll(const QByteArray& bytes);
    void closeMaster();

    FixtureUnit m_unit;
    FixtureUnitScript m_script;
    QString m_slavePath;
    int m_master = -1;
    int m_keepSlave = -1;   // keeps the master from reading as hung up before the port opens
    int m_wake[2] = {-1, -1};
    mutable QMutex m_fdLock;
    mutable QMutex m_rxLock;
    QByteArray m_received;
    QByteArray m_partial;
    std::atomic<bool> m_stop {false};
    std::mutex m_waitLock;
    std::condition_variable m_requestArrived;
    std::thread m_thread;
};

}  // namespace fwpeer
