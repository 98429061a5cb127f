#pragma once
// A simulated fixture unit on a pseudo-terminal: the program under test opens
// slavePath() as its serial device; request lines end with a carriage return,
// reply lines with a carriage return and a line feed.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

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

    bool isOpen() const { return pty().isOpen(); }
    QString slavePath() const { return pty().slavePath(); }
    // A symbolic link at path to the terminal, re-pointed when the unit comes back; false when
    // it could not be made.
    bool linkAs(const QString& path);
    QString linkPath() const;
    // A processor bootload ("!B") answered: the unit restarts and hangs up its terminal; with
    // comesBack it then answers on a fresh terminal, under the link.
    void setRestartOnProcessorBootload(bool comesBack);
    // Terminals the unit answered on so far, the first included.
    int terminals() const;
    FixtureUnit& unit() { return m_unit; }
    FixtureUnitScript& script() { return m_script; }

    // Sends bytes to the port unasked.
    bool writeRaw(const QByteArray& bytes) { return pty().write(bytes); }
    // Closes the terminal's master side now: the port sees its device gone.
    void hangUp() { pty().hangUp(); }
    // Waits until the port has read every byte sent to it so far.
    bool waitUntilDrained(int timeoutMs) { return pty().waitUntilDrained(timeoutMs); }
    // Waits until the unit has received count requests in all.
    bool waitForRequests(int count, int timeoutMs);
    // Waits until the unit has handled every line the port wrote before this call (answered or
    // not): a mark line of the peer's own goes down the same terminal behind them; it is neither
    // a request nor answered.
    bool waitUntilHandled(int timeoutMs);
    // Every byte received from the port.
    QByteArray received() const { return pty().received(); }
    // Links of the program open on the terminal now: two read each other's answers.
    int portOpenings() const { return pty().portOpenings(); }
    // Paces both directions as a serial line of this rate (10 bits a byte) would; 0: no pacing.
    void setLineRate(int baud) { m_byteNs = baud > 0 ? 10'000'000'000ll / baud : 0; }

private:
    PtyMaster& pty() const { return *m_current.load(); }
    void openTerminal();
    // A fresh terminal, the link pointed at it; not yet read.
    PtyMaster* makeTerminal();
    void startTerminal(PtyMaster* p);
    void pointLink(const QString& target);  // m_ptyLock held
    // Hangs up the current terminal; the unit goes on on next, when there is one.
    void restart(PtyMaster* next);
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
    int m_marksSent = 0;  // guarded by m_waitLock, as m_marksSeen
    int m_marksSeen = 0;
    std::condition_variable m_requestArrived;
    mutable std::mutex m_ptyLock;  // guards m_ptys and m_link
    // Every terminal the unit had: a hung-up one may still be ending its reader thread.
    std::vector<std::unique_ptr<PtyMaster>> m_ptys;
    std::atomic<PtyMaster*> m_current {nullptr};
    QString m_link;
    enum class Restart { None, HangUp, ComeBack };
    std::atomic<Restart> m_restart {Restart::None};
};

}  // namespace fwpeer
