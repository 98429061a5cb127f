/*
 * Runs a serial port on its own thread. Senders queue lines under m_txMutex; the loop writes one,
 * sleeps 10 ms, reads what has arrived and emits the complete lines. The receive buffer and
 * decoder have no lock, because the loop alone uses them here.
 */
#include "serialthread.h"

#include <QRegularExpression>

#include "kxdebug.h"
#include "serialport.h"

SerialThread::SerialThread(const QString& portName, QObject* receiver, unsigned int rate, bool hardwareFlow)
    : m_port(new SerialPort(portName))
{
    // A direct connection runs the slot on whichever thread emits the signal, not on the
    // receiver's own.
    if (receiver)
        connect(m_port, SIGNAL(sigUsbDisconnected()), receiver, SLOT(slotUsbDisconnected()), Qt::DirectConnection);
    m_stopRequested = false;
    m_port->openPort(rate, hardwareFlow);
}

SerialThread::~SerialThread()
{
    // The loop uses m_port without a lock, so run() must have returned before the object is
    // destroyed.
    m_port->closePort();
    delete m_port;
}

void SerialThread::sendPacket(const QString& line)
{
    KXDebug(200, Q_FUNC_INFO) << KXDebug::EscapeString(SecretMask::maskLine(line));
    QMutexLocker locker(&m_txMutex);
    m_txQueue.append(line);
}

void SerialThread::run()
{
    KXDebug(200, Q_FUNC_INFO) << "Entering";
    if (m_stopRequested)
        return;
    for (;;) {
        writeOneQueuedLine();
        QThread::msleep(10);
        readAvailable();
        emitCompleteLines();
        if (m_stopRequested)
            return;
    }
}

void SerialThread::writeOneQueuedLine()
{
    QString line;
    {
        // The lock covers the dequeue alone, so a slow port write does not hold up sendPacket().
        QMutexLocker locker(&m_txMutex);
        if (m_txQueue.isEmpty())
            return;
        line = m_txQueue.takeFirst();
    }
    KXDebug(700, Q_FUNC_INFO) << "Dequeued" << KXDebug::EscapeString(SecretMask::maskLine(line)) << "("
                              << int(line.size()) << ")";
    const QByteArray bytes = line.toUtf8();
    const int written = m_port->writeBytes(bytes, int(bytes.size()));
    // A write that took nothing reaches listeners as the line ERROR, like a line from the device.
    if (written == 0)
        emit signalRcvdLine(QStringLiteral("ERROR"));
    KXDebug(700, Q_FUNC_INFO) << "Wrote" << written << "bytes.";
}

void SerialThread::readAvailable()
{
    const int available = m_port->bytesAvailable();
    if (available < 1)
        return;
    KXDebug(700, Q_FUNC_INFO) << available << "bytes available.";
    char chunk[1024];
    // Larger backlogs take several passes: 3000 waiting bytes are asked for as 1023, 1023 and 954.
    const int n = m_port->readBytes(chunk, qMin(available, 1023));
    if (n == 0) {
        KXDebug(700, Q_FUNC_INFO) << "Read 0 bytes.";
        return;
    }
    // A zero byte ends the chunk.
    const QByteArray bytes(chunk, int(qstrnlen(chunk, size_t(n))));
    // The decoder keeps a character split between two chunks for the next one.
    const QString text = m_decoder.decode(bytes);
    KXDebug(700, Q_FUNC_INFO) << "Read" << n << "bytes:" << KXDebug::EscapeString(m_rxLogMask.feed(text));
    m_rxBuffer += text;
}

void SerialThread::emitCompleteLines()
{
    static const QRegularExpression separator(QStringLiteral("[\r\n]"));
    for (;;) {
        const qsizetype at = m_rxBuffer.indexOf(separator);
        if (at < 0)
            return;
        // For "A\r\nB" the first pass emits A, the second finds an empty line at the \n and drops
        // it, and B stays buffered until its own terminator comes.
        const QString line = m_rxBuffer.left(at).trimmed();
        m_rxBuffer.remove(0, at + 1);
        if (!line.isEmpty())
            emit signalRcvdLine(line);
    }
}
