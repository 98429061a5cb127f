#pragma once
// Master side of a pseudo-terminal for the simulated devices: the program
// under test opens slavePath() as its serial device; bytes it writes reach
// the handler on the peer's own thread.

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace fwpeer {

class PtyMaster
{
public:
    PtyMaster();
    ~PtyMaster();
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    bool isOpen() const;
    QString slavePath() const { return m_slavePath; }
    // Starts the reader thread; onBytes gets every chunk the port wrote.
    void start(std::function<void(const QByteArray&)> onBytes);
    // Ends the reader thread; the terminal stays open.
    void stop();
    // Ends the reader thread and closes the master side: the port sees its device gone.
    void hangUp();
    bool write(const QByteArray& bytes);
    // Waits until the port has read every byte sent to it so far.
    bool waitUntilDrained(int timeoutMs);
    // Every byte received from the port.
    QByteArray received() const;
    // Descriptors this process (the program under test's) has open on the terminal now, its
    // own keep left out.
    int portOpenings() const;

private:
    void loop();
    void close();

    QString m_slavePath;
    int m_master = -1;
    int m_keepSlave = -1;  // keeps the master from reading as hung up before the port opens
    int m_wake[2] = {-1, -1};
    mutable QMutex m_fdLock;
    mutable QMutex m_rxLock;
    QByteArray m_received;
    std::function<void(const QByteArray&)> m_onBytes;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

}  // namespace fwpeer
