#pragma once
// An AT-command (SerialNet) lighting gateway reached over telnet: command
// lines go straight to the telnet socket, answers and the fixtures' "DATA"
// lines come back through the telnet client. The waiting caller reads the
// link itself; between commands the owner thread's event loop does.

#include <QAbstractSocket>
#include <QMutex>
#include <QStringList>

#include <atomic>

#include "gateway.h"
#include "linesplitter.h"

class QtTelnet;
class QTimer;
namespace serialnet {
enum class Scan;
}

class Gateway_Ether : public Gateway
{
    Q_OBJECT

public:
    explicit Gateway_Ether(const QString& address);
    ~Gateway_Ether() override;

    QString getProtocolName() const override { return QStringLiteral("SerialNet"); }
    KXResult getProtocolVersion(QString& version) override;
    KXResult getProtocolVersionFromPMU(PMU* pmu, QString& version) override;
    bool isEthernet() override { return true; }
    KXResult openConnection() override;
    KXResult closeConnection() override;
    KXResult reset() override;
    bool isResponsive() override { return ping() >= 0; }
    bool isRealGateway() override;
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress) override;
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint32 unused, quint16 shortAddress);
    KXResult leaveNetwork() override;
    KXResult discoverPMUs(quint8 a, quint8 b, quint8 radius) override;
    using Gateway::issuePMUCommand;
    KXResult issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength, bool isRetry,
                             bool isEmber) override;
    KXResult broadcastCommand(const QString& command, quint8 arg) override;
    int getLastRSSI(quint16 shortAddress) override;
    bool toPhysicalDevice() override;
    bool fromPhysicalDevice() override;

    KXResult gatewayTextCommand(const QString& command, QString* reply);
    KXResult pmuCommand(quint64 sn, const QString& command);
    // -2 not connected, -1 no answer, 0 answered OK, 1 answered ERROR.
    int ping();
    bool resetGateway();
    bool hardReset();
    bool Connect() { return openConnection() == KXResult::Success; }
    bool Disconnect() { return closeConnection() == KXResult::Success; }
    QAbstractSocket::SocketState socketState() const;
    quint64 getGSN(bool* ok);
    bool setGSN(quint64 value);
    KXResult setAutoNet(int mode);
    KXResult readProtocolVersion(const QString& command, QString& version);
    quint64 readSN() { return m_sn; }
    quint64 readFWVersion();
    quint64 readProductCode();
    QString readUserName();
    bool writeUserName(const QString& name);

    // Clock of the waits and pauses; the system clock unless a test hands in another.
    void setClock(KXClock* clock) { m_clock = clock; }
    KXClock* waitClock() const override { return m_clock; }
    // TCP port of the modules' telnet service: setting atGatewayTelnetPort, default 23.
    static quint16 telnetPort();

public slots:
    void connected();
    void message(const QString& text);
    void connectionError(QAbstractSocket::SocketError error);
    void loggedIn();
    void loggedOut();
    void loginFailed();
    void loginRequired();
    void slotDiscoverTimeout();

private:
    void processRcvdLine(const QString& line);
    // One 100 ms wait for the socket, then the received bytes are handled here.
    void pollLink();
    // Removes the echo lines, then finds "OK" or "ERROR" and takes it out of the list.
    serialnet::Scan scanReplies(const QStringList& echoes, QString* reply);
    void restartDiscoveryTimer(int ms);
    bool connectOnce();
    QTime now() const;

    QtTelnet* m_telnet = nullptr;
    bool m_connected = false;
    LineSplitter m_rxLines;
    QStringList m_replyList;
    QMutex m_replyListLock;
    QTimer* m_discoverTimer = nullptr;
    std::atomic<bool> m_discovering {false};
    std::atomic<bool> m_awaitingReply {false};
    std::atomic<bool> m_deviceError {false};
    QString m_PMUCmd;
    QString m_replyText;  // written before the awaiting flag is cleared
    std::atomic<quint32> m_targetAddress {0};
    KXClock* m_clock;

};
