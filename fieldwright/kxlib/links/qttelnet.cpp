#include "qttelnet.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "windowthread.h"

namespace {

constexpr unsigned char IAC = 255;
constexpr unsigned char DONT = 254;
constexpr unsigned char DO = 253;
constexpr unsigned char WONT = 252;
constexpr unsigned char WILL = 251;
constexpr unsigned char SB = 250;
constexpr unsigned char SE = 240;
constexpr unsigned char OPT_ECHO = 1;
constexpr unsigned char OPT_SGA = 3;

constexpr int s_writeWaitMs = 1000;

QAbstractSocket::SocketError errorFor(int err)
{
    switch (err) {
    case ECONNREFUSED:
        return QAbstractSocket::ConnectionRefusedError;
    case ETIMEDOUT:
        return QAbstractSocket::SocketTimeoutError;
    case EPIPE:
    case ECONNRESET:
        return QAbstractSocket::RemoteHostClosedError;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
        return QAbstractSocket::NetworkError;
    case EACCES:
    case EPERM:
        return QAbstractSocket::SocketAccessError;
    default:
        return QAbstractSocket::UnknownSocketError;
    }
}

int pollFor(int fd, short events, int ms)
{
    pollfd p {fd, events, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, ms);
        if (rc < 0 && errno == EINTR)
            continue;
        return rc > 0 ? p.revents : rc;
    }
}

// The part of the text after its last line break.
QString lastLine(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const qsizetype at = text.lastIndexOf(lineBreak);
    return at < 0 ? text : text.mid(at + 1);
}

bool isUserPrompt(const QString& line)
{
    static const QRegularExpression prompt(QStringLiteral("(^|\\s)(login|user ?name)\\s*:\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return prompt.match(line).hasMatch();
}

bool isPasswordPrompt(const QString& line)
{
    static const QRegularExpression prompt(QStringLiteral("password\\s*:\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return prompt.match(line).hasMatch();
}

bool isLoginRefusal(const QString& line)
{
    static const QRegularExpression refusal(QStringLiteral("incorrect|fail|denied|invalid"),
                                            QRegularExpression::CaseInsensitiveOption);
    return refusal.match(line).hasMatch();
}

}  // namespace

TelnetSocket::TelnetSocket(QObject* parent) : QObject(parent) {}

TelnetSocket::~TelnetSocket()
{
    shutDown();
    QMutexLocker locker(&m_lock);
    for (int fd : std::as_const(m_retired))
        ::close(fd);
    m_retired.clear();
}

QString TelnetSocket::errorString() const
{
    QMutexLocker locker(&m_lock);
    return m_errorString.isEmpty() ? QStringLiteral("Unknown error") : m_errorString;
}

void TelnetSocket::fail(QAbstractSocket::SocketError error, const QString& text)
{
    {
        QMutexLocker locker(&m_lock);
        m_errorString = text;
    }
    m_error = error;
    shutDown();
    emit errorOccurred(error);
}

void TelnetSocket::shutDown()
{
    const int fd = m_fd.exchange(-1);
    m_state = QAbstractSocket::UnconnectedState;
    if (fd < 0)
        return;
    // Waiters see the end at once; the descriptor is closed once nothing watches it.
    ::shutdown(fd, SHUT_RDWR);
    QMutexLocker locker(&m_lock);
    m_retired.append(fd);
}

QString TelnetSocket::peer() const
{
    QMutexLocker locker(&m_lock);
    return m_peer;
}

bool TelnetSocket::begin(const QString& host, quint16 port)
{
    shutDown();
    m_announced = false;
    {
        QMutexLocker locker(&m_lock);
        m_peer = QStringLiteral("%1:%2").arg(host).arg(port);
    }
    const QHostAddress address(host);
    sockaddr_storage storage {};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof(sockaddr_in6);
    } else {
        fail(QAbstractSocket::HostNotFoundError, QStringLiteral("Host not found"));
        return false;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int err = errno;
        fail(errorFor(err), QString::fromLocal8Bit(std::strerror(err)));
        return false;
    }
    // Command lines are short and wait for their answer: no coalescing.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&storage), length);
    if (rc != 0 && errno != EINPROGRESS) {
        const int err = errno;
        ::close(fd);
        fail(errorFor(err), QString::fromLocal8Bit(std::strerror(err)));
        return false;
    }
    m_fd = fd;
    m_state = rc == 0 ? QAbstractSocket::ConnectedState : QAbstractSocket::ConnectingState;
    return true;
}

bool TelnetSocket::waitForConnected(int ms)
{
    WindowThread::checkExchange([this] { return peer(); });
    const int fd = m_fd.load();
    if (fd < 0)
        return false;
    if (m_state == QAbstractSocket::ConnectingState) {
        const int events = pollFor(fd, POLLOUT, ms);
        if (events == 0) {
            fail(QAbstractSocket::SocketTimeoutError, QStringLiteral("Socket operation timed out"));
            return false;
        }
        int err = 0;
        socklen_t size = sizeof err;
        if (events < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0)
            err = errno;
        if (err != 0) {
            fail(errorFor(err), QString::fromLocal8Bit(std::strerror(err)));
            return false;
        }
        m_state = QAbstractSocket::ConnectedState;
    }
    if (m_state != QAbstractSocket::ConnectedState)
        return false;
    if (!m_announced) {
        m_announced = true;
        emit connected();
    }
    return true;
}

qint64 TelnetSocket::write(const QByteArray& bytes)
{
    // A command written begins an exchange: its writer waits for the answer.
    WindowThread::checkExchange([this] { return peer(); });
    return send(bytes);
}

qint64 TelnetSocket::send(const QByteArray& bytes)
{
    QMutexLocker locker(&m_lock);
    const int fd = m_fd.load();
    if (fd < 0 || m_state != QAbstractSocket::ConnectedState)
        return -1;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && pollFor(fd, POLLOUT, s_writeWaitMs) > 0)
            continue;
        const int err = n < 0 ? errno : EPIPE;
        locker.unlock();
        fail(errorFor(err), QString::fromLocal8Bit(std::strerror(err)));
        return -1;
    }
    return done;
}

bool TelnetSocket::waitForReadyRead(int ms)
{
    const int fd = m_fd.load();
    if (fd < 0 || m_state != QAbstractSocket::ConnectedState)
        return false;
    return pollFor(fd, POLLIN, ms) > 0;
}

QByteArray TelnetSocket::readAvailable(bool& eof)
{
    eof = false;
    QByteArray out;
    const int fd = m_fd.load();
    if (fd < 0)
        return out;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            out.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return out;
        eof = true;
        return out;
    }
}

QtTelnet::QtTelnet(QObject* parent) : QObject(parent)
{
    connect(&m_socket, &TelnetSocket::errorOccurred, this, &QtTelnet::connectionError, Qt::DirectConnection);
    connect(
        &m_socket, &TelnetSocket::connected, this,
        [this] {
            const unsigned generation = m_generation;
            QMetaObject::invokeMethod(this, [this, generation] { armNotifier(generation); }, Qt::AutoConnection);
        },
        Qt::DirectConnection);
}

QtTelnet::~QtTelnet()
{
    delete m_notifier;
    m_notifier = nullptr;
}

void QtTelnet::connectToHost(const QString& host, quint16 port)
{
    close();
    QMutexLocker locker(&m_readLock);
    ++m_generation;
    m_socket.begin(host, port);
}

void QtTelnet::close()
{
    QMutexLocker locker(&m_readLock);
    const bool wasIn = m_login == Login::Done;
    m_parse = Parse::Data;
    m_agreed.clear();
    m_answered.clear();
    m_login = Login::Idle;
    m_prompt = Prompt::None;
    m_pending.clear();
    m_user.clear();
    m_password.clear();
    m_hasCredentials = false;
    const bool open = m_socket.fd() >= 0;
    m_socket.shutDown();
    const unsigned generation = ++m_generation;
    // The notifier goes, and the old descriptor with it, in the thread that owns them.
    QMetaObject::invokeMethod(this, [this, generation] { armNotifier(generation); }, Qt::AutoConnection);
    if (open && wasIn)
        emit loggedOut();
}

void QtTelnet::armNotifier(unsigned generation)
{
    delete m_notifier;
    m_notifier = nullptr;
    {
        QList<int> retired;
        {
            QMutexLocker locker(&m_socket.m_lock);
            retired.swap(m_socket.m_retired);
        }
        for (int fd : std::as_const(retired))
            ::close(fd);
    }
    const int fd = m_socket.fd();
    if (generation != m_generation || fd < 0 || m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QtTelnet::onNotifier);
}

void QtTelnet::onNotifier()
{
    processReceived();
    if (m_notifier && m_socket.state() != QAbstractSocket::ConnectedState)
        m_notifier->setEnabled(false);
}

void QtTelnet::processReceived()
{
    QMutexLocker locker(&m_readLock);
    if (m_socket.fd() < 0)
        return;
    bool eof = false;
    const QByteArray bytes = m_socket.readAvailable(eof);
    if (!bytes.isEmpty()) {
        const QString text = decode(bytes);
        if (!text.isEmpty())
            deliver(text);
    }
    if (eof)
        endOfStream();
}

void QtTelnet::endOfStream()
{
    const bool wasIn = m_login == Login::Done;
    m_login = Login::Idle;
    m_prompt = Prompt::None;
    m_pending.clear();
    m_user.clear();
    m_password.clear();
    m_hasCredentials = false;
    m_socket.fail(QAbstractSocket::RemoteHostClosedError, QStringLiteral("The remote host closed the connection"));
    if (wasIn)
        emit loggedOut();
}

QString QtTelnet::decode(const QByteArray& bytes)
{
    QString out;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        switch (m_parse) {
        case Parse::Cr:
            m_parse = Parse::Data;
            if (b == 0)
                break;  // CR NUL is a bare carriage return
            [[fallthrough]];
        case Parse::Data:
            if (b == IAC) {
                m_parse = Parse::Iac;
            } else {
                out += QChar(b);
                if (b == '\r')
                    m_parse = Parse::Cr;
            }
            break;
        case Parse::Iac:
            if (b == IAC) {
                out += QChar(b);
                m_parse = Parse::Data;
            } else if (b >= WILL && b <= DONT) {
                m_command = b;
                m_parse = Parse::Option;
            } else {
                m_parse = b == SB ? Parse::Sub : Parse::Data;
            }
            break;
        case Parse::Option:
            negotiate(m_command, b);
            m_parse = Parse::Data;
            break;
        case Parse::Sub:
            if (b == IAC)
                m_parse = Parse::SubIac;
            break;
        case Parse::SubIac:
            m_parse = b == SE ? Parse::Data : Parse::Sub;
            break;
        }
    }
    return out;
}

void QtTelnet::negotiate(unsigned char command, unsigned char option)
{
    // The server may echo and suppress go-ahead; we take on no option ourselves.
    unsigned char answer = 0;
    switch (command) {
    case WILL: {
        const bool wanted = option == OPT_ECHO || option == OPT_SGA;
        if (wanted && m_agreed.contains(option))
            return;
        answer = wanted ? DO : DONT;
        if (wanted)
            m_agreed.append(option);
        break;
    }
    case WONT:
        if (!m_agreed.removeOne(option))
            return;
        answer = DONT;
        break;
    case DO:
        answer = WONT;
        break;
    default:  // DONT: we never agreed to anything
        return;
    }
    const int key = answer << 8 | option;
    if (answer != DO) {
        if (m_answered.contains(key))
            return;
        m_answered.append(key);
    }
    const char reply[3] = {char(IAC), char(answer), char(option)};
    m_socket.send(QByteArray(reply, 3));
}

void QtTelnet::sendLine(const QString& text)
{
    m_socket.send(text.toLocal8Bit() + "\r\n");
}

void QtTelnet::login(const QString& user, const QString& password)
{
    QMutexLocker locker(&m_readLock);
    m_user = user;
    m_password = password;
    m_hasCredentials = true;
    if (m_prompt == Prompt::User) {
        m_prompt = Prompt::None;
        sendLine(m_user);
        m_login = Login::WaitPassword;
    } else if (m_prompt == Prompt::Password) {
        m_prompt = Prompt::None;
        sendLine(m_password);
        m_login = Login::WaitResult;
    }
}

void QtTelnet::deliver(const QString& text)
{
    if (m_login == Login::Done) {
        emit message(text);
        return;
    }
    m_pending += text;
    for (;;) {
        const QString tail = lastLine(m_pending);
        const QString complete = m_pending.left(m_pending.size() - tail.size());
        switch (m_login) {
        case Login::Done:
            return;
        case Login::Idle:
            // Before any prompt, whole lines pass; a prompt is answered and never passed on.
            if (!complete.isEmpty())
                emit message(complete);
            m_pending = tail;
            if (isUserPrompt(tail) || isPasswordPrompt(tail)) {
                m_pending.clear();
                m_prompt = isUserPrompt(tail) ? Prompt::User : Prompt::Password;
                emit loginRequired();
                if (m_hasCredentials && m_prompt != Prompt::None) {
                    const bool user = m_prompt == Prompt::User;
                    m_prompt = Prompt::None;
                    sendLine(user ? m_user : m_password);
                    m_login = user ? Login::WaitPassword : Login::WaitResult;
                }
            }
            return;
        case Login::WaitPassword:
            // The echo of the user name and the prompt stay here.
            m_pending = tail;
            if (isPasswordPrompt(tail)) {
                m_pending.clear();
                sendLine(m_password);
                m_login = Login::WaitResult;
                continue;
            }
            if (isUserPrompt(tail)) {
                m_pending.clear();
                sendLine(m_user);
            }
            return;
        case Login::WaitResult: {
            static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
            const qsizetype at = m_pending.indexOf(lineBreak);
            if (at < 0) {
                if (isUserPrompt(tail) || isPasswordPrompt(tail)) {
                    // Asked again without a word: refused.
                    m_login = Login::Idle;
                    m_hasCredentials = false;
                    m_user.clear();
                    m_password.clear();
                    emit loginFailed();
                    continue;
                }
                return;
            }
            const QString line = m_pending.left(at).trimmed();
            if (line.isEmpty() || line == m_user || line == m_password) {
                m_pending.remove(0, at + 1);
                continue;
            }
            const bool refused = isLoginRefusal(line);
            m_hasCredentials = false;
            m_user.clear();
            m_password.clear();
            if (refused) {
                m_pending.remove(0, at + 1);
                m_login = Login::Idle;
                emit loginFailed();
                continue;
            }
            m_login = Login::Done;
            const QString rest = m_pending;
            m_pending.clear();
            emit loggedIn();
            emit message(rest);
            return;
        }
        }
    }
}
