#pragma once
// Host side of EZSP for gateways whose radio is an EmberZNet network
// coprocessor: the transaction engine, callback waits, version negotiation,
// configuration and security set-up. The link comes from a subclass.

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QList>
#include <QMutex>
#include <QRegExp>
#include <QSet>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <utility>

#include "ezsptypes.h"
#include "gateway.h"
#include "windowthread.h"

class KXClock;
class KXClockTimer;
class QThread;
struct networkFoundResultWithRssi;

// Lock order: a thread that holds one of these takes only those below it, never one above.
//   1. NetworkLocker's network locks (taken by callers before a join)
//   2. m_moveLock (a join or a leave)
//   3. m_commandLock (a device command or lookup)
//   4. the conversation turn (m_exchangeOwner, under m_exchangeLock)
//   5. m_networkIdLock, m_discoverTimerLock, m_queueLock: held briefly, never while waiting
// The turn and the two gateway locks are held again by their own thread without waiting. A
// pause that awaits nothing (pauseGivingTurn) lets go of the turn alone and takes it again
// after: the locks above it stay held, so the order holds through it.
class EmberGateway : public Gateway
{
    Q_OBJECT

public:
    EmberGateway();
    ~EmberGateway() override;

    // One conversation with the coprocessor, from its first request to the last callback it
    // awaits: meanwhile no other thread's request goes out (its send would clear or take what
    // this one awaits). Taken again on the same thread it nests. A wait for another thread's
    // conversation lasts at most waitMs on the adapter's clock (-1: the text command time-out)
    // and ends at the stop flag. A join or leave (Move) takes m_moveLock first, a device
    // command or lookup (Command) m_commandLock, each waited for with the same bounds.
    class Conversation
    {
    public:
        enum class Lock { None, Command, Move };
        explicit Conversation(EmberGateway& gateway, int waitMs = -1, Lock lock = Lock::None);
        ~Conversation();
        Conversation(const Conversation&) = delete;
        Conversation& operator=(const Conversation&) = delete;
        // Success while held; else why it was not.
        KXResult result() const { return m_result; }
        bool isHeld() const { return m_result == KXResult::Success; }

    private:
        EmberGateway& m_gateway;
        KXResult m_result;
        QRecursiveMutex* m_locked = nullptr;
    };
    // Longest a join or leave waits for another's conversation: a whole join, each of its
    // steps at its time-out.
    static constexpr int s_moveWaitMs = 90000;

    // The window's thread never converses with an adapter (WindowThread): it has no stop flag,
    // and another run may hold the adapter for a whole join. A conversation begun there is a
    // programming fault: it goes on, and the fault handler is told. These name the process's
    // window thread and its handler through the adapter.
    void setWindowThread(QThread* thread) { WindowThread::set(thread); }
    QThread* windowThread() const { return WindowThread::get(); }
    static std::function<void(const QString& adapter)> setWindowThreadFaultHandler(
        std::function<void(const QString& adapter)> handler)
    {
        return WindowThread::setFaultHandler(std::move(handler));
    }
    // What a run says, through the calling thread's NetworkLocker::WaitReport, when its
    // conversation waits behind another thread's: once per wait, before it waits.
    static QString inUseText();

    QString getProtocolName() const override { return QStringLiteral("EmberZNet"); }
    KXResult getProtocolVersion(QString& version) override;
    KXResult getProtocolVersionFromPMU(PMU* pmu, QString& version) override;
    // Where the last join put the radio, read by any thread while another may join.
    QString getNetworkID() override;
    QString toString() const override;
    KXResult openConnection() override { return KXResult::Success; }
    KXResult closeConnection() override { return KXResult::Success; }
    KXResult reset() override { return KXResult::Failure; }
    bool isResponsive() override;
    bool isRealGateway() override;
    KXResult joinNetwork(int role, quint64 panid, quint64 chmask, quint16 shortAddress) override;
    // A leave is a clean-up: a stopped run's goes out too, within its stop's bound.
    KXResult leaveNetwork() override;
    KXResult discoverPMUs(quint8 a, quint8 b, quint8 c) override;
    using Gateway::issuePMUCommand;
    KXResult issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength, bool isRetry,
                             bool isEmber) override;
    KXResult broadcastCommand(const QString& command, quint8 arg) override;
    int getLastRSSI(quint16 shortAddress) override;

    // Network management.
    KXResult joinNetworkWithShortPanId(int role, quint64 panid, quint64 chmask, quint16 shortPanId,
                                       unsigned int hopCount);
    KXResult joinNetworkWithHopCount(unsigned int hopCount, int role, quint64 panid, quint64 chmask);
    // Numbers the adapter's moves: every join begun and every leave sent takes the next number
    // of the process (never one another adapter had). Whoever shares the adapter reads it after
    // its own last move; another value means another took the adapter meanwhile (its join is
    // gone, and a clean-up of its own must not leave the other's network).
    quint64 networkMoves() const;
    // The number of the last move the calling thread made, on any adapter (0: none). Read before
    // and after a join, it names that join's own move, whatever other threads did after it.
    static quint64 lastMoveOfThisThread();
    // Whether the calling thread's last request went unanswered (its reply's time-out passed):
    // a time-out after it is the adapter's silence, not a callback that never came.
    static bool lastRequestOfThisThreadUnanswered();
    // Leaves the network when the adapter's move number is still moves, with no join or leave of
    // another thread between the check and the leave; false when it was moved.
    bool leaveIfUnmovedSince(quint64 moves);
    KXResult findNetwork(quint64 panid, quint64 chmask, quint8& radioChannel, quint16& panId);
    // The segments ("<extended PAN id>,<short PAN id>") the calling thread's last scan of a join
    // found when it reported a bifurcated network, on any adapter: the join's own copy, for
    // its run to hand to the question. Empty before any.
    static QStringList lastSplitOfThisThread();
    KXResult findAllNetworks(QList<networkFoundResultWithRssi>& results);
    KXResult ezspStartScan(quint8 scanType, quint64 chmask, quint8 duration);
    KXResult ezspFormNetwork(ezspEmberNetworkParameters& parameters);
    KXResult ezspJoinNetwork(quint8 role, const ezspEmberNetworkParameters& parameters);
    KXResult ezspPermitJoining();
    KXResult ezspSendManyToOneRouteRequest(quint16 concentratorType, quint8 radius);
    KXResult ezspLeaveNetwork();

    // Send primitives: one APS message and the wait for its messageSentHandler.
    KXResult ezspSendUnicast(quint8 type, quint16 destination, ezspEmberApsFrame apsFrame, quint8 messageTag,
                             quint8 messageLength, const QByteArray& message);
    KXResult ezspSendBroadcast(quint16 destination, ezspEmberApsFrame apsFrame, quint8 radius, quint8 messageTag,
                               quint8 messageLength, const QByteArray& message);
    // Device-text APS frame; versionQuery: the radio firmware version endpoints.
    static ezspEmberApsFrame deviceTextApsFrame(bool forceRoute, bool versionQuery = false);

    // Discovery.
    KXResult discoverDevices(unsigned int mask, quint8 a, quint8 b, quint8 radius);
    KXResult sendDiscoverCommand(const QString& command, quint8 a, quint8 b, quint8 radius);
    KXResult sleepyDiscover(int seconds, quint8 radius);
    void startDiscoverTimeout(int ms);
    void resetDiscoverTimeout(int ms);

    // Short-address lookups by broadcast.
    KXResult issueARPCommand(quint64 sn, quint16& address, quint8 radius);
    KXResult issueSleepyARPCommand(quint64 sn, quint16& address, quint8 radius);
    // The EUI-64 that the last lookup answer carrying one gave for sn; 0 when that answer was
    // another device's or none came.
    quint64 lookupEui64(quint64 sn);

    // One-shot: the next device command, lookup or version query forces route discovery.
    void setForceRouteDiscovery(bool on) { m_forceRouteDiscovery = on; }

    // The link.
    virtual KXResult ezspReset() = 0;
    virtual void transportSendData(const QByteArray& frame) = 0;
    virtual KXResult getTransportConnectionStatus() const = 0;

    bool isTransportConnected() const { return getTransportConnectionStatus() == KXResult::Success; }
    // Longest EZSP frame the link can carry; longer requests are refused.
    virtual int maxTransportFrame() const { return 0x7FFFFFFF; }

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
    KXClock* waitClock() const override { return m_clock; }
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

    std::atomic<quint64> m_networkMoves {0};
    quint8 m_ezspSequence = 0;
    bool m_joined = false;
    bool m_maxHopsSet = false;
    std::atomic<bool> m_discovering {false};
    bool m_awaitingReply = false;
    bool m_awaitingLookup = false;
    bool m_deviceError = false;
    QString m_PMUCmd;
    QString m_replyText;
    quint64 m_targetShortAddress = 0;
    quint64 m_lookupSN = 0;
    quint64 m_lookupEui64 = 0;
    quint64 m_lookupEui64Sn = 0;  // the serial number m_lookupEui64 belongs to
    quint16 m_lookupResult = 0;
    quint8 m_messageTag = 0;
    std::atomic<bool> m_forceRouteDiscovery {false};
    quint64 m_securedPanId = ~0ull;
    // The last form or join request may have been taken while its outcome went unread (no
    // reply, or no network report): the coprocessor may be on the network.
    bool m_joinUnread = false;
    // m_joined was set for such a join: a leave the coprocessor refuses finds it on no network.
    bool m_joinUnconfirmed = false;
    QList<QByteArray> m_rxQueue;
    QMutex m_queueLock;
    // Frames queued so far, and as many as the last poll pause had seen; a
    // new frame wakes the pause (all under m_queueLock).
    QWaitCondition m_rxArrived;
    quint64 m_rxArrivals = 0;
    quint64 m_rxSeen = 0;
    QPointer<KXClockTimer> m_discoverTimer;  // the round's window, on the adapter's clock
    QMutex m_discoverTimerLock;  // the pointer, read by the link thread
    // One conversation at a time: the thread in one and how deep (under m_exchangeLock).
    QMutex m_exchangeLock;
    QWaitCondition m_exchangeEnded;
    Qt::HANDLE m_exchangeOwner = nullptr;
    int m_exchangeDepth = 0;
    // The order of the waits for the turn: the ticket next taken, the one whose turn is next,
    // and those whose wait ended without it.
    quint64 m_exchangeTickets = 0;
    quint64 m_exchangeServing = 0;
    QSet<quint64> m_abandonedTickets;
    QRecursiveMutex m_commandLock;  // one device command or lookup at a time
    QRecursiveMutex m_moveLock;     // one join or leave at a time (a join may leave first)
    mutable QMutex m_networkIdLock; // m_networkId, written by a join under m_moveLock
    QHash<quint16, int> m_lastRSSI;
    QStringList m_foundNetworks;  // the scan of the join under way (m_moveLock and the turn)
    quint16 m_requestedShortPanId = 0;
    bool m_useShortPanId = false;
    quint8 m_lastEzspStatus = 0;
    std::atomic<qint32> m_ezspProtocolVersion {4};  // read by the link thread as frames arrive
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
    // One poll interval of a wait for frames; a frame that arrives, or came
    // since the last poll pause, ends it at once.
    void pollPause(int ms = 10);
    // Waits until no other thread is in a conversation and begins one (again on the same
    // thread), bounded by waitMs on the clock and ended by the worker's stop flag. A thread
    // whose stop flag is set begins none (Failure), looked at before and as the turn comes,
    // unless it runs a clean-up (KXWorker::inCleanUp).
    // said: the wait was reported already (set when this one reports it).
    KXResult beginExchange(int waitMs, bool& said);
    // Whether the calling thread's stop flag is set and it runs no clean-up, logged: then it
    // sends nothing more.
    bool stoppedBeforeExchange();
    // Ends one level of the calling thread's conversation; nothing when the turn is not its own
    // (given back by a pause and not taken again).
    void endExchange();
    // A wait for the turn ended without it: the waits behind it move up (under m_exchangeLock).
    void abandonTicket(quint64 ticket);
    // Waits for one of the gateway's locks as a conversation waits for its turn.
    KXResult lockBounded(QRecursiveMutex& lock, int waitMs, bool& said);
    // A pause of the calling thread's conversation that awaits no frame (a join's settling
    // time): its turn goes to other threads' single exchanges and commands meanwhile and is
    // taken back after it; the gateway locks it holds are kept (a join's m_moveLock: no other
    // join or leave comes between).
    // False when the stop flag ended the pause or the wait to take the turn back; then the
    // turn may not be this thread's any more, and the conversation must send nothing more.
    bool pauseGivingTurn(int ms);
    // One more GW LOCAL time-out; any thread.
    void countLocalTimeout();
    // The network-up wait; reported: the coprocessor said where it is (up or down).
    KXResult waitForNetworkUp(bool& reported);
    // Milliseconds since start on the gateway's clock.
    int elapsedSince(const QTime& start) const;
    // The transaction's time-out line and one more GW LOCAL time-out.
    void logTimeout(int elapsed, int limit);
    // A device message (incomingMessageHandler), read under the queue lock.
    virtual void readDeviceMessage(const QByteArray& frame);
    void readDiscoveryAnswer(const QString& text, quint16 sender, int lqi, int rssi);
    void readLookupAnswer(const QString& text);
    // Waits for the messageSentHandler of the current sequence number.
    KXResult waitForMessageSent(bool broadcast);
    // The lookup body of both lookups.
    KXResult lookup(bool sleepy, quint64 sn, quint16& address, quint8 radius);
    // Address resolution of a device command; 0xBAAD when none was found.
    KXResult resolveAddress(quint64 sn, bool isEmber, bool probeByRecord, PMU* pmu, quint16& address,
                            bool& fromCache);
    // Waits until flag is cleared (read under the queue lock) or the time-out passes.
    KXResult waitForFlag(const bool& flag, int timeoutMs, bool& cleared, int& elapsed);
    ezspEmberApsFrame takeDeviceTextApsFrame(bool versionQuery = false);
    // The callback wait of the network commands: judge gives a result to end with, or -1 to drop
    // the frame. timeoutLine null: the transaction's time-out line with the limit of 10000 ms.
    KXResult waitForCallbacks(const char* function, int frameLogLevel, const char* timeoutLine,
                              const std::function<int(const QByteArray&)>& judge);
    // The common ending of a command: status byte, failure line, link status.
    KXResult finishCommand(const char* function, KXResult result, const QByteArray& reply, bool hasStatus,
                           int replyLogLevel = 500);

private:
    // Takes the next move number for this adapter and the calling thread.
    void noteMove();
    KXClock* m_clock = nullptr;
};
