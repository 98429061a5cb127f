#include "serialthread_ember.h"

#include <fcntl.h>
#include <unistd.h>

#include "ezsptypes.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxloglevel.h"
#include "serialport.h"

namespace {

constexpr quint8 s_flag = 0x7E;
constexpr quint8 s_escape = 0x7D;
constexpr quint8 s_cancel = 0x1A;

bool isReserved(quint8 b)
{
    return b == 0x7E || b == 0x7D || b == 0x11 || b == 0x13 || b == 0x18 || b == 0x1A;
}

QString hexNoPad(quint16 v)
{
    return QString::number(v, 16).toUpper();
}

// Wire bytes for the log; a frame that carries keys shows its control byte only.
QString wireText(const QByteArray& bytes, bool secret)
{
    if (!secret)
        return KXDebug::HexString(bytes);
    return ezsp::maskedHex(bytes, 1, int(bytes.size()) - 2, QStringLiteral(" "));
}

// Whether a received frame (unstuffed; complete: with its CRC) is a DATA frame
// that carries keys once its randomisation is undone.
bool receivedCarriesKeys(const QByteArray& frame, bool complete)
{
    if (frame.size() < 2 || (quint8(frame.at(0)) & 0x80))
        return false;
    QByteArray data = frame.mid(1, complete ? qMax<qsizetype>(0, frame.size() - 3) : -1);
    SerialThread_Ember::dataRand(data);
    return ezsp::frameCarriesKeys(data);
}

// Lower-case packet text of the packet-building lines; keys show the first byte only.
QByteArray packetText(const QByteArray& pkt, bool secret)
{
    if (!secret || pkt.isEmpty())
        return pkt.toHex();
    return pkt.left(1).toHex() + QByteArray("**").repeated(pkt.size() - 1);
}

}  // namespace

SerialThread_Ember::SerialThread_Ember(const QString& portName, QObject* receiver, unsigned int baudRate,
                                       bool hardwareFlow)
    : m_port(new SerialPort(portName)), m_portName(portName), m_clock(KXClock::system())
{
    if (receiver)
        connect(m_port, SIGNAL(sigUsbDisconnected()), receiver, SLOT(slotUsbDisconnected()), Qt::DirectConnection);
    // Frames are logged here, with key material masked.
    m_port->setLogWrites(false);
    m_port->setLogReads(false);
    m_port->openPort(baudRate, hardwareFlow);
    if (::pipe(m_wake) == 0) {
        for (int fd : m_wake)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
}

SerialThread_Ember::~SerialThread_Ember()
{
    m_port->closePort();
    delete m_port;
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool SerialThread_Ember::isConnected() const
{
    QMutexLocker locker(&m_lock);
    return m_connected;
}

bool SerialThread_Ember::isResetPending() const
{
    QMutexLocker locker(&m_lock);
    return m_resetSent;
}

quint16 SerialThread_Ember::calcCRC(const QByteArray& data)
{
    quint16 crc = 0xFFFF;
    for (const char c : data) {
        crc ^= quint16(quint8(c)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

void SerialThread_Ember::dataRand(QByteArray& data)
{
    quint8 r = 0x42;
    for (char& c : data) {
        c = char(quint8(c) ^ r);
        r = (r & 1) ? quint8((r >> 1) ^ 0xB8) : quint8(r >> 1);
    }
}

void SerialThread_Ember::byteStuff(QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() + 4);
    for (const char c : data) {
        if (isReserved(quint8(c))) {
            out.append(char(s_escape));
            out.append(char(quint8(c) ^ 0x20));
        } else {
            out.append(c);
        }
    }
    data = out;
}

void SerialThread_Ember::buildPacket(QByteArray& out, quint8 control, const QByteArray& data, bool secret)
{
    out = QByteArray(1, char(control)) + data;
    if (KXDebug d(800, Q_FUNC_INFO); d.isCollecting())
        d << "pkt (" << int(out.size()) << "): " << packetText(out, secret);
    const quint16 crc = calcCRC(out);
    KXDebug(800, Q_FUNC_INFO) << "crc: " << (secret ? QStringLiteral("****") : hexNoPad(crc));
    out.append(char(crc >> 8));
    out.append(char(crc & 0xFF));
    byteStuff(out);
    out.append(char(s_flag));
    if (KXDebug d(800, Q_FUNC_INFO); d.isCollecting())
        d << "pkt (" << int(out.size()) << "): " << packetText(out, secret);
}

bool SerialThread_Ember::writeFrame(const QByteArray& bytes, bool secret)
{
    KXDebug(700, Q_FUNC_INFO) << "ST >> [" << wireText(bytes, secret) << "]";
    return m_port->writeBytes(bytes, int(bytes.size())) == bytes.size();
}

bool SerialThread_Ember::sendResetFrame()
{
    QMutexLocker locker(&m_lock);
    // The loop's first RST and the owner's reset may come together: the
    // coprocessor is reset once, whoever asks first.
    if (m_freshReset
        && (m_connected || (m_resetSent && m_clock->steadyMs() - m_resetAt < s_rstAckMaxMs))) {
        KXDebug(700, Q_FUNC_INFO) << "RESET frame already sent; not repeated.";
        return m_resetWritten;
    }
    return writeResetFrame();
}

bool SerialThread_Ember::writeResetFrame()
{
    QByteArray pkt;
    buildPacket(pkt, 0xC0, QByteArray());
    pkt.prepend(char(s_cancel));
    m_resetSent = true;
    m_freshReset = true;
    m_resetAt = m_clock->steadyMs();
    m_resetWritten = writeFrame(pkt, false);
    return m_resetWritten;
}

void SerialThread_Ember::forgetWindow()
{
    // Frames from before a link reset must not go out again under numbers the
    // coprocessor now counts afresh.
    m_windowFrameQueue.clear();
    m_retransmitQueue.clear();
    m_awaitingAck = false;
}

void SerialThread_Ember::reset()
{
    QMutexLocker locker(&m_lock);
    m_frmNum = 0;
    m_ackNum = 0;
    m_escaped = false;
    m_rejecting = false;
    forgetWindow();
}

void SerialThread_Ember::sendData(const QByteArray& frame)
{
    {
        QMutexLocker locker(&m_lock);
        m_txQueue.append(frame);
    }
    if (m_wake[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
}

bool SerialThread_Ember::sendDataFrame(int frmNum, int ackNum, const QByteArray& data, bool retransmit)
{
    QByteArray randomised = data;
    dataRand(randomised);
    const quint8 control = quint8(((frmNum & 7) << 4) | (retransmit ? 0x08 : 0) | (ackNum & 7));
    const bool secret = ezsp::frameCarriesKeys(data);
    QByteArray pkt;
    buildPacket(pkt, control, randomised, secret);
    m_freshReset = false;
    return writeFrame(pkt, secret);
}

bool SerialThread_Ember::sendAckFrame(int ackNum)
{
    QByteArray pkt;
    buildPacket(pkt, quint8(0x80 + (ackNum & 7)), QByteArray());
    return writeFrame(pkt, false);
}

bool SerialThread_Ember::sendNakFrame(int ackNum)
{
    QByteArray pkt;
    buildPacket(pkt, quint8(0xA0 + (ackNum & 7)), QByteArray());
    return writeFrame(pkt, false);
}

void SerialThread_Ember::run()
{
    KXDebug(600, Q_FUNC_INFO) << "Entering";
    while (!m_stopRequested) {
        bool pending = false;
        {
            // Checked and sent under one lock, so the owner's reset cannot come between.
            QMutexLocker locker(&m_lock);
            if (!m_resetSent && !m_connected) {
                KXDebug(700, Q_FUNC_INFO) << "Not connected. Sending RESET frame.";
                writeResetFrame();
                continue;
            }
            pending = m_resetSent;
        }
        if (!pending)
            transmitPass();
        // Up to 10 ms for input; input or a newly queued frame ends the wait at once.
        m_port->waitForInput(10, m_wake[0]);
        if (m_wake[0] >= 0) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        receiveAvailable();
    }
}

void SerialThread_Ember::transmitPass()
{
    QMutexLocker locker(&m_lock);
    if (!m_connected || m_resetSent)
        return;
    const qint64 now = m_clock->steadyMs();
    if (m_awaitingAck && now >= m_ackDeadline) {
        KXDebug(700, Q_FUNC_INFO) << "Timed out waiting for ACK. Retransmitting.";
        m_retransmitQueue = m_windowFrameQueue;
    }
    while (!m_retransmitQueue.isEmpty()) {
        const QByteArray entry = m_retransmitQueue.takeFirst();
        const int num = quint8(entry.at(0));
        const QByteArray frame = entry.mid(1);
        KXDebug(800, Q_FUNC_INFO) << "Retransmitting DATA frame: " << num << " " << m_ackNum << " "
                                  << ezsp::loggableHex(frame);
        if (sendDataFrame(num, m_ackNum, frame, true)) {
            m_awaitingAck = true;
            m_ackDeadline = m_clock->steadyMs() + s_ackTimeoutMs;
        } else {
            KXDebug(200, Q_FUNC_INFO) << "sendDataFrame() returned" << false;
        }
    }
    while (!m_txQueue.isEmpty()) {
        const QByteArray frame = m_txQueue.takeFirst();
        const int num = m_frmNum;
        m_frmNum = (m_frmNum + 1) % 8;
        KXDebug(800, Q_FUNC_INFO) << "Transmitting DATA frame: " << num << " " << m_ackNum << " "
                                  << ezsp::loggableHex(frame);
        if (sendDataFrame(num, m_ackNum, frame, false)) {
            m_awaitingAck = true;
            m_ackDeadline = m_clock->steadyMs() + s_ackTimeoutMs;
            m_windowFrameQueue.append(QByteArray(1, char(num)) + frame);
        } else {
            KXDebug(200, Q_FUNC_INFO) << "sendDataFrame() returned" << false;
        }
    }
}

void SerialThread_Ember::receiveAvailable()
{
    for (;;) {
        const int available = m_port->bytesAvailable();
        if (available <= 0)
            return;
        char chunk[512];
        const int n = m_port->readBytes(chunk, qMin(available, int(sizeof chunk) - 1));
        if (n <= 0) {
            KXDebug(1000, Q_FUNC_INFO) << "Read 0 bytes.";
            return;
        }
        handleBytes(QByteArray(chunk, n));
    }
}

void SerialThread_Ember::handleBytes(const QByteArray& bytes)
{
    QMutexLocker locker(&m_lock);
    for (const char c : bytes)
        handleByte(quint8(c));
}

void SerialThread_Ember::logReceivedBytes(bool secret)
{
    // Written when the frame ends, once it is known whether it carries keys.
    for (qsizetype i = 0; i < m_rxWire.size(); ++i) {
        const bool masked = secret && i > 0 && i + 1 < m_rxWire.size();
        KXDebug(1000, Q_FUNC_INFO)
            << "Read byte:"
            << (masked ? QStringLiteral("**")
                       : QStringLiteral("%1").arg(quint8(m_rxWire.at(i)), 2, 16, QLatin1Char('0')).toUpper());
    }
    m_rxWire.clear();
}

void SerialThread_Ember::handleByte(quint8 byte)
{
    if (kxLogLevel() >= 1000)
        m_rxWire.append(char(byte));
    else
        m_rxWire.clear();
    if (m_escaped) {
        m_rxBuffer.append(char(byte ^ 0x20));
        m_escaped = false;
    } else if (byte == s_cancel) {
        logReceivedBytes(receivedCarriesKeys(m_rxBuffer, false));
        KXDebug(1000, Q_FUNC_INFO) << "Got Cancel Byte, discarding buffer";
        m_rxBuffer.clear();
    } else if (byte == s_escape) {
        KXDebug(1000, Q_FUNC_INFO) << "Got Escape Byte";
        m_escaped = true;
    } else if (byte == s_flag) {
        logReceivedBytes(receivedCarriesKeys(m_rxBuffer, true));
        KXDebug(1000, Q_FUNC_INFO) << "Got Flag Byte, processing frame";
        const QByteArray frame = m_rxBuffer;
        m_rxBuffer.clear();
        handleFrame(frame);
    } else {
        m_rxBuffer.append(char(byte));
    }
}

void SerialThread_Ember::handleFrame(const QByteArray& frame)
{
    // Received frames are masked as the sent ones are: the control byte only.
    if (KXDebug d(700, Q_FUNC_INFO); d.isCollecting())
        d << "ST << ["
          << (receivedCarriesKeys(frame, true) ? ezsp::maskedHex(frame, 1, int(frame.size()) - 1, QStringLiteral(" "))
                                               : KXDebug::HexString(frame))
          << "]";
    bool crcOk = false;
    quint16 computed = 0;
    quint16 received = 0;
    if (frame.size() >= 3) {
        received = quint16((quint8(frame.at(frame.size() - 2)) << 8) | quint8(frame.at(frame.size() - 1)));
        computed = calcCRC(frame.left(frame.size() - 2));
        crcOk = computed == received;
    } else {
        computed = calcCRC(frame.left(qMax<qsizetype>(0, frame.size() - 2)));
    }
    if (!crcOk) {
        KXDebug(100, Q_FUNC_INFO) << "NAKing CRC mismatch: f>" << hexNoPad(computed) << " c>" << hexNoPad(received);
        m_rejecting = true;
        if (!sendNakFrame(m_ackNum))
            KXDebug(200, Q_FUNC_INFO) << "sendNakFrame() returned" << false;
        return;
    }

    const quint8 control = quint8(frame.at(0));
    if (control == 0xC1) {
        KXDebug(900, Q_FUNC_INFO) << "RSTACK";
        m_connected = true;
        m_resetSent = false;
        forgetWindow();
    } else if (control == 0xC2) {
        KXDebug(100, Q_FUNC_INFO) << "ERROR";
        m_connected = false;
        m_frmNum = 0;
        m_ackNum = 0;
        forgetWindow();
    } else if (control >= 0xA0 && control <= 0xBF) {
        KXDebug(900, Q_FUNC_INFO) << "NAK";
        m_retransmitQueue = m_windowFrameQueue;
    } else if (control >= 0x80 && control <= 0x8F) {
        KXDebug(900, Q_FUNC_INFO) << "ACK";
        handleAck(control & 7);
    } else if (control & 0x80) {
        KXDebug(100, Q_FUNC_INFO) << "Invalid control code";
        if (!sendNakFrame(m_ackNum))
            KXDebug(200, Q_FUNC_INFO) << "sendNakFrame() returned" << false;
    } else {
        KXDebug(900, Q_FUNC_INFO) << "DATA";
        m_freshReset = false;
        handleAck(control & 7);
        const int frmNum = (control >> 4) & 7;
        if (frmNum == m_ackNum) {
            QByteArray ezspFrame = frame.mid(1, frame.size() - 3);
            dataRand(ezspFrame);
            KXDebug(700, Q_FUNC_INFO) << "ST ^^ [" << ezsp::loggableHex(ezspFrame) << "]";
            emit signalRcvdFrame(ezspFrame);
            m_rejecting = false;
            m_ackNum = (m_ackNum + 1) % 8;
            if (!sendAckFrame(m_ackNum))
                KXDebug(200, Q_FUNC_INFO) << "sendAckFrame() returned zero" << false;
        } else if (control & 0x08) {
            KXDebug(100, Q_FUNC_INFO) << "Retransmit, resending last ack";
            if (!sendAckFrame(m_ackNum))
                KXDebug(200, Q_FUNC_INFO) << "sendAckFrame() returned zero" << false;
        } else {
            KXDebug(100, Q_FUNC_INFO) << "Frame number mismatch";
            if (!m_rejecting) {
                KXDebug(100, Q_FUNC_INFO) << "NAKing mismatched frame number";
                m_rejecting = true;
                if (!sendNakFrame(m_ackNum))
                    KXDebug(200, Q_FUNC_INFO) << "sendNakFrame() returned" << false;
            }
        }
    }
}

void SerialThread_Ember::handleAck(int ackNum)
{
    if (KXDebug d(900, Q_FUNC_INFO); d.isCollecting()) {
        d << "ackNum: " << ackNum << " with queue len " << int(m_windowFrameQueue.size());
        QString nums;
        for (const QByteArray& e : m_windowFrameQueue)
            nums += QString::number(quint8(e.at(0))) + QLatin1Char(':');
        KXDebug(900, Q_FUNC_INFO) << "m_windowFrameQueue" << nums;
    }
    for (int i = 0; i < m_windowFrameQueue.size(); ++i) {
        if ((quint8(m_windowFrameQueue.at(i).at(0)) + 1) % 8 == ackNum) {
            const int count = i + 1;
            KXDebug(900, Q_FUNC_INFO) << "removing first" << count;
            m_windowFrameQueue.remove(0, count);
            if (m_windowFrameQueue.isEmpty())
                m_awaitingAck = false;
            return;
        }
    }
}
