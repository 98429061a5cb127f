#include "ezsptypes.h"

#include <QtEndian>

#include "kxdebug.h"
#include "secretmask.h"

namespace ezsp {

namespace {

// Offset of the parameters when the frame is a setInitialSecurityState request
// in either header form, else -1.
int securityStateOffset(const QByteArray& f)
{
    if (f.size() >= 3 && quint8(f[1]) == 0x00 && quint8(f[2]) == SetInitialSecurityState)
        return 3;
    if (f.size() >= 5 && quint8(f[1]) == 0x00 && quint8(f[2]) == 0x01 && quint8(f[3]) == SetInitialSecurityState
        && quint8(f[4]) == 0x00)
        return 5;
    return -1;
}

// Offset of the device text in a sendUnicast or sendBroadcast request or an
// incomingMessageHandler or messageSentHandler callback in either header form, else -1.
int deviceTextOffset(const QByteArray& f)
{
    if (f.size() < 3)
        return -1;
    const bool extended = f.size() >= 5 && quint8(f[2]) == 0x01;
    const int header = extended ? 5 : 3;
    const quint16 id = extended ? quint16(quint8(f[3]) | (quint8(f[4]) << 8)) : quint8(f[2]);
    const bool request = (quint8(f[1]) & 0x80) == 0;
    int at = -1;
    if (request && (id == SendUnicast || id == SendBroadcast))
        at = header + 16;
    else if (!request && id == IncomingMessageHandler)
        at = header + 19;
    else if (!request && id == MessageSentHandler)
        at = header + 17;
    return at <= f.size() ? at : -1;
}

// The run of key characters in a frame's device text, as (offset, count); count 0 when none.
QPair<int, int> keyRun(const QByteArray& f)
{
    const int at = deviceTextOffset(f);
    if (at < 0)
        return {0, 0};
    const QString text = QString::fromLatin1(f.mid(at));
    const QString masked = SecretMask::maskLine(text);
    int first = -1;
    int count = 0;
    for (int i = 0; i < text.size() && i < masked.size(); ++i) {
        if (masked[i] != text[i] || (first >= 0 && masked[i] == QLatin1Char('*'))) {
            if (first < 0)
                first = i;
            count = i - first + 1;
        }
    }
    return first < 0 ? QPair<int, int>(0, 0) : QPair<int, int>(at + first, count);
}

}  // namespace

bool frameCarriesKeys(const QByteArray& frame)
{
    return securityStateOffset(frame) >= 0 || keyRun(frame).second > 0;
}

QString maskedHex(const QByteArray& bytes, int from, int count, const QString& separator)
{
    QStringList parts;
    parts.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        if (i >= from && i < from + count)
            parts << QStringLiteral("**");
        else
            parts << QStringLiteral("%1").arg(quint8(bytes.at(i)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return parts.join(separator);
}

QString loggableHex(const QByteArray& frame)
{
    const int at = securityStateOffset(frame);
    if (at < 0) {
        const auto [from, count] = keyRun(frame);
        if (count > 0)
            return maskedHex(frame, from, count, QStringLiteral(" "));
        return KXDebug::HexString(frame);
    }
    return maskedHex(frame, at + ezspEmberInitialSecurityState::keyOffset, ezspEmberInitialSecurityState::keyLength,
                     QStringLiteral(" "));
}

}  // namespace ezsp

namespace {

template <typename T>
void putLE(QByteArray& out, T v)
{
    char buf[sizeof(T)];
    qToLittleEndian(v, buf);
    out.append(buf, sizeof(T));
}

}  // namespace

QByteArray ezspEmberNetworkParameters::toBytes() const
{
    QByteArray out;
    putLE(out, extendedPanId);
    putLE(out, panId);
    out.append(char(radioTxPower));
    out.append(char(radioChannel));
    out.append(char(joinMethod));
    out.append(reinterpret_cast<const char*>(reserved), sizeof reserved);
    putLE(out, channels);
    return out;
}

QByteArray ezspEmberInitialSecurityState::toBytes() const
{
    QByteArray out;
    putLE(out, bitmask);
    out.append(reinterpret_cast<const char*>(preconfiguredKey), sizeof preconfiguredKey);
    out.append(reinterpret_cast<const char*>(networkKey), sizeof networkKey);
    out.append(char(networkKeySequenceNumber));
    out.append(reinterpret_cast<const char*>(preconfiguredTrustCenterEui64), sizeof preconfiguredTrustCenterEui64);
    out.append(reinterpret_cast<const char*>(padding), sizeof padding);
    return out;
}

QByteArray ezspEmberApsFrame::toBytes() const
{
    QByteArray out;
    putLE(out, profileId);
    putLE(out, clusterId);
    out.append(char(sourceEndpoint));
    out.append(char(destinationEndpoint));
    putLE(out, options);
    putLE(out, groupId);
    out.append(char(sequence));
    return out;
}

void ezspBookkeepingParameters::addSuccess(qint32 ms)
{
    ++successes;
    totalCompletionTime += ms;
    if (minCompletionTime < 0 || ms < minCompletionTime)
        minCompletionTime = ms;
    if (ms > maxCompletionTime)
        maxCompletionTime = ms;
}

void printBookkeepingParameters(const ezspBookkeepingParameters& p, int timeoutMs)
{
    const char* fn = "void printBookkeepingParameters(ezspBookkeepingParameters, int)";
    const double t = timeoutMs;
    const double avg = double(p.totalCompletionTime) / double(p.successes);
    KXDebug(800, fn) << "        Total commands:" << p.totalCommands;
    KXDebug(800, fn) << "            Successes:" << p.successes;
    KXDebug(800, fn) << "            Failures:" << p.failures;
    KXDebug(800, fn) << "        Retries:" << p.retries;
    KXDebug(800, fn) << "            Timeouts:" << p.timeouts << "@" << timeoutMs << "ms";
    KXDebug(800, fn) << "            Errors:" << p.errors;
    KXDebug(800, fn) << "        Min completion time:" << p.minCompletionTime << "ms ("
                     << double(p.minCompletionTime) * 100.0 / t << "%)";
    KXDebug(800, fn) << "        Average completion time:" << avg << "ms ("
                     << (double(p.totalCompletionTime) * 100.0 / double(p.successes)) / t << "%)";
    KXDebug(800, fn) << "        Max completion time:" << p.maxCompletionTime << "ms ("
                     << double(p.maxCompletionTime) * 100.0 / t << "%)";
}
