/*
 * Serves the simulated module to one telnet client at a time on a loopback port. A thread of its
 * own polls the listener, the client and a wake-up pipe; received bytes pass a telnet parser, and
 * the data left over goes to the type-ahead buffer, the login dialogue or the module, depending on
 * the stage. A connection moves from negotiation through the optional login to the session, and
 * the module's answers return over the same socket. Other threads do not close the client
 * themselves but ask the peer's thread to do so, and wait on the shared condition for changes.
 */
#include "atmoduletelnet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace fwpeer {

namespace {

constexpr unsigned char IAC = 255;
constexpr unsigned char DONT = 254;
constexpr unsigned char DO = 253;
constexpr unsigned char WONT = 252;
// WILL to DONT are the consecutive values 251 to 254, which the range test in onBytes() depends
// on.
constexpr unsigned char WILL = 251;
constexpr unsigned char SB = 250;
constexpr unsigned char SE = 240;
constexpr unsigned char OPT_ECHO = 1;
constexpr unsigned char OPT_SGA = 3;
constexpr unsigned char OPT_NAWS = 31;

}  // namespace

// The guard lasts to the end of the enclosing block, hence the extra braces where a lock must end
// early.
#define LOCKED std::lock_guard guard(m_lock)

// Binding without a port number lets the system choose a free one, which getsockname() then
// reports. The module's callbacks are in place before the thread starts, as the first bytes may
// already need them.
AtModuleTelnet::AtModuleTelnet()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listen >= 0 && ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 4);
    }
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_module.setOutput([this](const QByteArray& bytes) { write(bytes); });
    m_module.setDisconnect([this] { dropClient(); });
    m_thread = std::thread([this] { loop(); });
}

AtModuleTelnet::~AtModuleTelnet()
{
    // The flag is set before the wake-up so that the loop sees it on leaving poll(). The
    // descriptors are closed after the join, while nothing uses them any more.
    m_stop = true;
    wake();
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listen, m_client.load(), m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

void AtModuleTelnet::setLogin(const QString& user, const QString& password)
{
    LOCKED;
    m_user = user;
    m_password = password;
}

void AtModuleTelnet::setLoginRequired(bool on) { LOCKED; m_loginRequired = on; }
void AtModuleTelnet::setKeepTypeAhead(bool on) { LOCKED; m_keepTypeAhead = on; }
int AtModuleTelnet::connections() const { LOCKED; return m_connections; }
QByteArray AtModuleTelnet::negotiation() const { LOCKED; return m_negotiation; }
QStringList AtModuleTelnet::users() const { LOCKED; return m_users; }
QString AtModuleTelnet::lastPassword() const { LOCKED; return m_lastPassword; }
int AtModuleTelnet::failedLogins() const { LOCKED; return m_failedLogins; }
bool AtModuleTelnet::loggedIn() const { LOCKED; return m_client >= 0 && m_stage == Stage::Session; }
QByteArray AtModuleTelnet::received() const { LOCKED; return m_received; }

// Counts connections since the start, including those that have ended.
bool AtModuleTelnet::waitForConnections(int count, int timeoutMs)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_connections >= count; });
}

bool AtModuleTelnet::waitForLogin(int timeoutMs)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_client >= 0 && m_stage == Stage::Session; });
}

void AtModuleTelnet::wake()
{
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
}

// send() may take part of the data, so the loop goes on from there. A closed connection ends it
// quietly: MSG_NOSIGNAL prevents SIGPIPE, and the rest of the bytes is dropped.
void AtModuleTelnet::write(const QByteArray& bytes)
{
    const int fd = m_client.load();
    qsizetype at = 0;
    while (fd >= 0 && at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += n;
    }
}

// The exchange takes the descriptor out of m_client before closing it, so a second call finds -1
// and does not close it again.
void AtModuleTelnet::dropClient()
{
    // The peer's thread only.
    const int fd = m_client.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    m_changed.notify_all();
}

// Leaves a request for the peer's thread and wakes it. The wait releases the lock, which the loop
// needs to carry the request out, and gives up after five seconds.
void AtModuleTelnet::closeClient()
{
    std::unique_lock lock(m_lock);
    if (m_client < 0)
        return;
    m_dropRequested = true;
    wake();
    m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_client < 0; });
}

// A new connection pushes out the current one and resets the parser, the answer count and the
// buffers, so nothing of the former client leaks into it.
void AtModuleTelnet::accepted(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    LOCKED;
    dropClient();
    m_client = fd;
    ++m_connections;
    m_stage = Stage::Negotiating;
    m_parse = 0;
    m_answers = 0;
    m_typeAhead.clear();
    m_word.clear();
    const char offer[] = {char(IAC), char(WILL), char(OPT_ECHO), char(IAC), char(WILL), char(OPT_SGA),
                          char(IAC), char(DO), char(OPT_NAWS)};
    write(QByteArray(offer, sizeof offer));
    m_changed.notify_all();
}

void AtModuleTelnet::loop()
{
    while (!m_stop) {
        int client = -1;
        {
            LOCKED;
            client = m_client;
        }
        // Without a client the third entry is left out of the poll. The timeout of one second
        // bounds how long a stop can go unnoticed.
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}, {client, POLLIN, 0}};
        if (::poll(fds, client >= 0 ? 3 : 2, 1000) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char drain[16];
            (void)!::read(m_wake[0], drain, sizeof drain);
            LOCKED;
            if (m_dropRequested) {
                m_dropRequested = false;
                dropClient();
                continue;
            }
        }
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                accepted(fd);
            // The local client variable may name the descriptor that accepted() has just closed,
            // so the loop starts again and reads the current one.
            continue;
        }
        if (client >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[4096];
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) {
                LOCKED;
                if (m_client == client)
                    dropClient();
                continue;
            }
            onBytes(QByteArray(buf, int(n)));
        }
    }
}

// Separates telnet commands from data. The state is kept between calls, so a command may be split
// over two reads: 0 is data, 1 follows an IAC, 2 awaits the option, 3 is inside a subnegotiation
// and 4 follows an IAC there. FF FD 01 goes through 1 and 2 back to 0 and reports DO for option 1.
void AtModuleTelnet::onBytes(const QByteArray& bytes)
{
    {
        LOCKED;
        m_received += bytes;
    }
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        switch (m_parse) {
        case 0:
            if (b == IAC)
                m_parse = 1;
            else
                onData(ch);
            break;
        case 1:
            // A doubled IAC stands for one data byte of 255.
            if (b == IAC) {
                m_parse = 0;
                onData(ch);
            } else if (b >= WILL && b <= DONT) {
                m_command = b;
                m_parse = 2;
            } else {
                m_parse = b == SB ? 3 : 0;
            }
            break;
        case 2:
            m_parse = 0;
            onCommand(m_command, b);
            break;
        case 3:
            if (b == IAC)
                m_parse = 4;
            break;
        default:
            // Just IAC SE ends the subnegotiation; with another byte after the IAC, the skipping
            // goes on.
            m_parse = b == SE ? 0 : 3;
            break;
        }
    }
}

// The login begins after three answers about the offered options. Consent and refusal count alike,
// and so does a repeated option, since the answers are counted without noting which came.
void AtModuleTelnet::onCommand(unsigned char command, unsigned char option)
{
    bool ready = false;
    {
        LOCKED;
        const char sequence[] = {char(IAC), char(command), char(option)};
        m_negotiation += QByteArray(sequence, 3);
        if (m_stage == Stage::Negotiating && (option == OPT_ECHO || option == OPT_SGA || option == OPT_NAWS))
            ready = ++m_answers == 3;
    }
    // Called after the lock is released, because startLogin() takes it itself.
    if (ready)
        startLogin();
}

void AtModuleTelnet::startLogin()
{
    bool loginRequired = true;
    {
        LOCKED;
        loginRequired = m_loginRequired;
        if (loginRequired) {
            m_stage = Stage::User;
            write("\r\nlogin: ");
        }
    }
    if (!loginRequired)
        startSession();
}

// Data that came during the negotiation is passed on or discarded, depending on m_keepTypeAhead.
// It is fed outside the lock, so that accessors stay usable while the module works on it, for
// instance during a scripted delay.
void AtModuleTelnet::startSession()
{
    QByteArray typeAhead;
    {
        LOCKED;
        m_stage = Stage::Session;
        if (m_keepTypeAhead)
            typeAhead = m_typeAhead;
        m_typeAhead.clear();
        m_changed.notify_all();
    }
    if (!typeAhead.isEmpty())
        m_module.feed(typeAhead);
}

void AtModuleTelnet::onData(char c)
{
    Stage stage;
    {
        LOCKED;
        stage = m_stage;
    }
    switch (stage) {
    case Stage::Negotiating: {
        LOCKED;
        m_typeAhead.append(c);
        return;
    }
    case Stage::Session:
        m_module.feed(QByteArray(1, c));
        return;
    case Stage::User:
    case Stage::Password:
        break;
    }
    // Skips the second byte of CR LF or CR NUL, which would otherwise become the first character
    // of the password.
    if (c == '\n' || c == '\0')
        return;
    bool good = false;
    {
        LOCKED;
        if (c != '\r') {
            m_word.append(c);
            if (stage == Stage::User)
                write(QByteArray(1, c));  // the user name is echoed, the password not
            return;
        }
        const QString word = QString::fromLatin1(m_word);
        m_word.clear();
        if (stage == Stage::User) {
            m_users << word;
            m_stage = Stage::Password;
            write("\r\nPassword: ");
            return;
        }
        m_lastPassword = word;
        // The last entry in m_users is the name typed in this attempt. The failure count runs on
        // across connections: failures 3, 6 and 9 close the connection, the others return to the
        // login prompt.
        good = m_users.last() == m_user && word == m_password;
        if (good) {
            write("\r\n");
        } else if (++m_failedLogins % 3 == 0) {
            write("\r\nLogin incorrect\r\n");
            dropClient();
        } else {
            m_stage = Stage::User;
            write("\r\nLogin incorrect\r\nlogin: ");
        }
        m_changed.notify_all();
    }
    // The session starts once the lock of the block above is gone, as startSession() locks again
    // and may feed the module.
    if (good)
        startSession();
}

}  // namespace fwpeer
