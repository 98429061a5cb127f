// The event-log dump that ends a support report: every event of the unit as
// raw numbers, one report line each.

#include "diagnosefixturethread.h"

#include <QDateTime>

#include "fixturelogreader.h"
#include "fixtureregisters.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "pmu.h"

namespace {

// Reads the text as hexadecimal. The index is written even on failure, cut to its low 16 bits, so
// callers may use it only after a true result.
bool parseIndex(const QString& text, quint16& index)
{
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    index = quint16(v);
    return ok && v <= 0xFFFF;
}

}  // namespace

// Collects the whole log before printing: a read error or a cancel part-way returns false with no
// event line sent, so the report never holds a partial list.
bool DiagnoseFixtureThread::dumpLog()
{
    KXDebug(100, Q_FUNC_INFO);
    PMU* pmu = unit();
    if (!pmu)
        return false;
    QList<ember_log_entry> events;
    if (!(pmu->isEmber() ? dumpEmberLog(pmu, events) : dumpOldLog(pmu, events)))
        return false;
    if (events.isEmpty()) {
        line(tr("No valid log events to export."));
        return true;
    }
    line(QStringLiteral("\n") + tr("True raw log values:"));
    for (const ember_log_entry& e : std::as_const(events))
        line(QStringLiteral("%1,%2,%3").arg(e.time).arg(e.type).arg(e.value));
    return true;
}

bool DiagnoseFixtureThread::dumpOldLog(PMU* pmu, QList<ember_log_entry>& events)
{
    unsigned long value = 0;
    if (logReadFailed(pmu->getRegister(PMU_NUMBER_OF_LOG_ENTRIES, value))) {
        report(tr("Get register returned an error."));
        return false;
    }
    // Keeps the low 32 bits, since unsigned long is 64 bits wide on some platforms.
    const quint32 count = quint32(value & 0xFFFFFFFFu);
    if (count == 0)
        return true;
    report(tr("Downloading log entries"));
    for (quint32 i = 0; i < count; ++i) {
        // A cancel ends the dump before the next event, not after the whole log.
        if (isCancelled())
            return false;
        logEntry entry;
        bool read = false;
        // Stops at the first good read, after s_logAttempts failures or on a cancel. An unread
        // entry can therefore mean a cancel, which is why the error below is reported only without
        // one.
        for (int attempt = 0; attempt < s_logAttempts && !read && !isCancelled(); ++attempt)
            read = !logReadFailed(pmu->getLogEntry(int(i), entry));
        if (!read) {
            if (!isCancelled())
                report(tr("Get log entry returned an error."));
            return false;
        }
        events.append(FixtureEvents::fromLogEntry(entry));
        emit sigLogDownloadProgressIncrement();
    }
    return true;
}

bool DiagnoseFixtureThread::dumpEmberLog(PMU* pmu, QList<ember_log_entry>& events)
{
    static const char* const fn = "bool DiagnoseFixtureThread::dumpEmberLog(PMU*, QList<ember_log_entry>&)";
    QString text;
    bool ok = !logReadFailed(pmu->getRegister(PMU_POWER_UP_TIME_IN_SECONDS, text));
    // The uptime is hexadecimal text. ok is reused for the conversion, so a failed read and
    // unparsable text end in the same branch.
    const quint64 uptime = ok ? text.toULongLong(&ok, 16) : 0;
    if (!ok) {
        report(tr("Getting uptime returned an error."));
        return false;
    }
    // Wall-clock time in seconds at which the unit's uptime was zero: now 1700000000 with uptime
    // 3600 gives 1699996400.
    const qint64 delta = clock()->currentDateTime().toSecsSinceEpoch() - qint64(uptime);
    KXDebug(100, fn) << "Clock delta:" << delta;
    KXDebug(100, fn) << "Reading Ember log extents";

    QString extents;
    // Index -1 asks for the ring's extents instead of an entry: four hex digits of tail, four of
    // head, and four more that are not used here.
    if (logReadFailed(pmu->getEmberLogEntry(-1, extents)) || extents.size() != 12) {
        report(tr("Error reading log head/tail"));
        return false;
    }
    quint16 tail = 0, head = 0;
    if (!parseIndex(extents.mid(0, 4), tail)) {
        report(tr("Error parsing tail"));
        return false;
    }
    if (!parseIndex(extents.mid(4, 4), head)) {
        report(tr("Error parsing head"));
        return false;
    }
    // Must come before the top-bit test, which 0xFFFF would also meet and so be reported as a
    // bogus index.
    if (head == 0xFFFF && tail == 0xFFFF) {
        report(tr("Log is empty."));
        return false;
    }
    if ((head & 0x8000) || (tail & 0x8000)) {
        report(tr("Bogus log index (%1, %2)").arg(head).arg(tail));
        return false;
    }
    // Head is one past the last entry read. Tail 32766 and head 2 give 2 + 32768 - 32766 = 4
    // entries: 32766, 32767, 0 and 1. Equal indexes count as a full ring of 32768.
    const quint32 count = head > tail ? quint32(head - tail) : quint32(head) + s_ringSize - tail;
    report(tr("Downloading %1 log entries").arg(count));

    QStringList texts;
    texts.reserve(qsizetype(count));
    quint16 index = tail;
    for (quint32 k = 0; k < count; ++k) {
        if (isCancelled())
            return false;
        bool read = false;
        for (int attempt = 0; attempt < s_logAttempts && !read && !isCancelled(); ++attempt) {
            emit sigLogDownloadProgressIncrement();
            read = !logReadFailed(pmu->getEmberLogEntry(index, text));
        }
        if (!read) {
            if (!isCancelled())
                report(tr("Get log entry returned an error."));
            return false;
        }
        texts << text;
        // Wraps 32767 to 0; the mask must stay s_ringSize - 1.
        index = quint16((index + 1) & 0x7FFF);
    }
    for (const QString& t : std::as_const(texts)) {
        ember_log_entry e;
        if (!FixtureLogReader::parseRingText(t, delta, e))
            return false;
        events.append(e);
    }
    return true;
}
