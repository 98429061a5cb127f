/*
 * Configures a gateway device by exchanging small UDP packets with it, one request and one answer
 * at a time. Each request goes through initPacket, writePacket and then readPacket or readAck,
 * which accept an answer only if its magic, command and sequence number fit. The socket, the last
 * sequence number and the cached connection state are shared by all requests, so an exchange has
 * to finish before the next begins. Integers travel in little-endian order.
 */
#include "kxgn.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <atomic>

#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "windowthread.h"

namespace {

constexpr int s_header = 12;
constexpr int s_waitMs = 2000;
constexpr int s_waitStepMs = 10;
constexpr int s_nameBytes = 64;
constexpr int s_wirelessTries = 10;

// Read when a KXGN is constructed, so a change affects only objects made afterwards.
std::atomic<quint16> s_targetPort {KXGN::s_port};

void put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

quint32 get32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 get16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

QString hex(quint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0'));
}

}  // namespace

quint16 KXGN::port()
{
    return s_targetPort;
}

void KXGN::setPortForTests(quint16 port)
{
    s_targetPort = port;
}

KXGN::KXGN(const QHostAddress& address) : m_address(address)
{
    // For UDP this only fixes the peer address. A connected state therefore does not show that a
    // device is there; only an answer does.
    m_socket.connectToHost(m_address, s_targetPort.load(), QIODevice::ReadWrite);
    m_connected = waitFor(true);
}

bool KXGN::waitFor(bool connection)
{
    // Up to s_waitMs on the clock, in short steps that also see a worker's stop.
    KXClock* clock = KXClock::current();
    const qint64 start = clock->steadyMs();
    const auto ready = [this, connection] {
        return connection ? m_socket.state() == QAbstractSocket::ConnectedState : m_socket.hasPendingDatagrams();
    };
    while (!ready()) {
        // Readiness is tested first, so data already queued is accepted even when the time is up
        // or the worker is stopped.
        if (clock->steadyMs() - start >= s_waitMs || KXWorker::currentCancelled())
            return false;
        QElapsedTimer step;
        step.start();
        const bool woke = connection ? m_socket.waitForConnected(s_waitStepMs) : m_socket.waitForReadyRead(s_waitStepMs);
        // Without this pause a wait that fails at once would spin. If it returns after 3 ms with
        // nothing, the loop rests another 10 ms before it tests again.
        if (!woke && step.elapsed() < s_waitStepMs)
            clock->pause(s_waitStepMs);  // a socket that cannot wait returns at once
    }
    return true;
}

KXGN::~KXGN() = default;

bool KXGN::isConnected()
{
    // Refreshes the cached state that checkConnected relies on; otherwise that stays as the
    // constructor found it.
    m_connected = m_socket.state() == QAbstractSocket::ConnectedState;
    return m_connected;
}

bool KXGN::checkConnected()
{
    if (!m_connected)
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("%1 not connected").arg(who());
    return m_connected;
}

QByteArray KXGN::initPacket(int size, quint16 command)
{
    // A new number per packet lets readPacket tell this request's answer from a late one to an
    // earlier request.
    ++m_sequence;
    QByteArray b(size, '\0');
    put32(b, 0, s_magic);
    qToLittleEndian(command, b.data() + 4);
    // The length field counts only the bytes after the 12-byte header: a packet of 20 bytes
    // carries 8.
    qToLittleEndian(quint16(size - s_header), b.data() + 6);
    put32(b, 8, m_sequence);
    return b;
}

bool KXGN::writePacket(const QByteArray& packet)
{
    // A request begins an exchange: its reply or acknowledgement is awaited.
    WindowThread::checkExchange([this] { return who(); });
    const qint64 written = m_socket.write(packet);
    if (written != packet.size()) {
        KXDebug(100, Q_FUNC_INFO) << who() << "only wrote" << int(written) << "of" << int(packet.size()) << "bytes";
        return false;
    }
    return true;
}

bool KXGN::readPacket(QByteArray& buffer, int size, quint16 expected)
{
    // Filled with zeros to the full size, so callers can read their fixed offsets even when the
    // datagram is shorter. A longer one is cut to size.
    buffer = QByteArray(size, '\0');
    if (!waitFor(false)) {
        KXDebug(100, Q_FUNC_INFO) << who() << "timeout waiting for read";
        return false;
    }
    const qint64 pending = m_socket.pendingDatagramSize();
    if (pending < s_header) {
        KXDebug(100, Q_FUNC_INFO) << who() << "read reply too short:" << int(pending) << "min" << s_header;
        // Empties the whole queue, so that the next exchange does not start with leftovers. A read
        // of zero bytes discards its datagram.
        while (m_socket.hasPendingDatagrams())
            m_socket.readDatagram(nullptr, 0);
        return false;
    }
    const qint64 got = m_socket.readDatagram(buffer.data(), size);
    // Also catches the -1 of a failed read.
    if (got < s_header)
        return false;
    const quint32 magic = get32(buffer, 0);
    if (magic != s_magic) {
        KXDebug(100, Q_FUNC_INFO) << who() << "bad magic number:" << hex(magic, 8) << "expected" << hex(s_magic, 8);
        return false;
    }
    const quint16 command = get16(buffer, 4);
    if (command != expected) {
        KXDebug(100, Q_FUNC_INFO) << who() << "unexpected command reply:" << hex(command, 4) << "expected"
                                  << hex(expected, 4);
        return false;
    }
    const quint32 sequence = get32(buffer, 8);
    // The datagram is already consumed here, so a mismatch fails this call without looking at the
    // next one.
    if (sequence != m_sequence) {
        KXDebug(100, Q_FUNC_INFO) << who() << "wrong sequence number:" << QString::number(sequence) << "expected"
                                  << QString::number(m_sequence);
        return false;
    }
    return true;
}

bool KXGN::readAck(quint16 command)
{
    QByteArray b;
    if (!readPacket(b, 16, CmdAck))
        return false;
    // An acknowledgement carries the command it confirms right after the header, as its own
    // command field holds CmdAck.
    const quint16 acked = get16(b, 12);
    if (acked != command) {
        KXDebug(100, Q_FUNC_INFO) << who() << "wrong command:" << hex(acked, 4) << "expected" << hex(command, 4);
        return false;
    }
    return true;
}

bool KXGN::getName(QString& name)
{
    name.clear();
    if (!checkConnected())
        return false;
    if (!writePacket(initPacket(s_header, CmdGetName)))
        return false;
    QByteArray b;
    if (!readPacket(b, s_header + s_nameBytes, CmdNameReply))
        return false;
    // The device's length is capped at 64, which keeps the last index at 75, inside the 76-byte
    // buffer.
    const int length = qMin<int>(get16(b, 6), s_nameBytes);
    for (int i = 0; i < length; ++i) {
        const char c = b.at(s_header + i);
        if (c == '\0')
            break;
        // The unsigned cast keeps Latin-1 characters intact: byte 0xE9 becomes U+00E9 rather than
        // a sign-extended value.
        name.append(QChar(quint8(c)));
    }
    return true;
}

bool KXGN::setName(const QString& name)
{
    if (!checkConnected())
        return false;
    QByteArray b = initPacket(s_header + s_nameBytes, CmdSetName);
    // At most 63 characters are copied, so the last byte of the field stays zero and ends the
    // name.
    const QString shown = name.left(s_nameBytes - 1);
    for (int i = 0; i < shown.size(); ++i) {
        const char16_t u = shown.at(i).unicode();
        b[s_header + i] = char(u > 0xFF ? 0 : u);
    }
    return writePacket(b) && readAck(CmdSetName);
}

bool KXGN::getValue(quint32 key, unsigned long* value)
{
    if (!checkConnected())
        return false;
    QByteArray b = initPacket(16, CmdGetValue);
    put32(b, 12, key);
    if (!writePacket(b))
        return false;
    QByteArray r;
    if (!readPacket(r, 20, CmdValueReply))
        return false;
    // The answer repeats the key at offset 12 and has the value at 16. On failure the caller's
    // value is left untouched, and a null pointer is accepted.
    const quint32 echoed = get32(r, 12);
    if (echoed != key) {
        KXDebug(100, Q_FUNC_INFO) << "key mismatch:" << echoed << "expected" << key;
        return false;
    }
    if (value)
        *value = get32(r, 16);
    return true;
}

bool KXGN::setValue(quint32 key, quint32 value)
{
    if (!checkConnected())
        return false;
    QByteArray b = initPacket(20, CmdSetValue);
    put32(b, 12, key);
    put32(b, 16, value);
    return writePacket(b) && readAck(CmdSetValue);
}

bool KXGN::setNetwork(const QHostAddress& address, const QHostAddress& netmask, const QHostAddress& router,
                      unsigned long dhcp)
{
    if (!checkConnected())
        return false;
    QByteArray b = initPacket(28, CmdSetNetwork);
    put32(b, 12, address.toIPv4Address());
    put32(b, 16, netmask.toIPv4Address());
    put32(b, 20, router.toIPv4Address());
    put32(b, 24, quint32(dhcp));
    return writePacket(b) && readAck(CmdSetNetwork);
}

bool KXGN::hardReset()
{
    if (!checkConnected())
        return false;
    QByteArray b = initPacket(16, CmdHardReset);
    put32(b, 12, s_resetGuard);
    return writePacket(b) && readAck(CmdHardReset);
}

bool KXGN::wirelessReset()
{
    unsigned long protocol = 0;
    // Goes ahead only when the device reports the value that getProtocol maps to EZSP; a failed
    // query ends it too.
    if (!getValue(8, &protocol) || protocol != 0x20000)
        return false;
    // Built once, outside the loop, so every try carries the same sequence number and a late
    // acknowledgement of an earlier try still counts. Ten unanswered tries of 2 seconds take about
    // 20 seconds.
    QByteArray b = initPacket(16, CmdWirelessReset);
    put32(b, 12, s_resetGuard);
    for (int i = 0; i < s_wirelessTries; ++i) {
        if (writePacket(b) && readAck(CmdWirelessReset))
            return true;
    }
    return false;
}

bool KXGN::getProtocol(Protocol& protocol)
{
    unsigned long value = 0;
    // A device that does not answer the query is taken as telnet, so false is returned only for an
    // answered value that is not listed here, and then protocol keeps its old content.
    if (!getValue(8, &value) || value == 0x10000) {
        protocol = ProtocolTelnet;
        return true;
    }
    if (value == 0x20000) {
        protocol = ProtocolEzsp;
        return true;
    }
    if (value == 0x800000) {
        protocol = ProtocolSensorAgent;
        return true;
    }
    return false;
}

bool KXGN::getPort(int& port)
{
    unsigned long value = 0;
    // On failure the caller's port stays as it was.
    if (!getValue(9, &value))
        return false;
    port = int(value);
    return true;
}
