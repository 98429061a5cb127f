#pragma once
// Line link on a serial port: queued lines are written one per pass, received
// bytes are split into trimmed lines and handed out through signalRcvdLine.

#include <QMutex>
#include <QStringDecoder>
#include <QStringList>
#include <QThread>

#include <atomic>

#include "linesplitter.h"
#include "secretmask.h"

class SerialPort;

class SerialThread : public QThread
{
    Q_OBJECT
public:
    // Opens the port; receiver must have the slot slotUsbDisconnected().
    SerialThread(const QString& portName, QObject* receiver, unsigned int rate, bool hardwareFlow);
    ~SerialThread() override;

    // Ends the loop at the end of the current pass.
    void requestStop() { m_stopRequested = true; }
    SerialPort* port() const { return m_port; }

public slots:
    // Callable from any thread but the window's (WindowThread); the line is written as passed
    // (with the caller's terminator).
    void sendPacket(const QString& line);

signals:
    void signalRcvdLine(const QString& line);

protected:
    void run() override;

private:
    void writeOneQueuedLine();
    void readAvailable();
    void emitCompleteLines();

    SerialPort* m_port = nullptr;
    QStringList m_txQueue;
    QMutex m_txMutex;
    QString m_rxBuffer;  // text of this pass, not yet split
    LineSplitter m_rxLines;
    QStringDecoder m_decoder {QStringDecoder::Utf8};
    SecretMask m_rxLogMask;
    std::atomic<bool> m_stopRequested {false};
    int m_wake[2] = {-1, -1};  // a queued line ends the pass's wait early
};
