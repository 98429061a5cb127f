#include "serialthread.h"

#include <fcntl.h>
#include <climits>
#include <unistd.h>

#include "kxdebug.h"
#include "serialport.h"
#include "windowthread.h"

namespace {
// The received bytes as read, for debugging the link itself.
constexpr int kChunkLogLevel = 1000;
}  // namespace

SerialThread::SerialThread(const QString& portName, QObject* receiver, unsigned int rate, bool hardwareFlow)
    : m_port(new SerialPort(portName))
{
    if (receiver)
        connect(m_port, SIGNAL(sigUsbDisconnected()), receiver, SLOT(slotUsbDisconnected()), Qt::DirectConnection);
    m_stopRequested = false;
    m_port->openPort(rate, hardwareFlow);
    if (::pipe(m_wake) == 0) {
        for (int fd : m_wake)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
}

SerialThread::~SerialThread()
{
    m_port->closePort();
    delete m_port;
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

void SerialThread::sendPacket(const QString& line)
{
    // A line sent begins an exchange with the device: its reply is awaited by the sender.
    WindowThread::checkExchange([this] { return m_port->portName(); });
    if (KXDebug d(200, Q_FUNC_INFO); d.isCollecting())
        d << KXDebug::EscapeString(SecretMask::maskLine(line));
    {
        QMutexLocker locker(&m_txMutex);
        m_txQueue.append(line);
    }
    // Outside the lock, so the woken loop does not wait for it.
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

void SerialThread::run()
{
    KXDebug(200, Q_FUNC_INFO) << "Entering";
    if (m_stopRequested)
        return;
    for (;;) {
        writeOneQueuedLine();
        // Up to 10 ms for the reply; input or a newly queued line ends the wait at once.
        m_port->waitForInput(10, m_wake[0]);
        if (m_wake[0] >= 0) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        readAvailable();
        emitCompleteLines();
        if (m_stopRequested) {
            m_rxLines.finish();
            return;
        }
    }
}

void SerialThread::writeOneQueuedLine()
{
    QString line;
    {
        QMutexLocker locker(&m_txMutex);
        if (m_txQueue.isEmpty())
            return;
        line = m_txQueue.takeFirst();
    }
    if (KXDebug d(700, Q_FUNC_INFO); d.isCollecting())
        d << "Dequeued" << KXDebug::EscapeString(SecretMask::maskLine(line)) << "(" << int(line.size()) << ")";
    const QByteArray bytes = line.toUtf8();
    const int written = m_port->writeBytes(bytes, int(bytes.size()));
    if (written == 0)
        emit signalRcvdLine(QStringLiteral("ERROR"));
    KXDebug(700, Q_FUNC_INFO) << "Wrote" << written << "bytes.";
}

void SerialThread::readAvailable()
{
    const int available = m_port->bytesAvailable();
    if (available < 1)
        return;
    // The lines are logged once they are whole; the chunks only at a debugging
    // level, and those of a line being dropped not at all (the splitter logs it once).
    const bool dropping = m_rxLines.dropping();
    if (!dropping)
        KXDebug(kChunkLogLevel, Q_FUNC_INFO) << available << "bytes available.";
    char chunk[1024];
    const int n = m_port->readBytes(chunk, qMin(available, 1023));
    if (n == 0) {
        KXDebug(kChunkLogLevel, Q_FUNC_INFO) << "Read 0 bytes.";
        return;
    }
    // A zero byte ends the chunk.
    const QByteArray bytes(chunk, int(qstrnlen(chunk, size_t(n))));
    // The decoder keeps a character split between two chunks for the next one.
    const QString text = m_decoder.decode(bytes);
    QStringView shown = text;
    if (dropping) {
        const qsizetype end = LineSplitter::lineEnd(text);
        shown = end < 0 ? QStringView() : shown.sliced(end);
    }
    KXDebug d(shown.isEmpty() ? INT_MAX : kChunkLogLevel, Q_FUNC_INFO);
    if (d.isCollecting()) {
        m_rxLogMask.skip(QStringView(text).left(text.size() - shown.size()));
        d << "Read" << n << "bytes:" << KXDebug::EscapeString(m_rxLogMask.feed(shown.toString()));
    } else {
        m_rxLogMask.skip(text);
    }
    m_rxBuffer += text;
}

void SerialThread::emitCompleteLines()
{
    const QStringList lines = m_rxLines.feed(m_rxBuffer);
    m_rxBuffer.clear();
    // Each received line once, the lines of a pass in one log line.
    if (!lines.isEmpty()) {
        if (KXDebug d(700, Q_FUNC_INFO); d.isCollecting()) {
            d << "Received";
            for (const QString& line : lines)
                d << KXDebug::EscapeString(SecretMask::maskLine(line));
        }
    }
    for (const QString& line : lines)
        emit signalRcvdLine(line);
}
