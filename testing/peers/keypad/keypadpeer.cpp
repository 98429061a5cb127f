/*
 * Plays a keypad over UDP with one socket and one background thread that polls it. Each datagram
 * goes from loop() to onDatagram(), which records it and decides under m_lock whether to answer,
 * then builds and sends the answer after the lock is released. Tests change the settings and read
 * the records from their own threads through the same lock. The destructor wakes the thread
 * through a pipe and joins it before it closes the descriptors.
 */
#include "keypadpeer.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace fwpeer {

namespace {

quint32 ipv4(const QString& text)
{
    in_addr a {};
    return ::inet_pton(AF_INET, text.toLatin1().constData(), &a) == 1 ? ntohl(a.s_addr) : 0;
}

}  // namespace

KeypadPeer::KeypadPeer(const QString& address, quint16 port) : m_address(address), m_claimed(address)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (m_fd >= 0) {
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(ipv4(address));
        a.sin_port = htons(port);
        socklen_t len = sizeof a;
        // getsockname() reads back the port the system chose when port is 0. If either call fails,
        // m_fd goes back to -1, which isBound() and send() test.
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(m_fd);
            m_fd = -1;
        } else {
            m_port = ntohs(a.sin_port);
        }
    }
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    // Comes last because loop() copies the descriptors into its poll set once, when it starts.
    m_thread = std::thread([this] { loop(); });
}

KeypadPeer::~KeypadPeer()
{
    // The flag must be set before the byte is written. The byte ends poll() at once; without a
    // pipe the thread notices the flag when its one-second poll runs out.
    m_stop = true;
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_fd, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

// The mutex is not recursive: a method that holds it must not call another one that uses LOCKED.
#define LOCKED std::lock_guard guard(m_lock)

void KeypadPeer::setSerialNumber(quint32 sn) { LOCKED; m_sn = sn; }
// Always six bytes, cut or padded with zeros, so that onDatagram() can compare it with six bytes
// of a request.
void KeypadPeer::setHardwareAddress(const QByteArray& mac) { LOCKED; m_mac = mac.left(6).leftJustified(6, '\0'); }
QByteArray KeypadPeer::hardwareAddress() const { LOCKED; return m_mac; }
void KeypadPeer::setClaimedAddress(const QString& address) { LOCKED; m_claimed = address; }
QString KeypadPeer::claimedAddress() const { LOCKED; return m_claimed; }
void KeypadPeer::setSilent(bool on) { LOCKED; m_silent = on; }
void KeypadPeer::setReplyLength(int bytes) { LOCKED; m_replyLength = qBound(0, bytes, 28); }
QList<QByteArray> KeypadPeer::received() const { LOCKED; return m_received; }
int KeypadPeer::addressChanges() const { LOCKED; return m_addressChanges; }

QList<QByteArray> KeypadPeer::receivedWithCommand(quint16 command) const
{
    QList<QByteArray> out;
    // received() locks and returns a copy, so the filter runs without the lock. Only the length is
    // checked before the command at bytes 6-7 is read, so datagrams with a wrong magic or version
    // count too.
    for (const QByteArray& d : received())
        if (d.size() >= 8 && qFromLittleEndian<quint16>(d.constData() + 6) == command)
            out << d;
    return out;
}

bool KeypadPeer::waitForReceived(int count, int timeoutMs) const
{
    std::unique_lock lock(m_lock);
    // count is the total since construction, not the number of new arrivals; the call returns at
    // once when that many are already there, and false on timeout.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_received.size() >= count; });
}

QByteArray KeypadPeer::header(quint16 command, quint32 sequence, int size, quint32 magic, quint16 version)
{
    // The buffer holds at least the 12 header bytes so that the writes below stay inside it; a
    // smaller size, such as 5, is cut off afterwards.
    QByteArray b(qMax(size, 12), '\0');
    qToLittleEndian(magic, b.data());
    qToLittleEndian(version, b.data() + 4);
    qToLittleEndian(command, b.data() + 6);
    qToLittleEndian(sequence, b.data() + 8);
    return b.left(size);
}

QByteArray KeypadPeer::discoverReply(const QString& address, const QByteArray& mac, quint32 sn, quint32 sequence)
{
    QByteArray b = header(s_discoverReply, sequence, 28);
    qToBigEndian(ipv4(address), b.data() + 12);
    b.replace(16, 6, mac.left(6).leftJustified(6, '\0'));
    qToLittleEndian(sn, b.data() + 24);
    return b;
}

QByteArray KeypadPeer::statusMessage(quint32 sn, quint8 show, quint8 button, quint32 sequence)
{
    QByteArray b = header(s_status, sequence, 20);
    b[12] = char(show);
    b[13] = char(button);
    qToLittleEndian(sn, b.data() + 16);
    return b;
}

QByteArray KeypadPeer::reply(quint32 sequence) const
{
    LOCKED;
    return discoverReply(m_claimed, m_mac, m_sn, sequence).left(m_replyLength);
}

bool KeypadPeer::send(const QByteArray& datagram, const QString& host, quint16 port)
{
    if (m_fd < 0)
        return false;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    {
        LOCKED;
        to.sin_addr.s_addr = htonl(host.isEmpty() ? m_lastFrom : ipv4(host));
        to.sin_port = htons(port ? port : m_lastFromPort);
    }
    const ssize_t n = ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                               reinterpret_cast<sockaddr*>(&to), sizeof to);
    return n == datagram.size();
}

void KeypadPeer::loop()
{
    // poll() skips negative descriptors, so the thread of an unbound peer just waits to be
    // stopped.
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    char buffer[2048];
    while (!m_stop) {
        if (::poll(fds, 2, 1000) <= 0)
            continue;
        if (fds[1].revents)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        sockaddr_in from {};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // An empty datagram (n of 0) is valid in UDP and is recorded as well.
        if (n >= 0)
            onDatagram(QByteArray(buffer, int(n)), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
    }
}

void KeypadPeer::onDatagram(const QByteArray& d, quint32 fromAddress, quint16 fromPort)
{
    bool answer = false;
    quint32 sequence = 0;
    {
        LOCKED;
        m_received << d;
        m_lastFrom = fromAddress;
        m_lastFromPort = fromPort;
        // A datagram that fails this test has already been recorded, but it is neither answered
        // nor counted.
        if (d.size() >= 12 && qFromLittleEndian<quint32>(d.constData()) == s_magic
            && qFromLittleEndian<quint16>(d.constData() + 4) == 1) {
            const quint16 command = qFromLittleEndian<quint16>(d.constData() + 6);
            sequence = qFromLittleEndian<quint32>(d.constData() + 8);
            answer = command == s_discover && !m_silent;
            // The length test comes first, as it covers the guard word at bytes 12-15 and the
            // hardware address at 16-21.
            if (command == s_setAddress && d.size() >= 28 && qFromLittleEndian<quint32>(d.constData() + 12) == s_guardWord
                && d.mid(16, 6) == m_mac)
                ++m_addressChanges;
        }
    }
    m_changed.notify_all();
    // Outside the locked block because reply() and send() each take m_lock themselves.
    if (answer)
        send(reply(sequence));
}

}  // namespace fwpeer
