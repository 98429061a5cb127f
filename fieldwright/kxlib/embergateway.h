#pragma once
// Host side of EZSP for gateways whose radio is an EmberZNet network
// coprocessor: the transaction engine, callback waits, version negotiation,
// configuration and security set-up. The link comes from a subclass.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRegExp>
#include <QStringList>

#include "ezsptypes.h"
#include "gateway.h"

class KXClock;
class QTimer;

class EmberGateway : public Gateway
{
    Q_OBJECT

public:
    EmberGateway();
    ~EmberGateway() override;

    QString getProtocolName() const override { return QStringLiteral("EmberZNet"); }
    KXResult getProtocolVersion(QString& version) override;
    KXResult getProtocolVersionFromPMU(PMU* pmu, QString& version) override;
    QString toString() const override;
    KXResult openConnection() override { return KXResult::Success; }
    KXResult closeConnection() override { return KXResult::Success; }
    KXResult reset() override { return KXResult::Failure; }
    bool isResponsive() override;
    bool isRealGateway() override;
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress) override;
    KXResult leaveNetwork() override;
    KXResult discoverPMUs(quint8 a, quint8 b, quint8 c) override;
    KXResult issuePMUCommand(PMU* pmu, const QString& command, QString& reply, int prefixLength,
                             bool flag) override;
    KXResult issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength, bool flag1,
                             bool flag2) override;
    KXResult broadcastCommand(const QString& command, quint8 arg) override;
    int getLastRSSI(quint16 shortAddress) override;

    // The link.
    virtual KXResult ezspReset() = 0;
    virtual void transportSendData(const QByteArray& frame) = 0;
    virtual KXResult getTransportConnectionStatus() const = 0;

    bool isTransportConnected() const { return getTransportConnectionStatus() == KXResult::Success; }

    // One request and its reply (parameters without the header).
    KXResult ezspTransaction(quint8 frameId, const QByteArray& parameters, QByteArray& reply);
    quint8 getEzspSequence(const QByteArray& frame) const;
    quint16 getEzspFrameID(const QByteArray& frame) const;
    int getEzspPayloadIndex(const QByteArray& frame) const;

    KXResult ezspVersion(quint8 desiredVersion, quint8& protocolVersion, quint8& stackType, quint16& stackVersion);
    KXResult ezspSetConfigurationValue(quint8 configId, quint16 value);
    KXResult ezspGetConfigurationValue(quint8 configId, quint16& value);
    KXResult ezspSetInitialSecurityState(ezspEmberInitialSecurityState& state);
    KXResult ezspGetNodeId(quint16& nodeId);

    KXResult ezspSetup();
    KXResult ezspSetupSecurity(quint64 extendedPanId);
    KXResult ezspWaitForNetworkUp();

    // Clock of the time-outs; the system clock unless a test hands in another.
    void setClock(KXClock* clock) { m_clock = clock; }
    KXClock* clock() const { return m_clock; }

    // Preconfigured link key of encrypted networks (16 bytes).
    static QByteArray preconfiguredKey();
    static void setPreconfiguredKey(const QByteArray& key);

    // Reply patterns of the device text replies.
    QRegExp m_rxRegister;
    QRegExp m_rxBang;
    QRegExp m_rxDiscovery;
    QRegExp m_rxText;
    QRegExp m_rxB;
    QRegExp m_rxC;
    QRegExp m_rxSerialNetVersion;
    QRegExp m_rxDeviceError;
    QRegExp m_rxARP;
    QRegExp m_rxZ;
    QRegExp m_rxBootload;
    QRegExp m_rxGPrime;

    quint8 m_ezspSequence = 0;
    bool m_joined = false;
    bool m_maxHopsSet = false;
    bool m_discovering = false;
    bool m_awaitingReply = false;
    bool m_awaitingLookup = false;
    bool m_deviceError = false;
    QString m_PMUCmd;
    QString m_replyText;
    quint64 m_targetShortAddress = 0;
    quint64 m_lookupSN = 0;
    quint64 m_lookupEui64 = 0;
    quint16 m_lookupResult = 0;
    quint8 m_messageTag = 0;
    bool m_forceRouteDiscovery = false;
    quint64 m_securedPanId = ~0ull;
    QList<QByteArray> m_rxQueue;
    QMutex m_queueLock;
    QTimer* m_discoverTimer = nullptr;
    QHash<quint16, int> m_lastRSSI;
    QStringList m_foundNetworks;
    quint16 m_requestedShortPanId = 0;
    bool m_useShortPanId = false;
    quint8 m_lastEzspStatus = 0;
    qint32 m_ezspProtocolVersion = 4;
    ezspEmberNetworkParameters m_networkParams;
    ezspBookkeepingParameters m_pmuStats;
    ezspBookkeepingParameters m_gwRemoteStats;
    ezspBookkeepingParameters m_gwLocalStats;

public slots:
    void slotRcvdFrame(const QByteArray& frame);
    void slotDiscoverTimeout();

protected:
    // Spins on the queue lock, yielding between tries.
    void lockQueueSpinning();
    // Yields, then sleeps one poll interval.
    void pollPause(int ms = 10);
    // Milliseconds since start on the gateway's clock.
    int elapsedSince(const QTime& start) const;
    // The transaction's time-out line and one more GW LOCAL time-out.
    void logTimeout(int elapsed, int limit);
    // A device message (incomingMessageHandler), read under the queue lock.
    virtual void readDeviceMessage(const QByteArray& frame);
    // The common ending of a command: status byte, failure line, link status.
    KXResult finishCommand(const char* function, KXResult result, const QByteArray& reply, bool hasStatus,
                           int replyLogLevel = 500);

private:
    KXClock* m_clock = nullptr;
};
