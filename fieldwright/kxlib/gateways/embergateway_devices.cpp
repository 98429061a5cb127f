// EmberGateway: device commands by serial number, address lookups, broadcasts,
// signal strength and the radio firmware version of a device.

#include "embergateway.h"
#include "embergateway_p.h"
#include "kxclock.h"
#include "kxworker.h"
#include "pmu.h"
#include "secretmask.h"
#include "shortaddresscache.h"

using ezsphelp::hex;

namespace {

constexpr quint16 kNoAddress = 0xBAAD;
constexpr int kPacingMs = 50;
constexpr int kMaxMessage = 255;

QString addr(quint64 a)
{
    return hex(a, 4);
}

QString snText(quint64 sn)
{
    return hex(sn, 8);
}

QString shown(const QString& command)
{
    return KXDebug::EscapeString(SecretMask::maskLine(command));
}

}  // namespace

KXResult EmberGateway::waitForFlag(const bool& flag, int timeoutMs, bool& cleared, int& elapsed)
{
    const QTime start = clock()->timeOfDay();
    cleared = false;
    for (;;) {
        {
            QMutexLocker locker(&m_queueLock);
            if (!flag) {
                cleared = true;
                break;
            }
        }
        pollPause();
        if (KXWorker::currentCancelled()) {
            EZLOG(100) << "cancelled";
            return KXResult::Failure;
        }
        const KXResult link = getTransportConnectionStatus();
        if (link != KXResult::Success)
            return link;
        if (elapsedSince(start) > timeoutMs) {
            QMutexLocker locker(&m_queueLock);
            cleared = !flag;
            break;
        }
    }
    elapsed = elapsedSince(start);
    return KXResult::Success;
}

KXResult EmberGateway::lookup(bool sleepy, quint64 sn, quint16& address, quint8 radius)
{
    // The broadcast, its messageSentHandler and the wait for the answer are one conversation.
    const Conversation turn(*this, deviceCommandTimeout(), Conversation::Lock::Command);
    if (!turn.isHeld())
        return turn.result();
    EZLOG(200) << (sleepy ? "---------- issueSleepyARPCommand ----------" : "---------- issueARPCommand ----------");
    EZLOG(200) << QStringLiteral("sn: %1").arg(snText(sn));
    {
        QMutexLocker locker(&m_queueLock);
        m_awaitingLookup = true;
        m_lookupSN = sn;
    }
    ++m_pmuStats.totalCommands;
    const ezspEmberApsFrame aps = takeDeviceTextApsFrame();
    const QByteArray payload =
        QStringLiteral("%1%2\r").arg(sleepy ? QStringLiteral("~A") : QStringLiteral("A"), snText(sn).toUpper()).toLatin1();
    const KXResult sent =
        ezspSendBroadcast(sleepy ? 0xFFFF : 0xFFFD, aps, radius, 0, quint8(payload.size()), payload);
    KXResult link = getTransportConnectionStatus();
    if (link != KXResult::Success)
        return link;
    bool answered = false;
    if (sent != KXResult::Success) {
        EZLOG(100) << QStringLiteral("----- GW SEND ERROR sn: %1 ----- ").arg(snText(sn));
        ++m_pmuStats.errors;
        clock()->pause(kPacingMs);
    } else {
        int elapsed = 0;
        link = waitForFlag(m_awaitingLookup, deviceCommandTimeout(), answered, elapsed);
        if (link != KXResult::Success)
            return link;
        if (answered) {
            m_pmuStats.addSuccess(elapsed);
            {
                QMutexLocker locker(&m_queueLock);
                address = m_lookupResult;
            }
            EZLOG(200) << QStringLiteral("+++++ ARP REPLY sn: %1 a: %2+++++").arg(snText(sn), addr(address));
            clock()->pause(kPacingMs);
            return KXResult::Success;
        }
        EZLOG(100) << QStringLiteral("----- ARP REPLY TIMEOUT sn: %1 -----").arg(snText(sn));
        ++m_pmuStats.timeouts;
    }
    ++m_pmuStats.failures;
    {
        QMutexLocker locker(&m_queueLock);
        m_awaitingLookup = false;
    }
    link = getTransportConnectionStatus();
    return link == KXResult::Success ? KXResult(KXResult::Failure) : link;
}

KXResult EmberGateway::issueARPCommand(quint64 sn, quint16& address, quint8 radius)
{
    return lookup(false, sn, address, radius);
}

KXResult EmberGateway::issueSleepyARPCommand(quint64 sn, quint16& address, quint8 radius)
{
    return lookup(true, sn, address, radius);
}

quint64 EmberGateway::lookupEui64(quint64 sn)
{
    QMutexLocker locker(&m_queueLock);
    return sn != 0 && m_lookupEui64Sn == sn ? m_lookupEui64 : 0;
}

KXResult EmberGateway::resolveAddress(quint64 sn, bool isEmber, bool probeByRecord, PMU* pmu, quint16& address,
                                      bool& fromCache)
{
    ShortAddressCache* cache = ShortAddressCache::Instance();
    address = kNoAddress;
    fromCache = false;
    if (cache->contains(static_cast<unsigned long>(sn))) {
        address = cache->getAddressForSN(static_cast<unsigned long>(sn));
        EZLOG(500) << QStringLiteral("Found short addr: %1").arg(addr(address));
        fromCache = address != quint16(sn & 0xFFFF);
        return KXResult::Success;
    }
    EZLOG(100) << "No short addr found";
    bool needLookup = isEmber;
    if (!isEmber) {
        const quint16 low = quint16(sn & 0xFFFF);
        if (low == 0) {
            EZLOG(1) << "BUG! Trying unicast to short addr 0x0000";
            return KXResult::Failure;
        }
        EZLOG(100) << QStringLiteral("Not Ember; trying unicast to short addr %1").arg(addr(low));
        cache->setSNAddress(static_cast<unsigned long>(sn), low, false);
        QString reply;
        const KXResult probe = probeByRecord && pmu
                                   ? Gateway::issuePMUCommand(pmu, QStringLiteral("G0002"), reply, 5, false)
                                   : issuePMUCommand(sn, QStringLiteral("G0002"), reply, 5, false, false);
        bool ok = false;
        const quint64 got = reply.toULongLong(&ok, 16);
        if (probe == KXResult::Success && ok && got == sn) {
            address = low;
            return KXResult::Success;
        }
        cache->removeAddressForSN(static_cast<unsigned long>(sn));
        if (KXWorker::currentCancelled())
            return KXResult::Failure;
        // A unit that does not confirm its address is looked up like any other,
        // so that no command goes to a made-up address.
        needLookup = true;
    }
    if (needLookup) {
        if (KXWorker::currentCancelled())
            return KXResult::Failure;
        cache->removeAddressForSN(static_cast<unsigned long>(sn));
        const bool commandForm = !probeByRecord;
        EZLOG(100) << QString::fromLatin1(commandForm && isEmber ? "Ember; Trying ARP for sn %1" : "Trying ARP for sn %1")
                          .arg(snText(sn));
        quint16 found = 0;
        const quint32 kind = quint32(sn >> 24);
        // The version query always looks up by the plain form.
        const bool sleepy = commandForm && isEmber && (kind == 0x70 || kind == 0x66);
        const KXResult looked = sleepy ? issueSleepyARPCommand(sn, found, 0) : issueARPCommand(sn, found, 0);
        if (looked != KXResult::Success)
            return KXResult::NoAddressForSerial;
        EZLOG(100) << QStringLiteral("ARP found %1 at %2").arg(snText(sn), addr(found));
        cache->setSNAddress(static_cast<unsigned long>(sn), found, true);
        address = found;
    }
    return KXResult::Success;
}

KXResult EmberGateway::issuePMUCommand(quint64 sn, const QString& command, QString& reply, int prefixLength,
                                       bool isRetry, bool isEmber)
{
    // The lookup, the unicast, its messageSentHandler and the reply wait are one conversation.
    const Conversation turn(*this, deviceCommandTimeout(), Conversation::Lock::Command);
    if (!turn.isHeld())
        return turn.result();
    EZLOG(200) << "---------- issuePMUCommand ----------";
    EZLOG(200) << QStringLiteral("sn: %1 c: %2").arg(snText(sn), shown(command));

    const QByteArray payload = (command + QLatin1Char('\r')).toLatin1();
    if (payload.size() > kMaxMessage) {
        EZLOG(1) << "Command too long for one message:" << int(payload.size()) << "bytes";
        return KXResult::Failure;
    }

    quint16 address = kNoAddress;
    bool fromCache = false;
    const KXResult resolved = resolveAddress(sn, isEmber, false, nullptr, address, fromCache);
    if (resolved != KXResult::Success)
        return resolved;
    // Stopped while the address was found: the unicast does not go out, the address stays known.
    if (stoppedBeforeExchange())
        return KXResult::Failure;

    {
        QMutexLocker locker(&m_queueLock);
        m_deviceError = false;
        m_awaitingReply = true;
        m_targetShortAddress = address;
        m_PMUCmd = command.left(prefixLength);
    }
    ++m_pmuStats.totalCommands;
    const ezspEmberApsFrame aps = takeDeviceTextApsFrame();
    const quint8 tag = m_messageTag++;
    const KXResult sent = ezspSendUnicast(0, address, aps, tag, quint8(payload.size()), payload);
    KXResult link = getTransportConnectionStatus();
    if (link != KXResult::Success)
        return link;

    if (sent == KXResult::Success) {
        bool answered = false;
        int elapsed = 0;
        link = waitForFlag(m_awaitingReply, deviceCommandTimeout(), answered, elapsed);
        if (link != KXResult::Success)
            return link;
        if (answered) {
            m_pmuStats.addSuccess(elapsed);
            bool error = false;
            {
                QMutexLocker locker(&m_queueLock);
                reply = m_replyText;
                error = m_deviceError;
            }
            if (!error) {
                EZLOG(200) << QStringLiteral("+++++ PMU REPLY a: %1 c: %2 r: %3 +++++")
                                  .arg(addr(address), shown(command),
                                       KXDebug::EscapeString(SecretMask::maskValue(m_PMUCmd, reply)));
                clock()->pause(kPacingMs);
                return KXResult::Success;
            }
            EZLOG(100) << QStringLiteral("----- PMU REPLY ERROR a: %1 c: %2 -----").arg(addr(address), shown(command));
            return KXResult::PmuError;
        }
        EZLOG(100) << QStringLiteral("----- PMU REPLY TIMEOUT a: %1 c: %2 -----").arg(addr(address), shown(command));
        ++m_pmuStats.timeouts;
    } else if (KXWorker::currentCancelled()) {
        // Stopped, not refused: the address stays known and nothing more goes out.
        EZLOG(100) << QStringLiteral("----- STOPPED a: %1 c: %2 -----").arg(addr(address), shown(command));
        QMutexLocker locker(&m_queueLock);
        m_awaitingReply = false;
        return KXResult::Failure;
    } else {
        EZLOG(100) << QStringLiteral("----- GW SEND ERROR a: %1 c: %2 ----- ").arg(addr(address), shown(command));
        if (fromCache && isEmber && !isRetry) {
            ShortAddressCache* cache = ShortAddressCache::Instance();
            cache->removeAddressForSN(static_cast<unsigned long>(sn));
            EZLOG(100) << QStringLiteral("Removed potentially bad short addr: %1").arg(addr(address));
            EZLOG(100) << QStringLiteral("Trying ARP(2) for sn %1").arg(snText(sn));
            quint16 found = 0;
            if (issueARPCommand(sn, found, 0) != KXResult::Success)
                return KXResult::NoAddressForSerial;
            EZLOG(100) << QStringLiteral("ARP found(2) %1 at %2").arg(snText(sn), addr(found));
            cache->setSNAddress(static_cast<unsigned long>(sn), found, true);
            EZLOG(100) << "Recursing same command with proper shortAddr";
            return issuePMUCommand(sn, command, reply, prefixLength, true, true);
        }
        ++m_pmuStats.errors;
        clock()->pause(kPacingMs);
    }
    ++m_pmuStats.failures;
    {
        QMutexLocker locker(&m_queueLock);
        m_awaitingReply = false;
    }
    link = getTransportConnectionStatus();
    return link == KXResult::Success ? KXResult(KXResult::Failure) : link;
}

KXResult EmberGateway::broadcastCommand(const QString& command, quint8 radius)
{
    EZLOG(200) << shown(command);
    const QByteArray payload = (command + QLatin1Char('\r')).toLatin1();
    if (payload.size() > kMaxMessage) {
        EZLOG(1) << "Command too long for one message:" << int(payload.size()) << "bytes";
        return KXResult::Failure;
    }
    const KXResult r = ezspSendBroadcast(0xFFFD, deviceTextApsFrame(false), radius, 0, quint8(payload.size()), payload);
    return isTransportConnected() ? r : getTransportConnectionStatus();
}

int EmberGateway::getLastRSSI(quint16 shortAddress)
{
    QMutexLocker locker(&m_queueLock);
    const auto it = m_lastRSSI.constFind(shortAddress);
    if (it == m_lastRSSI.constEnd()) {
        EZLOG(100) << QStringLiteral("No RSSI found for %1").arg(shortAddress, 4, 16, QLatin1Char(' '));
        return 0;
    }
    return it.value();
}

KXResult EmberGateway::getProtocolVersionFromPMU(PMU* pmu, QString& version)
{
    const Conversation turn(*this, deviceCommandTimeout(), Conversation::Lock::Command);
    if (!turn.isHeld())
        return turn.result();
    const quint64 sn = pmu->m_EEsn;
    quint16 address = kNoAddress;
    bool fromCache = false;
    const KXResult resolved = resolveAddress(sn, pmu->isEmber(), true, pmu, address, fromCache);
    if (resolved != KXResult::Success)
        return resolved == KXResult::Failure ? KXResult(KXResult::NoAddressForSerial) : resolved;

    {
        QMutexLocker locker(&m_queueLock);
        m_awaitingReply = true;
        m_targetShortAddress = address;
        m_PMUCmd = QStringLiteral("ReadSerialNet");
    }
    const QByteArray query("\x00\x00\x00\x00\x49", 5);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (KXWorker::currentCancelled())
            break;
        if (attempt == 0)
            ++m_pmuStats.totalCommands;
        else
            ++m_pmuStats.retries;
        const ezspEmberApsFrame aps = takeDeviceTextApsFrame(true);
        const quint8 tag = m_messageTag++;
        const KXResult sent = ezspSendUnicast(0, address, aps, tag, quint8(query.size()), query);
        KXResult link = getTransportConnectionStatus();
        if (link != KXResult::Success)
            return link;
        if (sent != KXResult::Success) {
            EZLOG(100) << "error (pmuCommand" << sent.toString() << ")";
            ++m_pmuStats.errors;
            clock()->pause(kPacingMs);
            continue;
        }
        const QTime start = clock()->timeOfDay();
        bool answered = false;
        int elapsed = 0;
        link = waitForFlag(m_awaitingReply, deviceCommandTimeout(), answered, elapsed);
        if (link != KXResult::Success)
            return link;
        if (!answered) {
            EZLOG(100) << "timeout" << start.toString(QStringLiteral("hh:mm:ss.zzz AP")) << "(" << elapsed << ">"
                       << deviceCommandTimeout() << ")";
            ++m_pmuStats.timeouts;
            continue;
        }
        {
            QMutexLocker locker(&m_queueLock);
            version = m_replyText;
        }
        m_pmuStats.addSuccess(elapsed);
        return KXResult::Success;
    }
    EZLOG(100) << "failure";
    ++m_pmuStats.failures;
    {
        QMutexLocker locker(&m_queueLock);
        m_awaitingReply = false;
    }
    const KXResult link = getTransportConnectionStatus();
    return link == KXResult::Success ? KXResult(KXResult::Failure) : link;
}
