#pragma once
// The log download's worker: reads the fixture's minimum dimming value,
// its configuration registers 0x0001 to 0x0015 and its event log, and
// reports status, progress and errors to the dialog by queued signals.

#include <QList>
#include <QString>

#include <array>

#include "fixtureevents.h"
#include "kxworker.h"

class PMU;

class DownloadLogThread : public KXWorker
{
    Q_OBJECT

public:
    static constexpr unsigned long s_firstRegister = 0x0001;
    static constexpr unsigned long s_lastRegister = 0x0015;
    using Registers = std::array<quint64, s_lastRegister>;

    // pmu: the dialog's own record of the fixture (never the map's), kept until the run has
    // ended. parent: the dialog, whose slots the signals are connected to.
    DownloadLogThread(PMU* pmu, QObject* parent);
    ~DownloadLogThread() override;

    void setLimit(quint16 limit) { m_limit = limit; }
    quint16 limit() const { return m_limit; }
    PMU* pmu() const { return m_pmu; }

    // After the thread has ended: register r (0x0001 to 0x0015) and the events.
    quint64 registerValue(unsigned long r) const { return m_registers.at(r - s_firstRegister); }
    const Registers& registers() const { return m_registers; }
    const QList<ember_log_entry>& logEntries() const { return m_logEntries; }

    static bool peelHexFromString(QString& text, int byteCount, unsigned int& value);

signals:
    void sigStatus(const QString text);
    void sigError(const QString text);
    void sigLogDownloadProgressSetValue(int value);

protected:
    void run() override;

private:
    bool readMinimumDimming();
    bool readRegisters();
    void readLog();

    PMU* m_pmu;
    quint16 m_limit = 0;
    Registers m_registers {};
    QList<ember_log_entry> m_logEntries;
};
