/*
 * Plays the module on two loopback sockets served by one background thread. loop() polls both
 * sockets, the current client and a wake pipe; datagrams go to onDatagram(), which answers from
 * the stored name and values, and TCP bytes go to onTcpBytes(), which cuts out EZSP requests and
 * passes them to the coprocessor. Test code calls the public methods from its own thread, so the
 * shared state is guarded by m_lock and m_changed announces new requests and clients.
 */
#include "ethermodulepeer.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace fwpeer {

namespace {

// Sent little-endian, so the bytes on the wire are 50 79 78 6F.
constexpr quint32 s_magic = 0x6F787950;  // "Pyxo"

int bindLoopback(int type, quint16& port)
{
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() then reads back, so several
    // peers can run at the same time.
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// Twelve bytes: magic, command, payload length, sequence, all little-endian. The size argument
// covers the whole datagram: 76 puts 64 in the length field. The payload stays zero for the caller
// to fill.
QByteArray header(quint16 command, int size, quint32 sequence)
{
    QByteArray b(size, '\0');
    qToLittleEndian(s_magic, b.data());
    qToLittleEndian(command, b.data() + 4);
    qToLittleEndian(quint16(size - 12), b.data() + 6);
    qToLittleEndian(sequence, b.data() + 8);
    return b;
}

// The acknowledgement has its own command, 0x0001, and names the command it confirms in the first
// two of its four payload bytes.
QByteArray ack(quint16 command, quint32 sequence)
{
    QByteArray b = header(0x0001, 16, sequence);
    qToLittleEndian(command, b.data() + 12);
    return b;
}

}  // namespace

EtherModulePeer::EtherModulePeer(std::unique_ptr<EzspCoprocessor> core)
    : m_core(core ? std::move(core) : std::make_unique<EzspCoprocessor>())
{
    m_udp = bindLoopback(SOCK_DGRAM, m_udpPort);
    m_listen = bindLoopback(SOCK_STREAM, m_tcpPort);
    if (m_listen >= 0)
        ::listen(m_listen, 4);
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_values[0] = 0x00020100;
    m_values[7] = 48612;
    m_values[8] = 0x20000;
    // The TCP port is known only once the socket is bound, so this table is filled after
    // bindLoopback().
    m_values[9] = m_tcpPort;
    // Started last: the thread uses the sockets, the pipe and the values at once, and until here
    // they could be set without the lock.
    m_thread = std::thread([this] { loop(); });
}

EtherModulePeer::~EtherModulePeer()
{
    // The flag is set before the wake byte, so the woken loop sees it and ends. Descriptors are
    // closed only after the join, when the thread can no longer poll them. Without a pipe the poll
    // timeout ends the wait within about a second.
    m_stop = true;
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_udp, m_listen, m_client, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
    for (int fd : std::as_const(m_dropped))
        ::close(fd);
}

// Locks to the end of the enclosing braces. In the getters below the return value is copied before
// the guard lets go.
#define LOCKED std::lock_guard guard(m_lock)

void EtherModulePeer::setName(const QString& name) { LOCKED; m_name = name; }
QString EtherModulePeer::name() const { LOCKED; return m_name; }
void EtherModulePeer::setValue(quint32 key, quint32 value) { LOCKED; m_values[key] = value; }
void EtherModulePeer::setSerialNumber(quint32 sn) { LOCKED; m_serialNumber = sn; }
quint32 EtherModulePeer::value(quint32 key) const { LOCKED; return m_values.value(key); }
void EtherModulePeer::setUdpSilent(bool on) { LOCKED; m_udpSilent = on; }
void EtherModulePeer::ignoreWirelessResets(int count) { LOCKED; m_ignoreResets = count; }
void EtherModulePeer::replaceNextReply(const QByteArray& datagram) { LOCKED; m_replacement = datagram; }
// Sets the number left for this command and does not add to an earlier one; 0 turns it off.
void EtherModulePeer::leaveUnanswered(quint16 command, int count) { LOCKED; m_unanswered[command] = count; }
QList<QByteArray> EtherModulePeer::udpRequests() const { LOCKED; return m_udpRequests; }
int EtherModulePeer::wirelessResets() const { LOCKED; return m_wirelessResets; }
int EtherModulePeer::hardResets() const { LOCKED; return m_hardResets; }
bool EtherModulePeer::hasClient() const { LOCKED; return m_client >= 0; }
QByteArray EtherModulePeer::tcpReceived() const { LOCKED; return m_tcpReceived; }

bool EtherModulePeer::waitForUdpRequests(int count, int timeoutMs)
{
    std::unique_lock lock(m_lock);
    // The count is the total since the peer was built, not since this call, so it returns at once
    // when enough have already come in.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_udpRequests.size() >= count; });
}

bool EtherModulePeer::waitForClient(int timeoutMs)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_client >= 0; });
}

QByteArray EtherModulePeer::wireFrame(const QByteArray& ezsp)
{
    // The length is a single byte, so a frame may have at most 255 bytes. A 4-byte frame goes out
    // as 4B 58 04 and the four bytes.
    return QByteArray("KX") + char(quint8(ezsp.size())) + ezsp;
}

// The caller holds m_lock. That keeps m_client valid during the send and stops two messages from
// mixing.
void EtherModulePeer::writeClient(const QByteArray& bytes)
{
    if (m_client < 0)
        return;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone into an error return; otherwise SIGPIPE could end the test program.
        const ssize_t n = ::send(m_client, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += n;
    }
}

void EtherModulePeer::sendTcp(const QByteArray& bytes)
{
    LOCKED;
    writeClient(bytes);
}

void EtherModulePeer::closeClient()
{
    {
        LOCKED;
        if (m_client >= 0) {
            // Shut here, closed on the peer's thread: it may be reading the descriptor now, and
            // a number closed under it could already name the program's next socket.
            ::shutdown(m_client, SHUT_RDWR);
            m_dropped << m_client;
            m_client = -1;
        }
        // The start of an unfinished request must not be joined to the next client's first bytes.
        m_tcpBuffer.clear();
    }
    // Wakes poll() so that the dropped descriptor is closed now and not at the next timeout.
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
}

void EtherModulePeer::loop()
{
    while (!m_stop) {
        pollfd fds[4];
        int n = 0;
        // poll() skips negative descriptors, so a pipe or socket that could not be made just never
        // reports anything.
        fds[n++] = {m_wake[0], POLLIN, 0};
        fds[n++] = {m_udp, POLLIN, 0};
        fds[n++] = {m_listen, POLLIN, 0};
        int client = -1;
        {
            // Dropped clients are closed here, before the poll set is rebuilt, when no poll or
            // read on them is under way. The copy of m_client is what this pass polls and reads
            // without holding the lock.
            LOCKED;
            for (int fd : std::exchange(m_dropped, {}))
                ::close(fd);
            client = m_client;
        }
        if (client >= 0)
            fds[n++] = {client, POLLIN, 0};
        if (::poll(fds, nfds_t(n), 1000) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char drain[16];
            (void)!::read(m_wake[0], drain, sizeof drain);
        }
        if (fds[1].revents & POLLIN) {
            char buf[2048];
            sockaddr_in from {};
            socklen_t fromLen = sizeof from;
            const ssize_t got = ::recvfrom(m_udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (got >= 0)
                onDatagram(QByteArray(buf, int(got)), &from, fromLen);
        }
        if (fds[2].revents & POLLIN) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd >= 0) {
                LOCKED;
                // One client at a time: a new connection pushes out the old one, and its partial
                // input goes with it.
                if (m_client >= 0)
                    ::close(m_client);
                m_client = fd;
                m_tcpBuffer.clear();
            }
            m_changed.notify_all();
        }
        // The fourth slot is filled only when a client was connected as this pass began. Hang-up
        // and error also lead to recv(), which then reports the end.
        if (n == 4 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[4096];
            const ssize_t got = ::recv(client, buf, sizeof buf, 0);
            if (got <= 0) {
                LOCKED;
                // closeClient() may have moved this descriptor to m_dropped in the meantime;
                // closing it here as well would close the number twice.
                if (m_client == client) {
                    ::close(m_client);
                    m_client = -1;
                }
            } else {
                onTcpBytes(QByteArray(buf, int(got)));
            }
            m_changed.notify_all();
        }
    }
}

void EtherModulePeer::onTcpBytes(const QByteArray& bytes)
{
    // Requests are collected under the lock and answered after it is released, because sendTcp()
    // takes the same non-recursive lock.
    QList<QByteArray> requests;
    {
        LOCKED;
        m_tcpReceived += bytes;
        m_tcpBuffer += bytes;
        while (m_tcpBuffer.size() >= 3) {
            // Drops one byte at a time until the header lines up. With "aKX", 02 and two bytes,
            // the "a" goes first, then five bytes leave the buffer and the last two become the
            // request.
            if (m_tcpBuffer.left(2) != "KX") {
                m_tcpBuffer.remove(0, 1);
                continue;
            }
            const int length = quint8(m_tcpBuffer[2]);
            // The rest of the frame has not arrived; what is there waits for the next call.
            if (m_tcpBuffer.size() < 3 + length)
                break;
            requests << m_tcpBuffer.mid(3, length);
            m_tcpBuffer.remove(0, 3 + length);
        }
    }
    for (const QByteArray& r : requests) {
        // Callbacks queued in the coprocessor are not sent by themselves: they leave behind the
        // answers to the next request, all in one write.
        const QList<QByteArray> answers = m_core->handle(r) + m_core->takeUnsolicited();
        QByteArray out;
        for (const QByteArray& a : answers)
            out += wireFrame(a);
        sendTcp(out);
    }
}

void EtherModulePeer::onDatagram(const QByteArray& d, const void* from, unsigned fromLength)
{
    QByteArray reply;
    {
        LOCKED;
        // Recorded before any check, so silent mode, short datagrams and a wrong magic still show
        // up in udpRequests().
        m_udpRequests << d;
        if (!m_udpSilent && d.size() >= 12 && qFromLittleEndian<quint32>(d.constData()) == s_magic) {
            const quint16 command = qFromLittleEndian<quint16>(d.constData() + 4);
            const quint32 sequence = qFromLittleEndian<quint32>(d.constData() + 8);
            // Returns before the switch, so a request left unanswered changes no name, value or
            // reset counter.
            if (m_unanswered.value(command) > 0) {
                --m_unanswered[command];
                m_changed.notify_all();
                return;
            }
            // A field beyond the end of the datagram reads as 0.
            const auto word = [&](int at) { return d.size() >= at + 4 ? qFromLittleEndian<quint32>(d.constData() + at) : 0u; };
            switch (command) {
            case 0x0000:  // discovery
                reply = header(0x8000, 20, sequence);
                qToLittleEndian(m_serialNumber, reply.data() + 12);
                break;
            case 0x1004: {  // get name
                reply = header(0x9004, 76, sequence);
                const QByteArray n = m_name.toLatin1().left(64);
                // Writes over as many bytes as it inserts, so the reply stays at 76 bytes and the
                // name is padded with zeros.
                reply.replace(12, n.size(), n);
                break;
            }
            case 0x1003: {  // set name
                // The name ends at the first zero byte, or after 64 bytes if there is none.
                QByteArray n = d.mid(12, 64);
                const qsizetype zero = n.indexOf('\0');
                m_name = QString::fromLatin1(zero >= 0 ? n.left(zero) : n);
                reply = ack(command, sequence);
                break;
            }
            case 0x0101: {  // get value
                const quint32 key = word(12);
                // An unknown key gets no answer at all, which the client sees as a timeout.
                if (m_values.contains(key)) {
                    reply = header(0x8101, 20, sequence);
                    qToLittleEndian(key, reply.data() + 12);
                    qToLittleEndian(m_values.value(key), reply.data() + 16);
                }
                break;
            }
            case 0x0100:
                m_values[word(12)] = word(16);
                reply = ack(command, sequence);
                break;
            case 0x1001:
                reply = ack(command, sequence);
                break;
            case 0xF000:
                if (word(12) == s_resetGuard) {
                    ++m_hardResets;
                    reply = ack(command, sequence);
                }
                break;
            case 0xE000:
                if (word(12) == s_resetGuard) {
                    ++m_wirelessResets;
                    // The reset has already been counted, so wirelessResets() includes those that
                    // get no acknowledgement.
                    if (m_ignoreResets > 0)
                        --m_ignoreResets;
                    else
                        reply = ack(command, sequence);
                }
                break;
            default:
                break;
            }
            // Takes the place of the normal reply after the command has had its effect, and is
            // sent even where there would have been no reply. It is used once.
            if (!m_replacement.isEmpty())
                reply = std::exchange(m_replacement, {});
        }
    }
    // Waiters wake when the request's effects are in place, but possibly before the reply has
    // left.
    m_changed.notify_all();
    if (!reply.isEmpty())
        ::sendto(m_udp, reply.constData(), size_t(reply.size()), 0, static_cast<const sockaddr*>(from), fromLength);
}

}  // namespace fwpeer
