#pragma once
// ASH link thread between the EZSP host of a USB radio gateway and its radio
// coprocessor: stuffed, CRC-checked, randomised DATA frames with numbered
// acknowledgement and retransmission, NAK, and the RST / RSTACK / ERROR reset.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>

class KXClock;
class SerialPort;

class SerialThread_Ember : public QThread
{
    Q_OBJECT
public:
    // Opens the port; receiver must have the slot slotUsbDisconnected().
    SerialThread_Ember(const QString& portName, QObject* receiver, unsigned int baudRate, bool hardwareFlow);
    ~SerialThread_Ember() override;

    // Queues one EZSP frame; it goes out on the loop's next transmission
    // step, which the queueing starts at once.
    void sendData(const QByteArray& frame);
    // Writes the RST frame; true when every byte was written. A reset whose
    // RST is still pending (within s_rstAckMaxMs) or whose RSTACK came with no
    // DATA frame since is the one in force: it is not written again.
    bool sendResetFrame();
    // Both frame numbers back to 0, and nothing old is sent again.
    void reset();

    void setClock(KXClock* clock) { m_clock = clock; }
    bool isConnected() const;
    bool isResetPending() const;

    // Handles received bytes as the loop does (for decoders fed without a port).
    void handleBytes(const QByteArray& bytes);

    // Frame building blocks of the link.
    static quint16 calcCRC(const QByteArray& data);
    static void dataRand(QByteArray& data);
    static void byteStuff(QByteArray& data);
    // secret: the packet lines of the log show the control byte only.
    static void buildPacket(QByteArray& out, quint8 control, const QByteArray& data, bool secret = false);

    std::atomic<bool> m_stopRequested {false};

    static constexpr int s_ackTimeoutMs = 1400;
    // Longest time a coprocessor takes to answer RST with RSTACK (UG101 T_RSTACK_MAX).
    static constexpr int s_rstAckMaxMs = 3200;

signals:
    void signalRcvdFrame(const QByteArray& frame);

protected:
    void run() override;

private:
    void transmitPass();
    void receiveAvailable();
    void handleByte(quint8 byte);
    void handleFrame(const QByteArray& frame);
    void handleAck(int ackNum);
    bool sendDataFrame(int frmNum, int ackNum, const QByteArray& data, bool retransmit);
    bool sendAckFrame(int ackNum);
    bool sendNakFrame(int ackNum);
    bool writeFrame(const QByteArray& bytes, bool secret);
    bool writeResetFrame();
    void forgetWindow();
    void logReceivedBytes(bool secret);

    SerialPort* m_port = nullptr;
    QString m_portName;
    KXClock* m_clock = nullptr;
    QList<QByteArray> m_txQueue;
    QByteArray m_rxBuffer;
    bool m_connected = false;
    bool m_resetSent = false;
    bool m_freshReset = false;  // no DATA frame either way since the last RST
    bool m_resetWritten = false;
    qint64 m_resetAt = 0;
    QByteArray m_rxWire;  // wire bytes of the frame being received, for the byte log
    int m_frmNum = 0;
    int m_ackNum = 0;
    bool m_escaped = false;
    bool m_rejecting = false;
    bool m_awaitingAck = false;
    qint64 m_ackDeadline = -1;
    QList<QByteArray> m_windowFrameQueue;
    QList<QByteArray> m_retransmitQueue;
    // Guards the queues, numbers and flags, and every write to the port.
    mutable QRecursiveMutex m_lock;
    // Written by sendData, read by the loop: a queued frame ends its wait for input.
    int m_wake[2] = {-1, -1};
};
