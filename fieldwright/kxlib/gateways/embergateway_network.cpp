// EmberGateway: scans, forming, joining and leaving wireless networks.

#include <QCoreApplication>

#include <optional>

#include "embergateway.h"
#include "embergateway_p.h"
#include "kxclock.h"
#include "kxworker.h"
#include "networkfoundresult.h"
#include "rvnetwork.h"

using ezsphelp::hex;
using ezsphelp::hexUp;

namespace {

constexpr quint64 kAllChannels = 0x07FFF800;
constexpr quint8 kActiveScan = 1;
constexpr quint8 kScanDuration = 4;
constexpr int kCallbackLimitMs = 10000;
constexpr quint16 kHighRamConcentrator = 0xFFF9;
constexpr unsigned int kDefaultHops = 10;
constexpr quint8 kNetworkDown = 0x91;
constexpr quint64 kFactoryPanid = 0xDECAFBADull;

// A leave puts back what a run's join changed: a clean-up, which goes out for a stopped run too
// and runs to its end within the stop's bound; inside a clean-up already (a close's, with the
// bound of its chain) it takes no bound of its own.
class LeaveToItsEnd
{
public:
    LeaveToItsEnd()
    {
        if (!KXWorker::inCleanUp())
            m_scope.emplace();
    }

private:
    std::optional<KXWorker::StopDeadlineScope> m_scope;
};

struct FoundNetwork
{
    quint8 channel = 0;
    quint16 panId = 0;
    quint64 extendedPanId = 0;
    qint8 rssi = 0;
};

// The networkFoundHandler parameters after the header.
bool readFoundNetwork(const QByteArray& p, FoundNetwork& n)
{
    if (p.size() < 11)
        return false;
    n.channel = quint8(p[0]);
    n.panId = quint16(quint8(p[1]) | (quint8(p[2]) << 8));
    n.extendedPanId = 0;
    for (int i = 0; i < 8; ++i)
        n.extendedPanId |= quint64(quint8(p[3 + i])) << (8 * i);
    n.rssi = p.size() > 15 ? qint8(p[15]) : 0;
    return true;
}

QString channelText(quint8 channel)
{
    return QStringLiteral("%1").arg(channel, 2, 16, QLatin1Char(' '));
}

// Network identifier text of a scanned extended PAN id.
QString scannedNwid(quint64 extendedPanId)
{
    if (extendedPanId == kFactoryPanid)
        return RVNetwork::s_FactoryDefaultNwidStr;
    const quint64 low = (extendedPanId & 0xFFFFFFFFull) & ~quint64(0x8000);
    const quint32 freq = quint32(low & 0xFF);
    const quint32 group = quint32((low >> 8) & 0x7F);
    if (freq >= 1 && freq <= 16 && (group < 8 || group == 25)) {
        QString text = QString(QChar(char16_t(u'A' + group))) + QStringLiteral("%1").arg(freq, 2, 10, QLatin1Char('0'));
        if (extendedPanId & 0x8000)
            text += QLatin1Char('E');
        return text;
    }
    return QCoreApplication::translate("EmberGateway", "Unknown: %1").arg(hex(extendedPanId & ~quint64(0x8000), 16));
}

}  // namespace

KXResult EmberGateway::waitForCallbacks(const char* function, int frameLogLevel, const char* timeoutLine,
                                        const std::function<int(const QByteArray&)>& judge)
{
    const void* thread = reinterpret_cast<void*>(QThread::currentThreadId());
    const QTime start = clock()->timeOfDay();
    pollPause();
    while (isTransportConnected()) {
        if (KXWorker::currentCancelled()) {
            KXDebug(100, const_cast<void*>(thread), function) << "cancelled";
            return KXResult::Failure;
        }
        const int elapsed = elapsedSince(start);
        if (elapsed > kCallbackLimitMs) {
            if (timeoutLine) {
                KXDebug(100, const_cast<void*>(thread), function) << timeoutLine;
                countLocalTimeout();
            } else {
                logTimeout(elapsed, kCallbackLimitMs);
            }
            return KXResult::Timeout;
        }
        {
            QMutexLocker locker(&m_queueLock);
            while (!m_rxQueue.isEmpty()) {
                const QByteArray frame = m_rxQueue.takeFirst();
                KXDebug(frameLogLevel, const_cast<void*>(thread), function)
                    << QStringLiteral("<== %1").arg(QString::fromLatin1(frame.toHex()));
                const int verdict = judge(frame);
                if (verdict >= 0)
                    return KXResult(verdict);
            }
        }
        pollPause();
    }
    return getTransportConnectionStatus();
}

KXResult EmberGateway::ezspStartScan(quint8 scanType, quint64 chmask, quint8 duration)
{
    EZLOG(400) << QStringLiteral("t: %1 c: %2 d: %3").arg(hexUp(scanType), hexUp(chmask), hexUp(duration));
    QByteArray params;
    params.append(char(scanType));
    const quint32 mask = quint32(chmask);
    for (int i = 0; i < 4; ++i)
        params.append(char((mask >> (8 * i)) & 0xFF));
    params.append(char(duration));
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::StartScan, params, reply);
    return finishCommand(Q_FUNC_INFO, r, reply, true);
}

KXResult EmberGateway::ezspFormNetwork(ezspEmberNetworkParameters& parameters)
{
    EZLOG(400) << QStringLiteral("xp: %1 sp: %2 p: %3 c: %4 j: %5")
                      .arg(hex(parameters.extendedPanId, 16), hex(parameters.panId, 4),
                           hexUp(quint8(parameters.radioTxPower)), hexUp(parameters.radioChannel),
                           hexUp(parameters.joinMethod));
    const Conversation turn(*this);
    if (!turn.isHeld())
        return turn.result();
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::FormNetwork, parameters.toBytes(), reply);
    // No reply: the coprocessor may have taken the request all the same.
    m_joinUnread = r != KXResult::Success;
    const KXResult result = finishCommand(Q_FUNC_INFO, r, reply, true);
    if (result != KXResult::Success)
        return result;
    bool reported = false;
    const KXResult up = waitForNetworkUp(reported);
    m_joinUnread = !reported;
    return up;
}

KXResult EmberGateway::ezspJoinNetwork(quint8 role, const ezspEmberNetworkParameters& parameters)
{
    ezspEmberNetworkParameters copy = parameters;
    quint8 nodeType = 2;  // EMBER_ROUTER
    switch (role) {
    case 0:
        EZLOG(100) << "To coordinate a network, use ezspFormNetwork, defaulting to EMBER_ROUTER";
        break;
    case 1:
        break;
    case 2:
        nodeType = 3;  // EMBER_END_DEVICE
        break;
    case 3:
        copy.joinMethod = 3;  // EMBER_USE_CONFIGURED_NWK_STATE
        break;
    default:
        EZLOG(100) << "Unrecognized nodeType " << int(role) << "defaulting to EMBER_ROUTER";
        break;
    }
    QByteArray params(1, char(nodeType));
    params.append(copy.toBytes());
    EZLOG(400) << QStringLiteral("r: %1 xp: %2 sp: %3 p: %4 c: %5 j: %6")
                      .arg(hexUp(nodeType), hex(copy.extendedPanId, 16), hex(copy.panId, 4),
                           hexUp(quint8(copy.radioTxPower)), hexUp(copy.radioChannel), hexUp(copy.joinMethod));
    EZLOG(400) << QStringLiteral("np: %1").arg(KXDebug::HexString(params));
    const Conversation turn(*this);
    if (!turn.isHeld())
        return turn.result();
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::JoinNetwork, params, reply);
    // No reply: the coprocessor may have taken the request all the same.
    m_joinUnread = r != KXResult::Success;
    EZLOG(500) << QStringLiteral("<== %1").arg(QString::fromLatin1(reply.toHex()));
    const KXResult link = getTransportConnectionStatus();
    if (link != KXResult::Success)
        return link;
    if (r != KXResult::Success)
        return r;
    if (reply.isEmpty())
        return KXResult::Failure;
    m_lastEzspStatus = quint8(reply.at(0));
    if (m_lastEzspStatus != 0) {
        EZLOG(100) << QStringLiteral("FAILED s: %1").arg(hex(m_lastEzspStatus, 2));
        return KXResult::Failure;
    }
    bool reported = false;
    const KXResult up = waitForNetworkUp(reported);
    m_joinUnread = !reported;
    return up;
}

KXResult EmberGateway::ezspPermitJoining()
{
    const quint8 duration = 0xFF;
    EZLOG(400) << QStringLiteral("s: %1").arg(hexUp(duration));
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::PermitJoining, QByteArray(1, char(duration)), reply);
    return finishCommand(Q_FUNC_INFO, r, reply, true);
}

KXResult EmberGateway::ezspSendManyToOneRouteRequest(quint16 concentratorType, quint8 radius)
{
    QByteArray params;
    params.append(char(concentratorType & 0xFF));
    params.append(char(concentratorType >> 8));
    params.append(char(radius));
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::SendManyToOneRouteRequest, params, reply);
    return finishCommand(Q_FUNC_INFO, r, reply, true);
}

KXResult EmberGateway::ezspLeaveNetwork()
{
    EZLOG(400) << QStringLiteral("p: %1").arg(QString());
    const Conversation turn(*this);
    if (!turn.isHeld())
        return turn.result();
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::LeaveNetwork, QByteArray(), reply);
    const KXResult result = finishCommand(Q_FUNC_INFO, r, reply, true);
    if (r == KXResult::Success && result == KXResult::Failure)
        return KXResult::Failure;
    if (!isTransportConnected())
        return getTransportConnectionStatus();
    EZLOG(400) << "reply timer start " << clock()->timeOfDay().toString(QStringLiteral("hh:mm:ss.zzz AP"));
    return waitForCallbacks(Q_FUNC_INFO, 300, nullptr, [this](const QByteArray& frame) {
        if (getEzspFrameID(frame) != ezsp::StackStatusHandler)
            return -1;
        const int at = getEzspPayloadIndex(frame);
        const quint8 status = frame.size() > at ? quint8(frame.at(at)) : 0;
        if (status == kNetworkDown) {
            EZLOG(300) << "----- LEAVE SUCCESS -----";
            return int(KXResult::Success);
        }
        EZLOG(300) << "----- LEAVE FAILED -----";
        return int(KXResult::Failure);
    });
}

quint64 EmberGateway::networkMoves() const
{
    return m_networkMoves.load();
}

namespace {
std::atomic<quint64> s_lastMoveNumber {0};
thread_local quint64 t_lastMove = 0;
thread_local QStringList t_lastSplit;
}  // namespace

QStringList EmberGateway::lastSplitOfThisThread()
{
    return t_lastSplit;
}

quint64 EmberGateway::lastMoveOfThisThread()
{
    return t_lastMove;
}

void EmberGateway::noteMove()
{
    const quint64 number = ++s_lastMoveNumber;
    t_lastMove = number;
    // Two threads moving at once: the later number stays, so that the earlier mover sees a move.
    quint64 now = m_networkMoves.load();
    while (now < number && !m_networkMoves.compare_exchange_weak(now, number)) {
    }
}

QString EmberGateway::getNetworkID()
{
    QMutexLocker locker(&m_networkIdLock);
    return m_networkId;
}

bool EmberGateway::leaveIfUnmovedSince(quint64 moves)
{
    const LeaveToItsEnd cleanUp;
    const Conversation moving(*this, s_moveWaitMs, Conversation::Lock::Move);
    if (!moving.isHeld()) {
        EZLOG(100) << "No leave: the adapter was not free" << moving.result().toString();
        return false;
    }
    if (networkMoves() != moves)
        return false;
    EZLOG(300) << "Unmoved since move" << moves << "- leaving";
    leaveNetwork();
    return true;
}

KXResult EmberGateway::leaveNetwork()
{
    const LeaveToItsEnd cleanUp;
    const Conversation moving(*this, s_moveWaitMs, Conversation::Lock::Move);
    if (!moving.isHeld())
        return moving.result();
    if (!m_joined)
        return KXResult::Success;
    EZLOG(200) << "---------- leaveNetwork ----------";
    noteMove();
    m_joined = false;
    m_securedPanId = ~0ull;
    const bool unconfirmed = m_joinUnconfirmed;
    m_joinUnconfirmed = false;
    m_lastEzspStatus = 0;
    KXResult r = ezspLeaveNetwork();
    if (unconfirmed && r == KXResult::Failure && m_lastEzspStatus != 0) {
        // Refused: the join whose outcome went unread had not taken the coprocessor anywhere.
        EZLOG(200) << "The coprocessor is on no network";
        r = KXResult::Success;
    }
    const KXResult link = getTransportConnectionStatus();
    return link != KXResult::Success ? link : r;
}

KXResult EmberGateway::joinNetwork(int role, quint64 panid, quint64 chmask, quint16)
{
    const Conversation moving(*this, s_moveWaitMs, Conversation::Lock::Move);
    if (!moving.isHeld())
        return moving.result();
    m_requestedShortPanId = 0;
    m_useShortPanId = false;
    return joinNetworkWithHopCount(kDefaultHops, role, panid, chmask);
}

KXResult EmberGateway::joinNetworkWithShortPanId(int role, quint64 panid, quint64 chmask, quint16 shortPanId,
                                                 unsigned int hopCount)
{
    const Conversation moving(*this, s_moveWaitMs, Conversation::Lock::Move);
    if (!moving.isHeld())
        return moving.result();
    m_requestedShortPanId = shortPanId;
    m_useShortPanId = shortPanId != 0;
    return joinNetworkWithHopCount(hopCount != 0 ? hopCount : kDefaultHops, role, panid, chmask);
}

KXResult EmberGateway::joinNetworkWithHopCount(unsigned int hopCount, int role, quint64 panid, quint64 chmask)
{
    // A leave another thread has begun ends before this join begins, so that it never takes it;
    // and no other thread's request comes between the join's own until it has ended.
    const Conversation moving(*this, s_moveWaitMs, Conversation::Lock::Move);
    if (!moving.isHeld())
        return moving.result();
    // A stopped run goes no further, not even to a move of its own: each step's wait ends at the
    // stop, and nothing more is sent.
    const auto stopped = [] {
        if (!KXWorker::currentCancelled())
            return false;
        EZLOG(100) << "cancelled";
        return true;
    };
    if (stopped())
        return KXResult::Failure;
    EZLOG(200) << "---------- joinNetwork ----------";
    noteMove();
    EZLOG(200) << QStringLiteral("r: %1 xp: %2 cm: %3 h: %4")
                      .arg(QString::number(role), hex(panid, 16), hex(chmask, 8), QString::number(hopCount));
    {
        QMutexLocker locker(&m_queueLock);
        m_lastRSSI.clear();
    }

    if (m_joined) {
        EZLOG(200) << "Leaving network before changing parameters";
        const KXResult left = leaveNetwork();
        if (!isTransportConnected())
            return getTransportConnectionStatus();
        if (left != KXResult::Success)
            return left;
    }

    if (stopped())
        return KXResult::Failure;
    if (m_securedPanId != panid) {
        m_securedPanId = panid;
        m_ezspProtocolVersion = 4;
        ezspReset();
        if (stopped())
            return KXResult::Failure;
        const KXResult secured = ezspSetupSecurity(panid);
        if (secured != KXResult::Success)
            return secured;
    }

    if (stopped())
        return KXResult::Failure;
    if (!m_maxHopsSet) {
        EZLOG(200) << "Setting maxhopcount to" << hopCount;
        const KXResult hops = ezspSetConfigurationValue(ezsp::ConfigMaxHops, quint16(hopCount & 0xFFFF));
        if (hops != KXResult::Success)
            return hops;
    } else {
        EZLOG(200) << "Not setting maxhopcount: this gateway has already joined once, so we cannot re-set parameters";
    }

    m_role = role;
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    const bool named = RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted);
    if (named) {
        QMutexLocker locker(&m_networkIdLock);
        m_networkId = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
    }

    if (stopped())
        return KXResult::Failure;
    m_networkParams.extendedPanId = panid;
    const KXResult found = findNetwork(panid, chmask, m_networkParams.radioChannel, m_networkParams.panId);
    if (found == KXResult::BifurcatedNetwork)
        return found;
    if (!isTransportConnected())
        return getTransportConnectionStatus();
    if (stopped())
        return KXResult::Failure;

    m_joinUnread = false;
    KXResult result;
    if (role == 0) {
        if (found != KXResult::Success) {
            quint32 index = 0;
            for (quint32 f = 1; f <= 16; ++f) {
                if (chmask == (quint64(1) << (27 - f)))
                    index = f;
            }
            if (index == 0)
                return KXResult::Failure;
            EZLOG(200) << "findNetwork failed - choosing specific panID.";
            m_networkParams.radioChannel = quint8(27 - index);
            quint16 shortPan = 0;
            // A network the rules do not name gets the PAN id of an unencrypted group-0 network.
            if (named)
                RVNetwork::shortPanIDFromGroupAndFreq(group, freq, encrypted, &shortPan);
            else
                RVNetwork::shortPanIDFromGroupAndFreq(0, index, false, &shortPan);
            m_networkParams.panId = shortPan;
        }
        EZLOG(200) << "Forming network with radioChannel" << int(m_networkParams.radioChannel) << "and panId"
                   << hex(m_networkParams.panId, 4);
        result = ezspFormNetwork(m_networkParams);
    } else {
        if (found != KXResult::Success)
            return found;
        m_networkParams.joinMethod = 3;
        m_networkParams.channels = chmask;
        result = ezspJoinNetwork(quint8(role & 0xFF), m_networkParams);
    }

    if (!isTransportConnected())
        return getTransportConnectionStatus();
    if (result == KXResult::Success) {
        m_joined = true;
        m_maxHopsSet = true;
        m_joinUnconfirmed = false;
    } else if (m_joinUnread) {
        // The request may have been taken, its outcome unread (a time-out, a stop): the
        // coprocessor may be on the network, so the next leave must go out.
        EZLOG(100) << "The join's outcome went unread: the coprocessor may be on the network";
        m_joined = true;
        m_joinUnconfirmed = true;
    }
    if (stopped())
        return result;

    const KXResult permit = ezspPermitJoining();
    if (permit != KXResult::Success)
        EZLOG(100) << "ezspPermitJoining failed:" << permit.toString();
    // The settling pauses await no frame: the turn goes to other threads' single exchanges
    // meanwhile (a scan, a transaction), while m_moveLock keeps every other join and leave out,
    // so this join's frames and their order stay its own. A stop during one ends the join.
    if (role != 0 && !pauseGivingTurn(1000))
        return result;
    if (stopped())
        return result;
    const KXResult route = ezspSendManyToOneRouteRequest(kHighRamConcentrator, 0);
    if (route != KXResult::Success)
        EZLOG(100) << "ezspSendManyToOneRouteRequest failed:" << route.toString();
    if (!pauseGivingTurn(1500))
        return result;
    EZLOG(800) << "---------- Finished joining ----------";
    return result;
}

KXResult EmberGateway::findNetwork(quint64 panid, quint64 chmask, quint8& radioChannel, quint16& panId)
{
    // The scan's callbacks come after its start command's reply: the turn is held until the last.
    const Conversation turn(*this, kCallbackLimitMs + m_textCommandTimeout);
    if (!turn.isHeld())
        return turn.result();
    m_foundNetworks.clear();
    EZLOG(200) << "---------- findNetwork ----------";
    EZLOG(200) << QStringLiteral("xp: %1 cm: %2").arg(hex(panid, 16), hex(chmask, 8));
    {
        QMutexLocker locker(&m_queueLock);
        m_rxQueue.clear();
    }
    const KXResult started = ezspStartScan(kActiveScan, chmask, kScanDuration);
    if (!isTransportConnected())
        return getTransportConnectionStatus();
    if (started != KXResult::Success) {
        EZLOG(100) << "ezspStartScan FAILED";
        return started;
    }
    return waitForCallbacks(Q_FUNC_INFO, 700, "ezspStartScan SCAN COMPLETE TIMEOUT", [&](const QByteArray& frame) {
        const quint16 id = getEzspFrameID(frame);
        const QByteArray p = frame.mid(getEzspPayloadIndex(frame));
        if (id == ezsp::NetworkFoundHandler) {
            FoundNetwork n;
            if (!readFoundNetwork(p, n))
                return -1;
            if (n.extendedPanId != panid) {
                EZLOG(200) << QStringLiteral("networkFoundHandler --- xp: %1 sp: %2 c: %3")
                                  .arg(hex(n.extendedPanId, 16), hex(n.panId, 4), channelText(n.channel));
                return -1;
            }
            if (m_useShortPanId && n.panId != m_requestedShortPanId) {
                EZLOG(200) << QStringLiteral("found, wrong short pan --- xp: %1 sp: %2 c: %3 != %4")
                                  .arg(hex(n.extendedPanId, 16), hex(n.panId, 4), channelText(n.channel),
                                       QString::number(m_requestedShortPanId));
                return -1;
            }
            EZLOG(200) << QStringLiteral("networkFoundHandler +++ xp: %1 sp: %2 c: %3")
                              .arg(hex(n.extendedPanId, 16), hex(n.panId, 4), channelText(n.channel));
            radioChannel = n.channel;
            panId = n.panId;
            const QString entry = QStringLiteral("%1,%2").arg(hex(n.extendedPanId, 16), hex(n.panId, 4));
            if (!m_foundNetworks.contains(entry))
                m_foundNetworks << entry;
            return -1;
        }
        if (id == ezsp::ScanCompleteHandler) {
            if (m_foundNetworks.isEmpty()) {
                EZLOG(200) << "----- scanCompleteHandler -----";
                return int(KXResult::Failure);
            }
            if (m_foundNetworks.size() == 1) {
                EZLOG(200) << "+++++ scanCompleteHandler +++++";
                m_useShortPanId = false;
                return int(KXResult::Success);
            }
            EZLOG(200) << "***** found > 1 network! *****";
            // Copied inside the join's conversation: a later scan clears and fills the list.
            t_lastSplit = m_foundNetworks;
            return int(KXResult::BifurcatedNetwork);
        }
        return -1;
    });
}

KXResult EmberGateway::findAllNetworks(QList<networkFoundResultWithRssi>& results)
{
    EZLOG(700);
    const Conversation turn(*this, kCallbackLimitMs + m_textCommandTimeout);
    if (!turn.isHeld())
        return turn.result();
    {
        QMutexLocker locker(&m_queueLock);
        m_rxQueue.clear();
    }
    const KXResult started = ezspStartScan(kActiveScan, kAllChannels, kScanDuration);
    if (!isTransportConnected())
        return getTransportConnectionStatus();
    if (started != KXResult::Success) {
        EZLOG(100) << "ezspStartScan FAILED";
        return started;
    }
    return waitForCallbacks(Q_FUNC_INFO, 700, "ezspStartScan SCAN COMPLETE TIMEOUT", [&](const QByteArray& frame) {
        const quint16 id = getEzspFrameID(frame);
        if (id == ezsp::NetworkFoundHandler) {
            FoundNetwork n;
            if (!readFoundNetwork(frame.mid(getEzspPayloadIndex(frame)), n))
                return -1;
            EZLOG(200) << QStringLiteral("networkFoundHandler --- xp: %1 sp: %2 c: %3")
                              .arg(hex(n.extendedPanId, 16), hex(n.panId, 4), channelText(n.channel));
            networkFoundResultWithRssi record;
            record.nwid = scannedNwid(n.extendedPanId);
            record.panVariant = RVNetwork::getPanVariantString(n.extendedPanId, n.panId);
            record.rssi = n.rssi;
            for (const networkFoundResultWithRssi& had : results) {
                if (had.nwid == record.nwid && had.panVariant == record.panVariant)
                    return -1;
            }
            results << record;
            return -1;
        }
        if (id == ezsp::ScanCompleteHandler) {
            EZLOG(200) << "+++++ scanCompleteHandler +++++";
            return int(KXResult::Success);
        }
        return -1;
    });
}
