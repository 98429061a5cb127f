// EmberGateway: APS send primitives, device messages received, device discovery.

#include <QMetaMethod>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <limits>

#include "embergateway.h"
#include "embergateway_p.h"
#include "kxclock.h"
#include "kxworker.h"
#include "pmu_remote.h"
#include "secretmask.h"

using ezsphelp::hex;
using ezsphelp::hexLow;

namespace {

constexpr quint16 kDeviceProfile = 0xC31A;
constexpr quint16 kOptionsRetryRoute = 0x0140;
constexpr quint16 kOptionsRetryForceRoute = 0x0240;
constexpr int kIncomingFixed = 19;

QString addr(quint16 a)
{
    return hex(a, 4);
}

// The message for the log: printable, key values masked.
QString shownMessage(const QByteArray& message)
{
    return KXDebug::EscapeString(SecretMask::maskLine(QString::fromUtf8(message)));
}

// Hexadecimal of a message for the log, key values masked.
QString shownMessageHex(const QByteArray& message)
{
    const QString masked = SecretMask::maskLine(QString::fromLatin1(message));
    return KXDebug::HexString(masked.toLatin1());
}

}  // namespace

ezspEmberApsFrame EmberGateway::deviceTextApsFrame(bool forceRoute, bool versionQuery)
{
    ezspEmberApsFrame f;
    f.profileId = kDeviceProfile;
    f.clusterId = 0;
    f.sourceEndpoint = versionQuery ? 2 : 1;
    f.destinationEndpoint = versionQuery ? 3 : 1;
    f.options = forceRoute ? kOptionsRetryForceRoute : kOptionsRetryRoute;
    f.groupId = 0;
    f.sequence = 0;
    return f;
}

ezspEmberApsFrame EmberGateway::takeDeviceTextApsFrame(bool versionQuery)
{
    const bool force = m_forceRouteDiscovery.exchange(false);
    if (force)
        EZLOG(100) << "Forcing route discovery";
    return deviceTextApsFrame(force, versionQuery);
}

KXResult EmberGateway::ezspSendUnicast(quint8 type, quint16 destination, ezspEmberApsFrame apsFrame, quint8 messageTag,
                                       quint8 messageLength, const QByteArray& message)
{
    const QByteArray body = message.left(messageLength);
    QByteArray params;
    params.append(char(type));
    params.append(char(destination & 0xFF)).append(char(destination >> 8));
    params.append(apsFrame.toBytes());
    params.append(char(messageTag));
    params.append(char(messageLength));
    params.append(body);
    EZLOG(400) << QStringLiteral("t: %1 d: %2 aps: %3").arg(hexLow(type), addr(destination),
                                                           KXDebug::HexString(apsFrame.toBytes()));
    EZLOG(400) << QStringLiteral("tag: %1 len: %2 msg: %3 [%4]")
                      .arg(hexLow(messageTag), hexLow(messageLength), shownMessageHex(body), shownMessage(body));
    // The messageSentHandler comes after the reply: the turn is held until it is read.
    const Conversation turn(*this);
    if (!turn.isHeld())
        return turn.result();
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::SendUnicast, params, reply);
    EZLOG(500) << QStringLiteral("<== %1").arg(KXDebug::HexString(reply));
    if (r != KXResult::Success)
        return isTransportConnected() ? r : getTransportConnectionStatus();
    if (reply.isEmpty())
        return KXResult::Failure;
    m_lastEzspStatus = quint8(reply.at(0));
    if (m_lastEzspStatus != 0) {
        EZLOG(100) << QStringLiteral("FAILED s: %1").arg(hex(m_lastEzspStatus, 2));
        return KXResult::Failure;
    }
    return waitForMessageSent(false);
}

KXResult EmberGateway::ezspSendBroadcast(quint16 destination, ezspEmberApsFrame apsFrame, quint8 radius,
                                         quint8 messageTag, quint8 messageLength, const QByteArray& message)
{
    const QByteArray body = message.left(messageLength);
    QByteArray params;
    params.append(char(destination & 0xFF)).append(char(destination >> 8));
    params.append(apsFrame.toBytes());
    params.append(char(radius));
    params.append(char(messageTag));
    params.append(char(messageLength));
    params.append(body);
    EZLOG(400) << QStringLiteral("d: %1 aps: %2 r: %3").arg(addr(destination), KXDebug::HexString(apsFrame.toBytes()),
                                                           hexLow(radius));
    EZLOG(400) << QStringLiteral("tag: %1 len: %2 msg: %3 [%4]")
                      .arg(hexLow(messageTag), hexLow(messageLength), shownMessageHex(body), shownMessage(body));
    // The messageSentHandler comes after the reply: the turn is held until it is read.
    const Conversation turn(*this);
    if (!turn.isHeld())
        return turn.result();
    QByteArray reply;
    const KXResult r = ezspTransaction(ezsp::SendBroadcast, params, reply);
    EZLOG(500) << QStringLiteral("<== %1").arg(KXDebug::HexString(reply));
    if (r != KXResult::Success)
        return isTransportConnected() ? r : getTransportConnectionStatus();
    if (reply.isEmpty())
        return KXResult::Failure;
    m_lastEzspStatus = quint8(reply.at(0));
    if (m_lastEzspStatus != 0) {
        EZLOG(100) << QStringLiteral("FAILED s: %1").arg(hex(m_lastEzspStatus, 2));
        return KXResult::Failure;
    }
    return waitForMessageSent(true);
}

KXResult EmberGateway::waitForMessageSent(bool broadcast)
{
    const QTime start = clock()->timeOfDay();
    const int statusAt = m_ezspProtocolVersion < 8 ? 18 : 20;
    for (;;) {
        pollPause();
        if (KXWorker::currentCancelled()) {
            EZLOG(100) << "cancelled";
            return KXResult::Failure;
        }
        const KXResult link = getTransportConnectionStatus();
        if (link != KXResult::Success)
            return link;
        if (elapsedSince(start) > m_textCommandTimeout) {
            EZLOG(100) << "messageSentHandler TIMEOUT";
            countLocalTimeout();
            return KXResult::Timeout;
        }
        if (broadcast)
            m_queueLock.lock();
        else
            lockQueueSpinning();
        for (int i = 0; i < m_rxQueue.size();) {
            const QByteArray frame = m_rxQueue.at(i);
            EZLOG(900) << QStringLiteral("<== %1").arg(ezsp::loggableHex(frame));
            const quint8 seq = getEzspSequence(frame);
            if (seq != m_ezspSequence) {
                EZLOG(100) << QStringLiteral("SEQ MISMATCH DISCARD w: %1 g: %2")
                                  .arg(ezsphelp::hexUp(m_ezspSequence), ezsphelp::hexUp(seq));
                m_rxQueue.removeAt(i);
                continue;
            }
            const quint16 id = getEzspFrameID(frame);
            if (broadcast && id == ezsp::IncomingMessageHandler) {
                EZLOG(100) << "broadcast loopback received";
                m_rxQueue.removeAt(i);
                continue;
            }
            if (id == ezsp::MessageSentHandler) {
                m_rxQueue.removeAt(i);
                const quint8 status = frame.size() > statusAt ? quint8(frame.at(statusAt)) : 0xFF;
                m_queueLock.unlock();
                if (status != 0) {
                    EZLOG(100) << QStringLiteral("messageSentHandler FAILED s: %1").arg(hex(status, 2));
                    return KXResult::Failure;
                }
                EZLOG(400) << "messageSentHandler SUCCESS";
                return KXResult::Success;
            }
            ++i;
        }
        m_queueLock.unlock();
    }
}

void EmberGateway::readDeviceMessage(const QByteArray& frame)
{
    const QByteArray p = frame.mid(getEzspPayloadIndex(frame));
    // Too short to carry device text: only queued.
    if (p.size() < kIncomingFixed)
        return;
    const int lqi = quint8(p[12]);
    const int rssi = qint8(p[13]);
    const quint16 sender = quint16(quint8(p[14]) | (quint8(p[15]) << 8));
    m_lastRSSI.insert(sender, rssi);
    const QByteArray bytes = p.mid(kIncomingFixed);
    const QString text = QString::fromUtf8(bytes);
    const bool fromTarget = sender == m_targetShortAddress;
    const bool containsCmd = bytes.contains(m_PMUCmd.toLatin1());
    const QString l = QString::number(lqi);
    const QString r = QString::number(rssi);

    // Every accepted reply stores its text first and clears the flag last. Unicast
    // replies are taken only from the address the command went to.
    auto accept = [this](const QString& reply, bool error = false) {
        m_replyText = reply;
        if (error)
            m_deviceError = true;
        m_awaitingReply = false;
    };

    if (m_rxBootload.indexIn(text) == 0) {
        EZLOG(300) << QStringLiteral("+++++ !Phh REPLY sn: %1 a: %2 lqi: %3 rssi: %4").arg(QString(), addr(sender), l, r);
        if (m_awaitingReply && fromTarget)
            accept(QString());
        return;
    }
    if (m_rxDiscovery.indexIn(text) == 0) {
        readDiscoveryAnswer(text, sender, lqi, rssi);
        return;
    }
    if (m_rxARP.indexIn(text) == 0) {
        readLookupAnswer(text);
        return;
    }
    if (m_rxRegister.indexIn(text) == 0) {
        EZLOG(300) << QStringLiteral("+++++ [SGL] REPLY m: %1 k: %2 v: %3 lqi: %4 rssi: %5")
                          .arg(m_rxRegister.cap(1), m_rxRegister.cap(2),
                               SecretMask::maskValue(m_rxRegister.cap(1) + m_rxRegister.cap(2), m_rxRegister.cap(3)), l, r);
        if (m_awaitingReply && fromTarget && (m_PMUCmd.startsWith(QLatin1Char('Y')) || containsCmd))
            accept(m_rxRegister.cap(3));
        return;
    }
    if (text.startsWith(QLatin1String("!N1: ")) && fromTarget) {
        EZLOG(300) << QStringLiteral("+++++ ! REPLY lqi: %1 rssi: %2").arg(l, r);
        if (m_awaitingReply && m_PMUCmd == QLatin1String("!N1")) {
            EZLOG(700) << "Matched m_PMUCmd:" << m_PMUCmd;
            accept(text.mid(4));
        }
        return;
    }
    if (m_rxBang.indexIn(text) == 0) {
        if (fromTarget)
            EZLOG(300) << QStringLiteral("+++++ ! REPLY lqi: %1 rssi: %2").arg(l, r);
        if (m_awaitingReply && fromTarget
            && (containsCmd || (m_PMUCmd == QLatin1String("!N1") && text.contains(QLatin1String("!N")))))
            accept(text.mid(4));
        return;
    }
    if (m_rxText.indexIn(text) == 0) {
        EZLOG(300) << QStringLiteral("+++++ T REPLY v: %1 lqi: %2 rssi: %3").arg(m_rxText.cap(1), l, r);
        if (m_awaitingReply && fromTarget && m_PMUCmd.startsWith(QLatin1Char('T')))
            accept(m_rxText.cap(1).trimmed());
        return;
    }
    if (m_rxDeviceError.indexIn(text) == 0) {
        EZLOG(300) << QStringLiteral("----- ERROR REPLY v: %1 lqi: %2 rssi: %3").arg(m_rxDeviceError.cap(1), l, r);
        if (m_awaitingReply && fromTarget)
            accept(m_rxDeviceError.cap(1), true);
        return;
    }
    if (m_rxB.indexIn(text) == 0) {
        EZLOG(300) << QStringLiteral("+++++ B REPLY v: %1 lqi: %2 rssi: %3").arg(m_rxB.cap(2), l, r);
        if (m_awaitingReply && fromTarget && m_PMUCmd.startsWith(QLatin1Char('B')))
            accept(m_rxB.cap(2));
        return;
    }
    if (m_rxC.indexIn(text) == 0) {
        EZLOG(300) << QStringLiteral("+++++ C REPLY v: %1 lqi: %2 rssi: %3").arg(m_rxC.cap(2), l, r);
        if (m_awaitingReply && fromTarget && m_PMUCmd.startsWith(QLatin1Char('C')))
            accept(m_rxC.cap(2));
        return;
    }
    if (m_rxSerialNetVersion.indexIn(text) >= 0) {
        const QString whole = m_rxSerialNetVersion.cap(0);
        EZLOG(300) << QStringLiteral("+++++ SerialNet REPLY v: %1 lqi: %2 rssi: %3").arg(whole, l, r);
        if (m_awaitingReply && fromTarget && m_PMUCmd == QLatin1String("ReadSerialNet"))
            accept(whole);
        return;
    }
    if (m_rxZ.indexIn(text) == 0) {
        EZLOG(300) << QStringLiteral("+++++ Z REPLY v: %1 lqi: %2 rssi: %3").arg(text, l, r);
        if (m_awaitingReply && fromTarget && m_PMUCmd.startsWith(QLatin1Char('Z')))
            accept(text);
        return;
    }
    if (m_rxGPrime.indexIn(text) == 0) {
        KXDebug(300, Q_FUNC_INFO) << QStringLiteral("+++++ [G'] REPLY m: %1 k: %2 v: %3 lqi: %4 rssi: %5")
                                         .arg(m_rxGPrime.cap(1), m_rxGPrime.cap(2), m_rxGPrime.cap(3), l, r);
        if (m_awaitingReply && fromTarget && containsCmd)
            accept(m_rxGPrime.cap(3));
        return;
    }
    KXDebug(800, Q_FUNC_INFO) << "=====>" << KXDebug::HexString(SecretMask::maskLine(text).toUtf8());
}

void EmberGateway::readDiscoveryAnswer(const QString& text, quint16 sender, int lqi, int rssi)
{
    const QString group = m_rxDiscovery.cap(1);
    const bool sleepy = text.startsWith(QLatin1String("~D"));
    EZLOG(300) << QString::fromLatin1(sleepy ? "+++++ SLEEPY DISCOVER REPLY sn: %1 a: %2 lqi: %3 rssi: %4"
                                            : "+++++ DISCOVER REPLY sn: %1 a: %2 lqi: %3 rssi: %4")
                      .arg(group, addr(sender), QString::number(lqi), QString::number(rssi));
    if (!m_discovering)
        return;
    if (group.startsWith(QLatin1String("09"))) {
        EZLOG(1) << "BUG: Illegal SN" << group;
    } else if (!sleepy && !text.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const quint64 sn = group.toULongLong(&ok, 16);
        if (!ok) {
            EZLOG(1) << "ERROR: Invalid sn" << group;
        } else {
            // The receiver owns the record. It is made on the gateway's thread
            // (the link thread runs no event loop) and handed over there at
            // once: a record sent across threads to a page that stops
            // listening before it arrives would be deleted by nobody.
            const auto serial = static_cast<unsigned long>(sn);
            QMetaObject::invokeMethod(
                this,
                [this, serial, sender] {
                    if (!isSignalConnected(QMetaMethod::fromSignal(&Gateway::signalPMUDiscovered)))
                        return;
                    auto* pmu = new PMU_Remote(serial, sender);
                    pmu->setGateway(this);
                    emit signalPMUDiscovered(pmu);
                },
                Qt::QueuedConnection);
        }
    } else {
        bool ok = false;
        const quint64 sn = group.left(8).toULongLong(&ok, 16);
        if (!ok)
            EZLOG(1) << "ERROR: Invalid sn" << group;
        else
            emit signalDeviceDiscovered(sn, sender);
    }
    resetDiscoverTimeout(m_discoveryWindow);
}

void EmberGateway::readLookupAnswer(const QString& text)
{
    if (!m_awaitingLookup)
        return;
    const QString snText = m_rxARP.cap(1);
    const QString second = m_rxARP.cap(2);
    bool ok = false;
    if (!text.startsWith(QLatin1String("~A"))) {
        EZLOG(300) << QStringLiteral("+++++ ARP REPLY sn: %1 a: %2").arg(snText, second);
        const quint64 sn = snText.toULongLong(&ok, 16);
        if (!ok) {
            EZLOG(100) << "ERROR: Invalid sn";
            return;
        }
        const quint64 a = second.toULongLong(&ok, 16);
        if (!ok || a >= 0x10000) {
            EZLOG(100) << "ERROR: Invalid addr";
            return;
        }
        if (sn == m_lookupSN) {
            m_lookupResult = quint16(a);
            m_awaitingLookup = false;
        }
        return;
    }
    const QString addrText = second.left(4);
    const QString euiText = second.right(16);
    EZLOG(300) << QStringLiteral("+++++ SLEEPY ARP REPLY sn: %1 a: %2 euid: %3").arg(snText, addrText, euiText);
    const quint64 sn = snText.toULongLong(&ok, 16);
    if (!ok) {
        EZLOG(100) << "ERROR: Invalid sn" << snText;
        return;
    }
    const quint64 a = addrText.toULongLong(&ok, 16);
    if (!ok || a >= 0x10000) {
        EZLOG(100) << "ERROR: Invalid addr" << addrText;
        return;
    }
    quint64 eui = euiText.toULongLong(&ok, 16);
    if (!ok) {
        EZLOG(1) << "ERROR: Invalid eui64" << euiText;
        eui = 0;
    }
    if (sn == m_lookupSN) {
        m_lookupResult = quint16(a);
        m_lookupEui64 = eui;
        m_lookupEui64Sn = sn;
        m_awaitingLookup = false;
    }
}

KXResult EmberGateway::discoverPMUs(quint8 a, quint8 b, quint8 radius)
{
    EZLOG(200) << "---------- discoverPMUs ----------";
    const QString command = QStringLiteral("D%1%2\r").arg(a, 2, 16, QLatin1Char('0')).arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return sendDiscoverCommand(command, a, b, radius);
}

KXResult EmberGateway::discoverDevices(unsigned int mask, quint8 a, quint8 b, quint8 radius)
{
    EZLOG(200) << "---------- discoverDevices ----------";
    const QString command = QStringLiteral("F%1%2%3\r")
                                .arg(a, 2, 16, QLatin1Char('0'))
                                .arg(b, 2, 16, QLatin1Char('0'))
                                .arg(mask, 4, 16, QLatin1Char('0'))
                                .toUpper();
    return sendDiscoverCommand(command, a, b, radius);
}

KXResult EmberGateway::sendDiscoverCommand(const QString& command, quint8 a, quint8 b, quint8 radius)
{
    EZLOG(200) << QStringLiteral("gw: %1 r: %2 f: %3 h: %4").arg(toString(), hex(a, 2), hex(b, 2), QString::number(radius));
    // Large exponents are held at the longest time a timer takes.
    const double limit = std::numeric_limits<int>::max();
    m_discoveryTimeout = int(std::min(limit, 2.0 * std::pow(2.0, a) + std::pow(2.0, b) + 1.0));
    m_discoveryWindow = int(std::min(limit, std::pow(2.0, a)));
    m_discovering = true;
    startDiscoverTimeout(m_discoveryTimeout);
    const QByteArray payload = command.toLatin1();
    const KXResult r = ezspSendBroadcast(0xFFFD, deviceTextApsFrame(false), radius, 0, quint8(payload.size()), payload);
    return isTransportConnected() ? r : getTransportConnectionStatus();
}

KXResult EmberGateway::sleepyDiscover(int seconds, quint8 radius)
{
    EZLOG(200) << "---------- sleepyDiscover ----------";
    EZLOG(200) << QStringLiteral("gw: %1 r: %2").arg(toString(), QString::number(radius));
    m_discovering = true;
    m_discoveryTimeout = seconds * 1000;
    m_discoveryWindow = 1000;
    startDiscoverTimeout(m_discoveryTimeout);
    const QByteArray payload("~D1\r");
    const KXResult r = ezspSendBroadcast(0xFFFF, deviceTextApsFrame(false), radius, 0, quint8(payload.size()), payload);
    return isTransportConnected() ? r : getTransportConnectionStatus();
}

void EmberGateway::startDiscoverTimeout(int ms)
{
    EZLOG(200) << QStringLiteral("Starting discover timeout at %1")
                      .arg(clock()->timeOfDay().addMSecs(ms).toString(QStringLiteral("hh:mm:ss.zzz AP")));
    QMutexLocker locker(&m_discoverTimerLock);
    if (KXClockTimer* old = m_discoverTimer.data()) {
        disconnect(old, nullptr, this, nullptr);
        if (old->thread() == QThread::currentThread())
            delete old;
        else
            old->deleteLater();
    }
    KXClockTimer* timer = clock()->createTimer(nullptr);
    timer->setSingleShot(true);
    connect(timer, &KXClockTimer::timeout, this, &EmberGateway::slotDiscoverTimeout, Qt::DirectConnection);
    m_discoverTimer = timer;
    if (timer->thread() == thread()) {
        timer->start(ms);
        return;
    }
    // A round asked on a worker: its window runs on the adapter's thread, whose loop outlives it.
    timer->moveToThread(thread());
    QMetaObject::invokeMethod(timer, [timer, ms] { timer->start(ms); }, Qt::QueuedConnection);
}

void EmberGateway::resetDiscoverTimeout(int ms)
{
    QMutexLocker locker(&m_discoverTimerLock);
    KXClockTimer* timer = m_discoverTimer.data();
    if (!timer) {
        EZLOG(200) << "NULL timer!";
        return;
    }
    QMetaObject::invokeMethod(timer, [timer] { timer->stop(); }, Qt::QueuedConnection);
    EZLOG(200) << QStringLiteral("Resetting discover timeout at %1")
                      .arg(clock()->timeOfDay().addMSecs(ms).toString(QStringLiteral("hh:mm:ss.zzz AP")));
    QMetaObject::invokeMethod(timer, [timer, ms] { timer->start(ms); }, Qt::QueuedConnection);
}

void EmberGateway::slotDiscoverTimeout()
{
    KXDebug(200, Q_FUNC_INFO) << "----- Discover Timeout -----";
    m_discovering = false;
    emit signalDiscoverTimeout();
}
