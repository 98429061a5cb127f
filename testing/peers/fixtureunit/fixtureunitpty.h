#pragma once
// A simulated fixture unit on a pseudo-terminal: the program under test opens
// slavePath() as its serial device; request lines end with a carriage return,
// reply lines with a carriage return and a line feed.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "fixtureunit.h"
#include "fixtureunitscript.h"
#include "ptymaster.h"

namespace fwpeer {

class FixtureUnitPty
{
public:
    explicit FixtureUnitPty(quint32 serialNumber = 0x0A123456);
    ~FixtureUnitPty();
    FixtureUnitPty(const FixtureUnitPty&) = delete;
    FixtureUnitPty& operator=(const FixtureUnitPty&) = delete;

    bool isOpen() const { return m_pty.isOpen(); }
    QString slavePath() const { return m_pty.slavePath(); }
    FixtureUnit& unit() { return m_unit; }
    FixtureUnitScript& script() { return m_script; }

    // Sends bytes to the port unasked.
    bool writeRaw(const QByteArray& bytes) { return m_pty.write(bytes); }
    // Closes the terminal's master side now: the port sees its device gone.
    void hangUp() { m_pty.hangUp(); }
    // Waits until the port has read every byte sent to it so far.
    bool waitUntilDrained(int timeoutMs) { return m_pty.waitUntilDrained(timeoutMs); }
    // Waits until the unit has received count requests in all.
    bool waitForRequests(int count, int timeoutMs);
    // Every byte received from the port.
    QByteArray received() const { return m_pty.received(); }
    // Paces both directions as a serial line of this rate (10 bits a byte) would; 0: no pacing.
    void setLineRate(int baud) { m_byteNs = baud > 0 ? 10'000'000'000ll / baud : 0; }

private:
    void onBytes(const QByteArray& bytes);
    void handleLine(const QString& line);
    // Paced: from when the line is free to carry the bytes (default: now).
    void send(const QByteArray& bytes, std::chrono::steady_clock::time_point from = {});

    FixtureUnit m_unit;
    FixtureUnitScript m_script;
    QByteArray m_partial;
    std::atomic<qint64> m_byteNs {0};
    std::chrono::steady_clock::time_point m_rxDone {};  // when the line has carried the bytes so far
    std::chrono::steady_clock::time_point m_txDone {};  // when the line has carried the answers so far
    std::mutex m_waitLock;
    std::condition_variable m_requestArrived;
    PtyMaster m_pty;
};

}  // namespace fwpeer
