#pragma once
// The simulated AT-command module behind a telnet service on loopback: one
// client at a time. Each session starts with the option negotiation (the
// module offers to echo and to suppress go-ahead, and asks for the window
// size), then asks "login: " and "Password: "; after a good login the AT
// session runs. What the client typed before it answered the negotiation is
// kept and handed to the AT session after the login, unless told otherwise.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "atmodule.h"

namespace fwpeer {

class AtModuleTelnet
{
public:
    AtModuleTelnet();
    ~AtModuleTelnet();
    AtModuleTelnet(const AtModuleTelnet&) = delete;
    AtModuleTelnet& operator=(const AtModuleTelnet&) = delete;

    static QString address() { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    AtModule& module() { return m_module; }

    // The words the login takes; "velkratis" for both unless told otherwise.
    void setLogin(const QString& user, const QString& password);
    // Without a login the AT session starts after the negotiation.
    void setLoginRequired(bool on);
    // Off: what the client typed before the negotiation is dropped.
    void setKeepTypeAhead(bool on);

    int connections() const;
    bool waitForConnections(int count, int timeoutMs);
    // Telnet commands (IAC ...) the client sent, in order, as received.
    QByteArray negotiation() const;
    // User names offered; the password offered last.
    QStringList users() const;
    QString lastPassword() const;
    int failedLogins() const;
    bool loggedIn() const;
    bool waitForLogin(int timeoutMs);
    // Every byte received from the client.
    QByteArray received() const;
    // Drops the session now: the client sees the connection closed.
    void closeClient();

private:
    enum class Stage { Negotiating, User, Password, Session };

    void loop();
    void accepted(int fd);
    void onBytes(const QByteArray& bytes);
    void onData(char c);
    void onCommand(unsigned char command, unsigned char option);
    void startLogin();
    void startSession();
    void write(const QByteArray& bytes);
    void dropClient();
    void wake();

    AtModule m_module;
    int m_listen = -1;
    std::atomic<int> m_client {-1};  // changed only by the peer's thread
    bool m_dropRequested = false;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QString m_user = QStringLiteral("velkratis");
    QString m_password = QStringLiteral("velkratis");
    bool m_loginRequired = true;
    bool m_keepTypeAhead = true;
    int m_connections = 0;
    QByteArray m_negotiation;
    QStringList m_users;
    QString m_lastPassword;
    int m_failedLogins = 0;
    QByteArray m_received;
    // Session state (the peer's thread).
    Stage m_stage = Stage::Negotiating;
    int m_parse = 0;  // 0 data, 1 after IAC, 2 option byte, 3 subnegotiation, 4 IAC in it
    unsigned char m_command = 0;
    int m_answers = 0;
    QByteArray m_typeAhead;
    QByteArray m_word;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

}  // namespace fwpeer
