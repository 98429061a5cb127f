#include "fixturelogreader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include "fixtureregisters.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "pmu.h"

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("DownloadLogThread", text);
}

QString hex(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

bool parseIndex(const QString& text, quint16& index)
{
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    index = quint16(v);
    return ok && v <= 0xFFFF;
}

}  // namespace

FixtureLogReader::FixtureLogReader(PMU* pmu, quint16 limit) : m_pmu(pmu), m_limit(limit) {}

bool FixtureLogReader::beforeRequest(qint64 k, qint64 n)
{
    if (m_progress)
        m_progress(k, n);
    return cancelled();
}

bool FixtureLogReader::withAttempts(const std::function<KXResult()>& request)
{
    for (int attempt = 0; attempt < s_attempts; ++attempt)
        if (request().isSuccess())
            return true;
    return false;
}

FixtureLogReader::Outcome FixtureLogReader::fail(const QString& text)
{
    m_error = text;
    return Failed;
}

quint32 FixtureLogReader::oldFormStart(quint32 count, quint16 limit)
{
    return (limit != 0 && count > limit) ? count - limit : 0;
}

FixtureLogReader::Outcome FixtureLogReader::readOldForm(quint32 count)
{
    for (quint32 i = oldFormStart(count, m_limit); i < count; ++i) {
        if (beforeRequest(i, count))
            return Cancelled;
        logEntry entry;
        if (!withAttempts([&] { return m_pmu->getLogEntry(int(i), entry); }))
            return fail(tr("Get log entry returned an error."));
        m_entries.append(FixtureEvents::fromLogEntry(entry));
    }
    return Done;
}

bool FixtureLogReader::ringSpan(quint16 tail, quint16 head, quint16 powerUp, quint16 limit, quint16& start,
                                quint32& count, QString& error)
{
    static const char* const fn = "bool FixtureLogReader::ringSpan()";
    start = powerUp;
    if (start == 0xFFFF) {
        KXDebug(100, fn) << QStringLiteral("No power-up mark (%1), reading from the tail (%2)")
                                .arg(hex(powerUp, 4), hex(tail, 4));
        start = tail;
    }
    if (head == 0xFFFF && start == 0xFFFF) {
        KXDebug(100, fn) << "The log is empty";
        count = 0;
        return false;
    }
    if ((head & 0x8000) || (start & 0x8000)) {
        error = tr("Bogus log index (%1, %2)").arg(hex(start, 4), hex(head, 4));
        count = 0;
        return false;
    }
    KXDebug(100, fn) << QStringLiteral("Log runs from %1 to %2").arg(hex(start, 4), hex(head, 4));
    const quint32 held = head > start ? quint32(head - start) : quint32(head) + s_ringSize - start;
    if (limit != 0 && held > limit) {
        start = quint16((quint32(head) + s_ringSize - limit) % s_ringSize);
        count = limit;
    } else {
        count = held;
    }
    return true;
}

FixtureLogReader::Outcome FixtureLogReader::readEmberForm()
{
    static const char* const fn = "FixtureLogReader::Outcome FixtureLogReader::readEmberForm()";
    QString uptimeText;
    if (!m_pmu->getRegister(PMU_POWER_UP_TIME_IN_SECONDS, uptimeText).isSuccess())
        return fail(tr("Getting uptime returned an error."));
    bool ok = false;
    const quint64 uptime = uptimeText.toULongLong(&ok, 16);
    if (!ok)
        return fail(tr("Getting uptime returned an error."));
    KXClock* clock = m_clock ? m_clock : KXClock::current();
    m_delta = clock->currentDateTime().toSecsSinceEpoch() - qint64(uptime);
    KXDebug(100, fn) << "Clock delta:" << m_delta;

    KXDebug(100, fn) << "Reading Ember log extents";
    QString extents;
    if (!m_pmu->getEmberLogEntry(-1, extents).isSuccess() || extents.size() != 12)
        return fail(tr("Error reading log head/tail"));
    quint16 tail = 0, head = 0, powerUp = 0;
    if (!parseIndex(extents.mid(0, 4), tail))
        return fail(tr("Error parsing tail"));
    if (!parseIndex(extents.mid(4, 4), head))
        return fail(tr("Error parsing head"));
    if (!parseIndex(extents.mid(8, 4), powerUp))
        return fail(tr("Error parsing powerUp"));

    quint16 index = 0;
    quint32 count = 0;
    QString bogus;
    if (!ringSpan(tail, head, powerUp, m_limit, index, count, bogus))
        return bogus.isEmpty() ? Done : fail(bogus);
    if (m_status)
        m_status(tr("Downloading %1 log entries...").arg(count));

    QStringList texts;
    texts.reserve(qsizetype(count));
    for (quint32 k = 0; k < count; ++k) {
        if (beforeRequest(k, count))
            return Cancelled;
        QString text;
        if (!withAttempts([&] { return m_pmu->getEmberLogEntry(index, text); }))
            return fail(tr("Get log entry returned an error."));
        texts << text;
        index = quint16((index + 1) & 0x7FFF);
    }
    parseRingTexts(texts);
    return Done;
}

void FixtureLogReader::parseRingTexts(const QStringList& texts)
{
    for (const QString& text : texts) {
        ember_log_entry e;
        if (!parseRingText(text, m_delta, e))
            return;
        m_entries.append(e);
    }
}

bool FixtureLogReader::parseRingText(const QString& whole, qint64 delta, ember_log_entry& entry)
{
    static const char* const fn = "bool FixtureLogReader::parseRingText(const QString&, qint64, ember_log_entry&)";
    QString text = whole;
    unsigned int size = 0, type = 0, time = 0, value = 0;
    if (!FixtureEvents::peelHexFromString(text, 1, size)) {
        KXDebug(100, fn) << QStringLiteral("Could not parse event size from \"%1\"").arg(text);
        return false;
    }
    if (!FixtureEvents::peelHexFromString(text, 1, type)) {
        KXDebug(100, fn) << QStringLiteral("Could not parse event type from \"%1\"").arg(text);
        return false;
    }
    const int timeBytes = int((size >> 4) & 0x7);
    const int valueBytes = int(size & 0x7);
    if (timeBytes > 4) {
        KXDebug(100, fn) << QStringLiteral("Event size for time too large (%1)").arg(timeBytes);
        return false;
    }
    if (timeBytes > 0) {
        if (!FixtureEvents::peelHexFromString(text, timeBytes, time)) {
            KXDebug(100, fn) << QStringLiteral("Could not parse event time from \"%1\" (size = %2)").arg(text).arg(timeBytes);
            return false;
        }
        time = quint32(quint64(time) + quint64(delta));  // wraps modulo 2^32
    }
    if (valueBytes > 4) {
        KXDebug(100, fn) << QStringLiteral("Event size for value too large (%1)").arg(valueBytes);
        return false;
    }
    if (valueBytes > 0 && !FixtureEvents::peelHexFromString(text, valueBytes, value)) {
        KXDebug(100, fn) << QStringLiteral("Could not parse event value from \"%1\" (size = %2)").arg(text).arg(valueBytes);
        return false;
    }
    entry.time = time;
    entry.type = quint8(type);
    entry.value = value;
    KXDebug(900, fn) << QStringLiteral("Processed event: %1 %2 %3  %4")
                            .arg(hex(entry.type, 2), hex(entry.time, 8), hex(entry.value, 8),
                                 QDateTime::fromSecsSinceEpoch(entry.time).toString());
    return true;
}
