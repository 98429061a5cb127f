#pragma once
// Telnet client of the AT-command gateways: connects to a host and port,
// answers the option negotiation and the login and password prompts, and
// hands the text it receives out through message(). Its socket may be
// waited on from any thread; whoever waits asks processReceived() to read.
// Without a waiter, the owner thread's event loop reads what arrives.

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QRecursiveMutex>
#include <QObject>
#include <QString>

#include <atomic>

class QSocketNotifier;

// Non-blocking TCP socket with the blocking waits the gateway uses.
class TelnetSocket : public QObject
{
    Q_OBJECT

public:
    explicit TelnetSocket(QObject* parent = nullptr);
    ~TelnetSocket() override;

    QAbstractSocket::SocketState state() const { return m_state.load(); }
    QAbstractSocket::SocketError error() const { return m_error.load(); }
    QString errorString() const;
    // Waits up to ms for the connection begun by the client; emits connected() once made.
    // Neither this nor write() is for the window's thread (WindowThread).
    bool waitForConnected(int ms);
    // Writes every byte (a command to the gateway); -1 when the socket cannot take them.
    qint64 write(const QByteArray& bytes);
    // Waits up to ms for bytes or the peer's close; false at once without a connection.
    bool waitForReadyRead(int ms);

signals:
    void connected();
    void errorOccurred(QAbstractSocket::SocketError error);

private:
    friend class QtTelnet;
    bool begin(const QString& host, quint16 port);
    // write() for the client's own answers (the option negotiation, the login): whichever
    // thread reads the link sends them, the window's too, and nothing waits for their answer.
    qint64 send(const QByteArray& bytes);
    QString peer() const;
    // Bytes there now; eof tells that the peer has closed.
    QByteArray readAvailable(bool& eof);
    void shutDown();
    void fail(QAbstractSocket::SocketError error, const QString& text);
    int fd() const { return m_fd.load(); }

    std::atomic<int> m_fd {-1};
    bool m_announced = false;  // connected() emitted for this connection
    std::atomic<QAbstractSocket::SocketState> m_state {QAbstractSocket::UnconnectedState};
    std::atomic<QAbstractSocket::SocketError> m_error {QAbstractSocket::UnknownSocketError};
    mutable QMutex m_lock;  // error text, retired descriptors, writes
    QString m_errorString;
    QString m_peer;  // host and port of the connection begun last
    QList<int> m_retired;   // closed once no notifier watches them
};

class QtTelnet : public QObject
{
    Q_OBJECT

public:
    explicit QtTelnet(QObject* parent = nullptr);
    ~QtTelnet() override;

    // Closes any earlier link and starts a connection; wait on socket() for it.
    void connectToHost(const QString& host, quint16 port);
    TelnetSocket* socket() { return &m_socket; }
    // Reads and handles the bytes received so far, in the calling thread.
    void processReceived();
    // Answers the login prompt with user and the password prompt with password.
    // Neither is kept once sent, and neither reaches message() or the log.
    void login(const QString& user, const QString& password);
    void close();

signals:
    void message(const QString& text);
    void loginRequired();
    void loginFailed();
    void loggedIn();
    void loggedOut();
    void connectionError(QAbstractSocket::SocketError error);

private:
    enum class Login { Idle, WaitPassword, WaitResult, Done };
    enum class Parse { Data, Iac, Option, Sub, SubIac, Cr };

    void onNotifier();
    void armNotifier(unsigned generation);
    QString decode(const QByteArray& bytes);
    void negotiate(unsigned char command, unsigned char option);
    void deliver(const QString& text);
    void sendLine(const QString& text);
    void endOfStream();

    TelnetSocket m_socket;
    QSocketNotifier* m_notifier = nullptr;  // owner thread only
    std::atomic<unsigned> m_generation {0};
    QRecursiveMutex m_readLock;  // one reader at a time; guards everything below
    Parse m_parse = Parse::Data;
    unsigned char m_command = 0;
    QList<unsigned char> m_agreed;  // options we answered DO or WILL to
    QList<int> m_answered;          // command << 8 | option already answered
    Login m_login = Login::Idle;
    enum class Prompt { None, User, Password };
    Prompt m_prompt = Prompt::None;  // a prompt seen and not yet answered
    QString m_pending;  // text held back during the login
    QString m_user;
    QString m_password;
    bool m_hasCredentials = false;
};
