/*
 * Drives QtTelnet against a simulated module's telnet service and checks what reaches the text,
 * which signals fire and how the socket ends up. The fixture connects the client's signals to
 * counters and to text, and readUntil() moves the data by calling processReceived() on the test's
 * own thread. Conditions on received data therefore have to be awaited through readUntil(), after
 * open() has connected.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

#include "atmoduletelnet.h"
#include "qttelnet.h"

using fwpeer::AtModuleTelnet;

namespace {

// The telnet client against the simulated module's service, read by the test's thread.
class Telnet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&client, &QtTelnet::message, [this](const QString& t) { text += t; });
        QObject::connect(&client, &QtTelnet::loginRequired, [this] {
            ++prompts;
            // The same word serves as user name and password, so one search of the text for it
            // covers both.
            client.login(word, word);
        });
        QObject::connect(&client, &QtTelnet::loggedIn, [this] { ++logins; });
        QObject::connect(&client, &QtTelnet::loginFailed, [this] { ++refusals; });
        QObject::connect(&client, &QtTelnet::loggedOut, [this] { ++logouts; });
        QObject::connect(&client, &QtTelnet::connectionError, [this](QAbstractSocket::SocketError e) { errors << e; });
    }
    bool readUntil(const std::function<bool()>& done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        // No event loop runs here, so the socket is waited on in 20 ms slices and its data is
        // passed on by hand. The condition is asked once more at the end, so one met by the last
        // slice still counts.
        while (!done() && t.elapsed() < ms) {
            if (client.socket()->waitForReadyRead(20))
                client.processReceived();
        }
        return done();
    }
    bool open()
    {
        client.connectToHost(AtModuleTelnet::address(), peer.port());
        return client.socket()->waitForConnected(3000);
    }

    AtModuleTelnet peer;
    QtTelnet client;
    QString word = QStringLiteral("velkratis");
    QString text;
    int prompts = 0;
    int logins = 0;
    int refusals = 0;
    int logouts = 0;
    QList<QAbstractSocket::SocketError> errors;
};

TEST_F(Telnet, NegotiationControlSequencesAndLoginStayOutOfTheText)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(readUntil([&] { return peer.loggedIn(); }));
    EXPECT_EQ(prompts, 1);  // the password prompt is answered with the word given
    // The module echoed the user name; none of the login reached the text.
    peer.module().sendLine(QStringLiteral("ready"));
    // This line is sent after the login, so once it has arrived, any login text that leaked would
    // already be in front of it.
    ASSERT_TRUE(readUntil([&] { return text.contains(QLatin1String("ready\r\n")); }));
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(text.contains(word));
    EXPECT_FALSE(text.contains(QLatin1String("login")));
    EXPECT_FALSE(text.contains(QLatin1String("Password")));

    // A doubled IAC is one data byte; subnegotiations and bare CR NUL pairs are taken out;
    // an option the client does not want is refused once.
    text.clear();
    // The length 13 is given because the bytes include a zero, where the conversion would
    // otherwise stop. The literals are split before b, c and e because those letters would be read
    // as further hex digits.
    peer.module().sendLine(QString::fromLatin1("a\xFF\xFF" "b\xFF\xFA\x1F\x00\x50\xFF\xF0" "c\r", 13) + QChar(0)
                           + QStringLiteral("d\xFF\xFB\x05\xFF\xFB\x05" "e"));
    ASSERT_TRUE(readUntil([&] { return text.endsWith(QLatin1String("\r\n")); }));
    EXPECT_EQ(text, QString::fromLatin1("a\xFF" "bc\rde\r\n"));
    ASSERT_TRUE(readUntil([&] { return peer.negotiation().endsWith(QByteArray("\xFF\xFE\x05")); }));
    // The option was offered twice in the line, yet just one refusal may go back.
    EXPECT_EQ(peer.negotiation().count(QByteArray("\xFF\xFE\x05")), 1);

    client.close();
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(client.socket()->state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(client.socket()->waitForReadyRead(10));
    EXPECT_EQ(client.socket()->write("AT\r"), -1);
}

TEST_F(Telnet, RefusedLoginIsReportedAndTheModuleHangsUp)
{
    peer.setLogin(word, QStringLiteral("other"));
    ASSERT_TRUE(open());
    // The hang-up comes after the last refusal, so waiting for the error lets all three be
    // counted.
    ASSERT_TRUE(readUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(refusals, 3);
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(errors.last(), QAbstractSocket::RemoteHostClosedError);
    EXPECT_EQ(client.socket()->state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(text.contains(word));
    EXPECT_FALSE(text.contains(QLatin1String("incorrect")));
}

TEST_F(Telnet, ConnectionsThatCannotBeMade)
{
    client.connectToHost(QStringLiteral("not an address"), 23);
    EXPECT_FALSE(client.socket()->waitForConnected(100));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.last(), QAbstractSocket::HostNotFoundError);

    // A port nobody listens on: refused at once.
    AtModuleTelnet* closed = new AtModuleTelnet;
    // The port is read while the service still exists; deleting it then leaves a port number that
    // was real a moment ago.
    const quint16 port = closed->port();
    delete closed;
    client.connectToHost(AtModuleTelnet::address(), port);
    EXPECT_FALSE(client.socket()->waitForConnected(3000));
    // The earlier HostNotFoundError is still in the list, so a different last entry proves that
    // this attempt reported its own error.
    EXPECT_EQ(errors.last(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_FALSE(client.socket()->errorString().isEmpty());
}

}  // namespace
