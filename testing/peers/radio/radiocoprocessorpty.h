#pragma once
// A simulated radio coprocessor on a pseudo-terminal: the coprocessor side of
// ASH (RSTACK, acknowledgements, NAK, retransmission on NAK) carrying the
// frames of an EzspCoprocessor, with misbehaviour on request.

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "ashwire.h"
#include "ezspcoprocessor.h"
#include "ptymaster.h"

namespace fwpeer {

class RadioCoprocessorPty
{
public:
    // The core answers the EZSP frames; a plain EzspCoprocessor when none is given.
    explicit RadioCoprocessorPty(std::unique_ptr<EzspCoprocessor> core = {});
    ~RadioCoprocessorPty();
    RadioCoprocessorPty(const RadioCoprocessorPty&) = delete;
    RadioCoprocessorPty& operator=(const RadioCoprocessorPty&) = delete;

    bool isOpen() const { return m_pty.isOpen(); }
    QString slavePath() const { return m_pty.slavePath(); }
    EzspCoprocessor& core() { return *m_core; }
    const EzspCoprocessor& core() const { return *m_core; }

    // Misbehaviour.
    void dropNextDataFrames(int count);   // host DATA frames lost: no ACK, no answer
    void corruptNextDataFrames(int count);  // the next DATA frames sent carry a wrong CRC
    void swapNextTwoDataFrames();          // the next two DATA frames sent go out in reverse order
    void setAnswerDelayMs(int ms);         // wait before answering a request
    void setIgnoreReset(bool on);          // RST frames get no RSTACK
    void setPaused(bool on);               // received bytes wait until resumed
    void setSendAcks(bool on);             // host DATA frames get no separate ACK (answers still carry it)
    // Paces both directions as a serial line of this rate (10 bits a byte)
    // would: a frame is taken once the line has carried it, and each write
    // leaves once the line is free; 0: no pacing.
    void setLineRate(int baud) { m_byteNs = baud > 0 ? 10'000'000'000ll / baud : 0; }

    // Unasked traffic.
    void sendError(quint8 code = 0x51);
    void sendRstAck();
    // One EZSP frame as the next DATA frame.
    void sendEzspFrame(const QByteArray& frame);
    // Sends the core's queued callbacks.
    void flushCallbacks();
    bool writeRaw(const QByteArray& bytes);
    void hangUp();

    // What the host sent.
    QByteArray received() const { return m_pty.received(); }
    QList<ash::Frame> hostFrames() const;
    int resets() const;
    // Waits until pred holds over the host frames seen so far (pred runs under the peer's lock).
    bool waitFor(const std::function<bool(const QList<ash::Frame>&)>& pred, int timeoutMs);
    bool waitForResets(int count, int timeoutMs);
    bool waitForEzspRequests(int count, int timeoutMs);
    // Waits until every DATA frame taken from the host is answered and the host has
    // acknowledged every DATA frame sent to it; the adapter does so once it has handled the frame.
    bool waitUntilAcknowledged(int timeoutMs);
    // Whether every DATA frame taken so far is answered and every answer acknowledged.
    bool isAcknowledged() const;

private:
    void onBytes(const QByteArray& bytes);
    void process(const QByteArray& bytes);
    void onData(const ash::Frame& f);
    void sendAnswers(const QList<QByteArray>& frames);
    void writeDataFrames(QList<QByteArray> frames);  // locked
    QByteArray dataFrame(int num, const QByteArray& ezsp, bool retransmit);
    void notify();
    // Writes to the port, paced when a line rate is set.
    bool put(const QByteArray& bytes);

    std::unique_ptr<EzspCoprocessor> m_core;
    PtyMaster m_pty;
    ash::Splitter m_splitter;
    std::mutex m_feed;  // one feed of the splitter at a time, in the line's order
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QList<ash::Frame> m_hostFrames;
    QByteArray m_pausedBytes;
    int m_resets = 0;
    int m_ackNum = 0;   // next frame number expected from the host
    int m_frmNum = 0;   // number of the next DATA frame sent
    QList<QPair<int, QByteArray>> m_unacked;
    int m_answering = 0;  // DATA frames taken whose answers are not yet written
    int m_drop = 0;
    int m_corrupt = 0;
    bool m_swap = false;
    int m_delayMs = 0;
    bool m_ignoreReset = false;
    bool m_paused = false;
    bool m_sendAcks = true;
    std::atomic<qint64> m_byteNs {0};
    std::chrono::steady_clock::time_point m_rxDone {};  // when the line has carried the host's bytes so far
    std::chrono::steady_clock::time_point m_txDone {};  // when the line has carried the peer's bytes so far
};

}  // namespace fwpeer
