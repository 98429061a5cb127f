#include "serialnet.h"

#include <QTime>

#include <climits>
#include <cmath>

#include "secretmask.h"
#include "shortaddresscache.h"

namespace serialnet {

const Patterns& patterns()
{
    static const Patterns p;
    return p;
}

QString hex(quint64 value, int width, bool upper)
{
    const QString s = QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
    return upper ? s.toUpper() : s;
}

QString timeText(const QTime& t)
{
    return t.toString(QStringLiteral("hh:mm:ss.zzz AP"));
}

QString loggable(const QString& text)
{
    return KXDebug::EscapeString(SecretMask::maskLine(text));
}

bool bangAnswers(const QString& payload, const QString& expected)
{
    return payload.contains(expected)
           || (expected == QLatin1String("!N1") && payload.contains(QLatin1String("!N")));
}

Scan scanReplies(QStringList& lines, const QStringList& echoes, QString* reply)
{
    for (const QString& echo : echoes)
        lines.removeAll(echo);
    const auto take = [&lines](const QString& word) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines.at(i).contains(word))
                continue;
            if (lines.at(i) == word)
                lines.removeAt(i);
            else
                lines[i].remove(word);
            return true;
        }
        return false;
    };
    if (take(QStringLiteral("OK"))) {
        if (reply)
            *reply = lines.isEmpty() ? QStringLiteral("?") : lines.first();
        return Scan::Ok;
    }
    return take(QStringLiteral("ERROR")) ? Scan::Error : Scan::None;
}

bool devicePrefix(quint64 sn, QString& prefix, quint16& address)
{
    address = 0;
    if (sn == 0) {
        prefix = QStringLiteral("ATDU");
        return true;
    }
    ShortAddressCache* cache = ShortAddressCache::Instance();
    if (!cache->contains((unsigned long)sn))
        return false;
    address = cache->getAddressForSN((unsigned long)sn);
    prefix = QStringLiteral("ATD") + hex(address, 4, true);
    return true;
}

quint16 sourceAddress(quint64 sn, quint16 requested)
{
    if (requested != 0xFFFF)
        return requested;
    const quint32 s = quint32(sn & 0xFFFF) | 0x8000;
    return quint16(s >= 0xFFF8 ? (sn & 0x7FFF) : s);
}

QStringList joinSteps(quint64 panid, quint64 chmask, int role, quint16 source)
{
    return {
        QStringLiteral("AT+WPANID=") + hex(panid, 16, true),
        QStringLiteral("AT+WCHMASK=") + hex(chmask, 8, true),
        QStringLiteral("AT+WROLE=") + QString::number(role),
        QStringLiteral("AT+WSRC=") + hex(source, 4, false),
    };
}

QString discoveryCommand(quint8 a, quint8 b)
{
    return QStringLiteral("D") + hex(a, 2, true) + hex(b, 2, true);
}

int clampMs(double ms)
{
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

int pow2Ms(int n, double factor)
{
    return clampMs(factor * std::ldexp(1.0, n));
}

QString rssiCommand(quint16 address)
{
    return QStringLiteral("AT+WRSSI ") + hex(address, 4, false);
}

bool parseRssi(const QString& reply, int& rssi)
{
    rssi = 0;
    if (!reply.startsWith(QLatin1String("+WRSSI:")))
        return false;
    bool ok = false;
    const int value = reply.mid(7).trimmed().toInt(&ok);
    rssi = ok ? value : 0;
    return true;
}

QString versionCommand(quint16 address)
{
    return QStringLiteral("ATR") + hex(address, 8, false) + QStringLiteral(",0,I");
}

KXResult findVersion(const QStringList& lines, QString& version, const char* function)
{
    static const QRegularExpression versionLine(QStringLiteral("SerialNet v\\.(.*)"));
    if (lines.isEmpty())
        return KXResult::Failure;
    for (const QString& line : lines) {
        KXDebug(200, function) << "m_replyList item:" << line;
        const QRegularExpressionMatch m = versionLine.match(line);
        if (m.hasMatch()) {
            version = m.captured(0);
            return KXResult::Success;
        }
    }
    return KXResult::Unexpected;
}

}  // namespace serialnet
