#pragma once
// Reads a fixture unit's event log over its command transport, in either
// form: the old numbered list ("L%04X") or the Ember ring ("K", "K%04X01")
// with power-up time stamps turned into calendar times by the clock delta.

#include <QList>
#include <QString>

#include <functional>

#include "fixtureevents.h"

class KXClock;
class KXResult;
class PMU;

class FixtureLogReader
{
public:
    enum Outcome { Done, Cancelled, Failed };
    // A failed request is sent again up to this many attempts in all.
    static constexpr int s_attempts = 5;
    static constexpr int s_ringSize = 32768;

    // limit: the number of newest events to read, 0 for all.
    FixtureLogReader(PMU* pmu, quint16 limit);

    // Asked before each event request; true ends the read quietly.
    void setCancelled(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // Called before each event request with k of n (events requested so far, events to read).
    void setProgress(std::function<void(qint64 k, qint64 n)> progress) { m_progress = std::move(progress); }
    void setStatus(std::function<void(const QString&)> status) { m_status = std::move(status); }
    // Where the computer's time comes from (KXClock::current() unless set).
    void setClock(KXClock* clock) { m_clock = clock; }

    // Old form; count: the events the unit holds (PMU_NUMBER_OF_LOG_ENTRIES).
    Outcome readOldForm(quint32 count);
    Outcome readEmberForm();

    // The first event read in the old form (count - limit, or 0).
    static quint32 oldFormStart(quint32 count, quint16 limit);
    // The ring index reading starts at and the number of events to read; false
    // for an empty ring (no error) or, with error set, bogus indexes.
    static bool ringSpan(quint16 tail, quint16 head, quint16 powerUp, quint16 limit, quint16& start,
                         quint32& count, QString& error);

    // One Ember-form event text (size byte, type byte, time bytes, value bytes), the time
    // moved by delta; false, with its line in the log, when the text does not parse.
    static bool parseRingText(const QString& text, qint64 delta, ember_log_entry& entry);

    const QList<ember_log_entry>& entries() const { return m_entries; }
    QList<ember_log_entry> takeEntries() { return std::exchange(m_entries, {}); }
    QString error() const { return m_error; }
    qint64 clockDelta() const { return m_delta; }

private:
    Outcome fail(const QString& text);
    // Progress, then the cancel check; true when cancelled.
    bool beforeRequest(qint64 k, qint64 n);
    // One event request, sent again after a failure up to s_attempts in all.
    static bool withAttempts(const std::function<KXResult()>& request);
    bool cancelled() const { return m_cancelled && m_cancelled(); }
    // Parses the stored ring texts in order; the first that fails ends the list.
    void parseRingTexts(const QStringList& texts);

    PMU* m_pmu;
    quint16 m_limit;
    KXClock* m_clock = nullptr;
    std::function<bool()> m_cancelled;
    std::function<void(qint64, qint64)> m_progress;
    std::function<void(const QString&)> m_status;
    QList<ember_log_entry> m_entries;
    QString m_error;
    qint64 m_delta = 0;
};
