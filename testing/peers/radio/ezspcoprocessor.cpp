/*
 * Answers EZSP requests the way a radio coprocessor would, with a small simulated network behind
 * it. handle() decodes the header, asks a test's own handler or answer(), and returns the response
 * followed by the callbacks it caused; answer() covers version and configuration, and airAnswer()
 * covers scanning, joining and messages to the simulated nodes. Callbacks that belong to no
 * request are queued and collected with takeUnsolicited(). The public methods take m_lock, and
 * some lock it again on the same thread, so it has to be recursive.
 */
#include "ezspcoprocessor.h"

#include <utility>

namespace fwpeer {

namespace {

enum : quint16 {
    kVersion = 0x00,
    kGetNodeId = 0x27,
    kGetConfigurationValue = 0x52,
    kSetConfigurationValue = 0x53,
    kSetInitialSecurityState = 0x68,
};

constexpr quint8 kStackType = 0x02;
constexpr quint16 kStackVersion = 0x6720;
constexpr quint8 kEzspBadConfigId = 0x36;

}  // namespace

EzspCoprocessor::EzspCoprocessor(int protocolVersion) : m_protocolVersion(protocolVersion) {}

// The third byte decides: 05 00 27 is the short form with id 0x27, while 05 00 01 27 00 is the
// extended form of the same id, low byte first.
bool EzspCoprocessor::isExtendedHeader(const QByteArray& frame)
{
    return frame.size() >= 5 && quint8(frame[2]) == 0x01;
}

quint16 EzspCoprocessor::frameIdOf(const QByteArray& frame)
{
    if (isExtendedHeader(frame))
        return quint16(quint8(frame[3]) | (quint8(frame[4]) << 8));
    // 0xFFFF marks a frame too short to hold an id.
    return frame.size() >= 3 ? quint8(frame[2]) : 0xFFFF;
}

QByteArray EzspCoprocessor::parametersOf(const QByteArray& frame)
{
    return frame.mid(isExtendedHeader(frame) ? 5 : 3);
}

// The short form has room only for the low byte of the id. Sequence and header form come from the
// request, so a response matches what the host sent.
QByteArray EzspCoprocessor::buildFrame(quint8 sequence, bool extended, quint16 frameId,
                                       const QByteArray& parameters) const
{
    QByteArray f;
    f.append(char(sequence));
    f.append(char(0x80));  // response
    if (extended)
        f.append(char(0x01)).append(char(frameId & 0xFF)).append(char(frameId >> 8));
    else
        f.append(char(frameId));
    return f + parameters;
}

QList<QByteArray> EzspCoprocessor::handle(const QByteArray& request)
{
    QMutexLocker locker(&m_lock);
    if (request.size() < 3)
        return {};
    // Recorded before the silent check, so tests can see requests that got no answer. Sequence and
    // header form are kept as well, because queueCallback() builds its frames with them.
    m_requests << request;
    const bool extended = isExtendedHeader(request);
    const quint16 id = frameIdOf(request);
    m_lastSequence = quint8(request[0]);
    m_lastExtended = extended;
    if (m_silent)
        return {};
    // A handler set by a test wins over the built-in answer for that id, which then does not run.
    // It is called with the lock held.
    const auto handler = m_handlers.constFind(id);
    const Answer a = handler != m_handlers.constEnd() ? (*handler)(parametersOf(request))
                                                      : answer(id, parametersOf(request));
    // Order on the wire: raw frames first, then the response, then the callbacks. A silent answer
    // leaves out only the response.
    QList<QByteArray> out = a.rawBefore;
    if (!a.silent) {
        // The offset applies to the response alone and wraps at 8 bits: sequence 255 with offset 1
        // gives 0. Callbacks keep the request's own number.
        const quint8 seq = quint8(m_lastSequence + m_sequenceOffset);
        // Flips one bit to get a different id: 0x52 becomes 0x12.
        const quint16 replyId = m_wrongFrameId ? quint16(id ^ 0x40) : id;
        out << buildFrame(seq, extended, replyId, a.parameters);
    }
    for (const auto& [cbId, params] : a.callbacks)
        out << buildFrame(m_lastSequence, extended, cbId, params);
    return out;
}

EzspCoprocessor::Answer EzspCoprocessor::answer(quint16 frameId, const QByteArray& p)
{
    Answer a;
    switch (frameId) {
    case kVersion: {
        QByteArray r;
        r.append(char(m_protocolVersion)).append(char(kStackType));
        r.append(char(kStackVersion & 0xFF)).append(char(kStackVersion >> 8));
        // Pads with zeros or cuts to the wanted length: version 8 is 08 02 20 67, with length 1
        // just 08, with length 6 followed by two zeros. A negative length leaves the four bytes
        // alone.
        if (m_versionReplyLength >= 0)
            r = r.leftJustified(m_versionReplyLength, '\0', true);
        a.parameters = r;
        break;
    }
    case kGetNodeId:
        a.parameters.append(char(m_nodeId & 0xFF)).append(char(m_nodeId >> 8));
        break;
    case kSetConfigurationValue: {
        if (p.size() < 3) {
            a.parameters = QByteArray(1, char(kEzspBadConfigId));
            break;
        }
        const quint8 cid = quint8(p[0]);
        const quint8 status = m_configStatus.value(cid, 0);
        // A refused setting is neither stored nor listed. An accepted one is listed each time, so
        // an id set twice appears twice in the order.
        if (status == 0) {
            m_config[cid] = quint16(quint8(p[1]) | (quint8(p[2]) << 8));
            m_configOrder << cid;
        }
        a.parameters = QByteArray(1, char(status));
        break;
    }
    case kGetConfigurationValue: {
        const quint8 cid = p.isEmpty() ? 0 : quint8(p[0]);
        const quint16 v = m_config.value(cid, 0);
        // An id that was never set still gets a full three-byte answer: the error status and a
        // zero value.
        a.parameters.append(char(m_config.contains(cid) ? 0 : kEzspBadConfigId));
        a.parameters.append(char(v & 0xFF)).append(char(v >> 8));
        break;
    }
    case kSetInitialSecurityState:
        m_securityState = p;
        a.parameters = QByteArray(1, char(0));
        break;
    default: {
        bool handled = false;
        // airAnswer() says through the flag whether it knew the id, since its parameters alone do
        // not tell.
        a = airAnswer(frameId, p, handled);
        if (!handled)
            a.parameters = QByteArray(1, char(0x31));  // invalidCommand with EZSP_ERROR_INVALID_FRAME_ID
        break;
    }
    }
    return a;
}

namespace {

enum : quint16 {
    kStackStatusHandler = 0x19,
    kStartScan = 0x1A,
    kNetworkFoundHandler = 0x1B,
    kScanCompleteHandler = 0x1C,
    kFormNetwork = 0x1E,
    kJoinNetwork = 0x1F,
    kLeaveNetwork = 0x20,
    kPermitJoining = 0x22,
    kSendUnicast = 0x34,
    kSendBroadcast = 0x36,
    kMessageSentHandler = 0x3F,
    kSendManyToOneRouteRequest = 0x41,
    kIncomingMessageHandler = 0x45,
};

constexpr quint8 kNetworkUp = 0x90;
constexpr quint8 kNetworkDown = 0x91;
constexpr quint8 kJoinFailed = 0x94;
constexpr quint8 kDeliveryFailed = 0x66;

void putLE16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

// The caller checks the length: both bytes must be there.
quint16 le16(const QByteArray& b, int at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

quint64 le64(const QByteArray& b, int at)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v |= quint64(quint8(b[at + i])) << (8 * i);
    return v;
}

// Eight upper-case digits with leading zeros, 0x12AB as "000012AB". Broadcast lines are compared
// with this text, so width and case matter.
QString hex8(quint32 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// Parameters of an incoming-message callback: type, 11 bytes of APS frame, LQI, RSSI, sender, two
// index bytes, length, then the text, which therefore begins at offset 19. The length is one byte,
// so the text may have at most 255.
QByteArray EzspCoprocessor::incoming(quint16 sender, qint8 rssi, quint8 lqi, const QByteArray& text,
                                     bool broadcast) const
{
    QByteArray p;
    p.append(char(broadcast ? 2 : 0));
    putLE16(p, 0xC31A);
    putLE16(p, 0x0000);
    p.append(char(1)).append(char(1));
    putLE16(p, 0x0000);
    putLE16(p, 0x0000);
    p.append(char(0));
    p.append(char(lqi)).append(char(rssi));
    putLE16(p, sender);
    p.append(char(0xFF)).append(char(0xFF));
    p.append(char(quint8(text.size())));
    return p + text;
}

// The pointer leads into m_nodes: use it only under the lock and before the list changes. Of
// several nodes with the same address the first is found.
EzspCoprocessor::RadioNode* EzspCoprocessor::nodeAt(quint16 shortAddress)
{
    for (RadioNode& n : m_nodes)
        if (n.shortAddress == shortAddress)
            return &n;
    return nullptr;
}

EzspCoprocessor::RadioNode* EzspCoprocessor::nodeBySerial(quint32 serialNumber)
{
    for (RadioNode& n : m_nodes)
        if (n.serialNumber == serialNumber)
            return &n;
    return nullptr;
}

QStringList EzspCoprocessor::unitTakes(RadioNode& node, const QString& line)
{
    if (!node.unit)
        return {};
    // A command can move the unit to another network. The change counter shows that it did, and
    // the node's network is then read again from register 0x3B as hexadecimal, so later unicasts
    // are checked against the new network. A node with network 0 is not tied to one and stays so.
    const int changes = node.unit->networkChanges();
    const QStringList replies = node.unit->handle(line);
    if (node.network && node.unit->networkChanges() != changes)
        node.network = node.unit->registerValue(0x3B).toULongLong(nullptr, 16);
    return replies;
}

bool EzspCoprocessor::answerLate(quint32 serialNumber, const QString& request)
{
    QMutexLocker locker(&m_lock);
    RadioNode* n = nodeBySerial(serialNumber);
    if (!n)
        return false;
    // A node can be set to answer from another address than the one it is reached at; 0 means its
    // own.
    const quint16 from = n->replyFrom ? n->replyFrom : n->shortAddress;
    // queueCallback() locks again while this method holds the lock. The replies wait in the queue
    // until takeUnsolicited().
    for (const QString& reply : unitTakes(*n, request))
        queueCallback(kIncomingMessageHandler, incoming(from, n->rssi, n->lqi, reply.toLatin1(), false));
    // True means the node exists, even if it had nothing to say.
    return true;
}

EzspCoprocessor::Answer EzspCoprocessor::airAnswer(quint16 frameId, const QByteArray& p, bool& handled)
{
    Answer a;
    handled = true;
    const QByteArray ok(1, char(0));
    switch (frameId) {
    case kStartScan: {
        a.parameters = ok;
        // The channel mask is four bytes, low byte first, after the scan type: 00 80 00 00 is bit
        // 15, channel 15. A request that is too short searches no channel and just completes.
        const quint32 mask = p.size() >= 5 ? quint32(quint8(p[1]) | (quint8(p[2]) << 8) | (quint8(p[3]) << 16)
                                                     | (quint32(quint8(p[4])) << 24))
                                           : 0;
        for (const AirNetwork& n : m_networks) {
            // Shifting a 32-bit value by 32 or more is undefined, so such channels are skipped
            // before the mask test.
            if (n.channel >= 32 || !(mask & (1u << n.channel)))
                continue;
            QByteArray f;
            f.append(char(n.channel));
            putLE16(f, n.panId);
            for (int i = 0; i < 8; ++i)
                f.append(char((n.extendedPanId >> (8 * i)) & 0xFF));
            f.append(char(1)).append(char(2)).append(char(0));  // allowing join, stack profile, update id
            f.append(char(0xFF)).append(char(n.rssi));           // last-hop LQI and RSSI
            a.callbacks.append({kNetworkFoundHandler, f});
        }
        if (!m_scanNeverCompletes)
            a.callbacks.append({kScanCompleteHandler, QByteArray(2, char(0))});
        break;
    }
    case kFormNetwork:
        a.parameters = ok;
        m_networkParameters = p.left(32);
        // -1 tells a network that was formed from one that was joined.
        m_joinNodeType = -1;
        m_onNetwork = true;
        a.callbacks.append({kStackStatusHandler, QByteArray(1, char(kNetworkUp))});
        break;
    case kJoinNetwork: {
        a.parameters = ok;
        m_joinNodeType = p.isEmpty() ? 0 : quint8(p[0]);
        m_networkParameters = p.mid(1, 32);
        bool found = false;
        // The block must be complete before it is read at fixed offsets: extended PAN id at 0, PAN
        // id at 8, channel at 11. All three must match one known network; a short block counts as
        // not found.
        if (m_networkParameters.size() == 32) {
            const quint64 xp = le64(m_networkParameters, 0);
            const quint16 pan = le16(m_networkParameters, 8);
            const quint8 channel = quint8(m_networkParameters[11]);
            for (const AirNetwork& n : m_networks)
                found = found || (n.extendedPanId == xp && n.panId == pan && n.channel == channel);
        }
        // The state changes even when the report is held back, so onNetwork() can be true while
        // the host is still waiting.
        m_onNetwork = found;
        if (!m_joinNeverReported)
            a.callbacks.append({kStackStatusHandler, QByteArray(1, char(found ? kNetworkUp : kJoinFailed))});
        break;
    }
    case kLeaveNetwork:
        a.parameters = ok;
        // The parameters stay, so lastNetworkParameters() still returns those of the network just
        // left.
        m_onNetwork = false;
        a.callbacks.append({kStackStatusHandler, QByteArray(1, char(kNetworkDown))});
        break;
    case kPermitJoining:
    case kSendManyToOneRouteRequest:
        a.parameters = ok;
        break;
    case kSendUnicast:
    case kSendBroadcast: {
        const bool broadcast = frameId == kSendBroadcast;
        // Both forms have 16 bytes before the payload. Unicast: type 1, destination 2, APS 11, tag
        // 1, length 1. Broadcast has no type but a radius after the APS frame, so tag and length
        // sit at 14 and 15 in both.
        const int fixed = 16;
        if (p.size() < fixed) {
            a.parameters = QByteArray(1, char(0x01));
            break;
        }
        // Refused sends are not recorded in airMessages() and cause no callbacks.
        if (m_sendsNeedNetwork && !m_onNetwork) {
            a.parameters = QByteArray(1, char(kNetworkDown));
            a.parameters.append(char(0));  // APS sequence
            break;
        }
        AirMessage m;
        m.broadcast = broadcast;
        m.destination = le16(p, broadcast ? 0 : 1);
        m.aps = p.mid(broadcast ? 2 : 3, 11);
        m.radius = broadcast ? quint8(p[13]) : 0;
        m.tag = quint8(p[14]);
        m.payload = p.mid(fixed, quint8(p[15]));
        // Recorded before delivery is decided, so messages to unknown or silent nodes are listed
        // too.
        m_airMessages << m;
        a.parameters = ok;
        a.parameters.append(char(0));  // APS sequence
        const quint8 type = broadcast ? 3 : quint8(p[0]);
        // Byte 5 of the APS frame is the destination endpoint. Endpoint 3 is answered with the
        // node's radio version, and neither its script nor its unit sees the message.
        const bool versionQuery = !broadcast && quint8(m.aps[5]) == 3;

        if (broadcast && m_loopback)
            a.callbacks.append({kIncomingMessageHandler, incoming(m_nodeId, 0, 255, m.payload, true)});
        RadioNode* target = broadcast ? nullptr : nodeAt(m.destination);
        if (!m_messageSentSilent) {
            QByteArray sent;
            sent.append(char(type));
            putLE16(sent, m.destination);
            sent.append(m.aps);
            sent.append(char(m.tag));
            // Depends on the address alone: an unknown one fails, while a silent node or one on
            // another network still gets the configured status.
            const quint8 status = broadcast ? 0 : target ? m_messageSentStatus : kDeliveryFailed;
            sent.append(char(status));
            sent.append(char(quint8(m.payload.size())));
            sent.append(m.payload);
            a.callbacks.append({kMessageSentHandler, sent});
        }
        auto say = [&](const RadioNode& n, const QString& text) {
            a.callbacks.append({kIncomingMessageHandler,
                                incoming(n.replyFrom ? n.replyFrom : n.shortAddress, n.rssi, n.lqi, text.toLatin1(), false)});
        };
        if (!broadcast) {
            // A failed delivery status also means that the node did not hear the message, so it
            // gives no reply.
            if (!target || target->silent || m_messageSentStatus != 0)
                break;
            // The first eight parameter bytes hold the extended PAN id of the coprocessor's
            // network. A node with network 0 hears every sender.
            if (target->network && (!m_onNetwork || m_networkParameters.size() < 8
                                    || le64(m_networkParameters, 0) != target->network))
                break;  // on another network: not heard
            if (versionQuery) {
                say(*target, target->radioVersion);
                break;
            }
            const QString line = QString::fromLatin1(m.payload).trimmed();
            // The script is asked first. A plan other than Answer ends here without a reply, a
            // replacing plan speaks its own lines, and in both cases the unit never gets the
            // command. Otherwise the unit answers as usual.
            if (target->script) {
                const FixtureUnitScript::Plan plan = target->script->planFor(line);
                if (plan.kind != FixtureUnitScript::Plan::Answer)
                    break;
                if (plan.replace) {
                    for (const QString& reply : plan.lines)
                        say(*target, reply);
                    break;
                }
            }
            for (const QString& reply : unitTakes(*target, line))
                say(*target, reply);
            break;
        }
        const QString line = QString::fromLatin1(m.payload).trimmed();
        // Sleepy nodes hear only the address 0xFFFF; other broadcast addresses pass them by.
        const bool toAll = m.destination == 0xFFFF;
        for (RadioNode& n : m_nodes) {
            if (n.sleepy && !toAll)
                continue;
            const QString sn = hex8(n.serialNumber);
            // Asks for the short address by serial number: "A0012ABCD" gets "A0012ABCD: 1F3C" from
            // the node with that serial number and address 0x1F3C.
            if (line == QStringLiteral("A") + sn) {
                say(n, QStringLiteral("A%1: %2").arg(sn).arg(n.shortAddress, 4, 16, QLatin1Char('0')).toUpper());
            } else if (line == QStringLiteral("~A") + sn) {
                say(n, QStringLiteral("~A%1: %2%3")
                           .arg(sn)
                           .arg(n.shortAddress, 4, 16, QLatin1Char('0'))
                           .arg(n.eui64, 16, 16, QLatin1Char('0'))
                           .toUpper());
            } else if (line.startsWith(QLatin1Char('D')) && line.size() == 5 && n.kindMask == 0 && !n.sleepy) {
                // Only nodes that are neither sensors nor sleepy answer this form; the four
                // characters after the "D" are not looked at.
                say(n, QStringLiteral("D: ") + sn);
            } else if (line.startsWith(QLatin1Char('F')) && line.size() >= 9 && (n.kindMask & line.mid(5).toUInt(nullptr, 16))) {
                say(n, QStringLiteral("F: ") + sn);
            } else if (line == QLatin1String("~D1") && n.sleepy) {
                say(n, QStringLiteral("~D: ") + sn);
            } else if (!line.startsWith(QLatin1Char('A')) && !line.startsWith(QLatin1Char('~')) && n.unit
                       && !line.startsWith(QLatin1Char('D')) && !line.startsWith(QLatin1Char('F'))) {
                n.unit->handle(line);  // a command to everyone: taken, not answered
            }
        }
        break;
    }
    default:
        handled = false;
        break;
    }
    return a;
}

// Networks are not checked for duplicates: one added twice is found twice by a scan.
void EzspCoprocessor::addNetwork(const AirNetwork& network)
{
    QMutexLocker locker(&m_lock);
    m_networks << network;
}

void EzspCoprocessor::clearNetworks()
{
    QMutexLocker locker(&m_lock);
    m_networks.clear();
}

FixtureUnit& EzspCoprocessor::addFixture(quint32 serialNumber, quint16 shortAddress, qint8 rssi)
{
    RadioNode n;
    n.serialNumber = serialNumber;
    n.shortAddress = shortAddress;
    n.rssi = rssi;
    n.unit = std::make_shared<FixtureUnit>(serialNumber);
    n.eui64 = 0x000B57FFFE000000ull | serialNumber;
    addNode(n);
    // The reference stays good after the local node is gone, because the copy in m_nodes shares
    // ownership of the unit.
    return *n.unit;
}

void EzspCoprocessor::addNode(const RadioNode& node)
{
    QMutexLocker locker(&m_lock);
    m_nodes << node;
}

bool EzspCoprocessor::editNode(quint32 serialNumber, const std::function<void(RadioNode&)>& edit)
{
    QMutexLocker locker(&m_lock);
    RadioNode* n = nodeBySerial(serialNumber);
    if (!n)
        return false;
    // Runs under the lock, so no request sees a half-edited node. The reference must not be kept
    // after the callback returns.
    edit(*n);
    return true;
}

std::shared_ptr<FixtureUnit> EzspCoprocessor::unitOf(quint32 serialNumber) const
{
    QMutexLocker locker(&m_lock);
    for (const RadioNode& n : m_nodes)
        if (n.serialNumber == serialNumber)
            return n.unit;
    return {};
}

QList<EzspCoprocessor::AirMessage> EzspCoprocessor::airMessages() const
{
    QMutexLocker locker(&m_lock);
    return m_airMessages;
}

void EzspCoprocessor::clearAirMessages()
{
    QMutexLocker locker(&m_lock);
    m_airMessages.clear();
}

void EzspCoprocessor::setBroadcastLoopback(bool on)
{
    QMutexLocker locker(&m_lock);
    m_loopback = on;
}

void EzspCoprocessor::setMessageSentStatus(quint8 status)
{
    QMutexLocker locker(&m_lock);
    // Applies to unicasts to known nodes; broadcasts report 0. Any value but 0 also keeps the node
    // from answering.
    m_messageSentStatus = status;
}

void EzspCoprocessor::setMessageSentSilent(bool on)
{
    QMutexLocker locker(&m_lock);
    // Holds back only the delivery report; the nodes' replies still come.
    m_messageSentSilent = on;
}

void EzspCoprocessor::setSendsNeedNetwork(bool on)
{
    QMutexLocker locker(&m_lock);
    m_sendsNeedNetwork = on;
}

void EzspCoprocessor::setScanNeverCompletes(bool on)
{
    QMutexLocker locker(&m_lock);
    // Networks found are still reported; only the closing callback is missing.
    m_scanNeverCompletes = on;
}

void EzspCoprocessor::setJoinNeverReported(bool on)
{
    QMutexLocker locker(&m_lock);
    m_joinNeverReported = on;
}

bool EzspCoprocessor::onNetwork() const
{
    QMutexLocker locker(&m_lock);
    return m_onNetwork;
}

QByteArray EzspCoprocessor::lastNetworkParameters() const
{
    QMutexLocker locker(&m_lock);
    return m_networkParameters;
}

int EzspCoprocessor::lastJoinNodeType() const
{
    QMutexLocker locker(&m_lock);
    return m_joinNodeType;
}

void EzspCoprocessor::setHandler(quint16 frameId, Handler handler)
{
    QMutexLocker locker(&m_lock);
    // Replaces an earlier handler for the same id.
    m_handlers.insert(frameId, std::move(handler));
}

bool EzspCoprocessor::queueDiscoveryAnswer(quint32 serialNumber, qint8 rssi)
{
    QMutexLocker locker(&m_lock);
    const RadioNode* n = nodeBySerial(serialNumber);
    if (!n)
        return false;
    // In the node's own form: a sensor answers "F", a sleepy node "~D", a fixture "D".
    const QString form = n->kindMask ? QStringLiteral("F: ") : n->sleepy ? QStringLiteral("~D: ") : QStringLiteral("D: ");
    const QByteArray text = (form + hex8(serialNumber)).toLatin1();
    // The signal strength is the caller's, not the node's own, so a test can repeat one answer
    // with different values.
    queueCallback(kIncomingMessageHandler, incoming(n->replyFrom ? n->replyFrom : n->shortAddress, rssi, n->lqi, text, false));
    return true;
}

void EzspCoprocessor::queueCallback(quint16 frameId, const QByteArray& parameters)
{
    QMutexLocker locker(&m_lock);
    // Built now, with the sequence and header form of the last request. A later change of header
    // form does not alter frames already queued.
    m_unsolicited << buildFrame(m_lastSequence, m_lastExtended, frameId, parameters);
}

QList<QByteArray> EzspCoprocessor::takeUnsolicited()
{
    QMutexLocker locker(&m_lock);
    // Empties the queue in the same step, so each callback is handed out once.
    return std::exchange(m_unsolicited, {});
}

void EzspCoprocessor::setProtocolVersion(int version)
{
    QMutexLocker locker(&m_lock);
    m_protocolVersion = version;
}

int EzspCoprocessor::protocolVersion() const
{
    QMutexLocker locker(&m_lock);
    return m_protocolVersion;
}

void EzspCoprocessor::setNodeId(quint16 id)
{
    QMutexLocker locker(&m_lock);
    m_nodeId = id;
}

bool EzspCoprocessor::hasConfigValue(quint8 id) const
{
    QMutexLocker locker(&m_lock);
    return m_config.contains(id);
}

quint16 EzspCoprocessor::configValue(quint8 id) const
{
    QMutexLocker locker(&m_lock);
    // 0 can mean unset or set to zero; hasConfigValue() tells the two apart.
    return m_config.value(id, 0);
}

QList<quint8> EzspCoprocessor::configOrder() const
{
    QMutexLocker locker(&m_lock);
    return m_configOrder;
}

void EzspCoprocessor::setConfigStatus(quint8 id, quint8 status)
{
    QMutexLocker locker(&m_lock);
    // Any status but 0 makes later attempts to set this id fail; 0 lets them through again.
    m_configStatus[id] = status;
}

QByteArray EzspCoprocessor::securityState() const
{
    QMutexLocker locker(&m_lock);
    return m_securityState;
}

void EzspCoprocessor::setSilent(bool on)
{
    QMutexLocker locker(&m_lock);
    m_silent = on;
}

void EzspCoprocessor::setSequenceOffset(int offset)
{
    QMutexLocker locker(&m_lock);
    m_sequenceOffset = offset;
}

void EzspCoprocessor::setWrongFrameId(bool on)
{
    QMutexLocker locker(&m_lock);
    m_wrongFrameId = on;
}

void EzspCoprocessor::setVersionReplyLength(int n)
{
    QMutexLocker locker(&m_lock);
    m_versionReplyLength = n;
}

QList<QByteArray> EzspCoprocessor::requests() const
{
    QMutexLocker locker(&m_lock);
    return m_requests;
}

QList<quint16> EzspCoprocessor::frameIds() const
{
    QMutexLocker locker(&m_lock);
    QList<quint16> ids;
    // Each request is decoded by its own header, so short and extended frames can be mixed in one
    // list.
    for (const QByteArray& r : m_requests)
        ids << frameIdOf(r);
    return ids;
}

bool EzspCoprocessor::lastRequestExtended() const
{
    QMutexLocker locker(&m_lock);
    return m_lastExtended;
}

}  // namespace fwpeer
