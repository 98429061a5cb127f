#pragma once
// The troubleshooting report of one fixture unit: identity, safe mode,
// firmware and radio settings, the register dumps of the unit, its power
// board, light bars and batteries, and in the support variant each register's
// description and the unit's event log, sent line by line to the dialog.
// The worker works on its own records only; what a wireless run learns about
// the fixture goes to the map's record by the map's road (MapNodeChange), also
// after the dialog has gone.

#include <QList>
#include <QString>

#include <atomic>

#include "fixtureevents.h"
#include "kxworker.h"
#include "mapnodechange.h"

class KXResult;
class PMU;
class PMU_Remote;
class PMU_USB;
class RVModel;

class DiagnoseFixtureThread : public KXWorker
{
    Q_OBJECT

public:
    // Consecutive register time-outs that end the run.
    static constexpr int s_maxTimeouts = 3;
    // Attempts of one event request in the event-log dump.
    static constexpr int s_logAttempts = 5;
    static constexpr int s_ringSize = 32768;

    // Made on the GUI thread. remote, usb: either may be null; the run addresses usb when there
    // is one; both are the caller's copies, kept until the run has ended. model: the map whose
    // record of remote's serial number takes what the run learns (none: nothing goes to a map).
    // dialog: its slots of the signals' names (those it has) are connected, queued.
    DiagnoseFixtureThread(PMU_Remote* remote, PMU_USB* usb, RVModel* model, QObject* dialog, bool support);
    ~DiagnoseFixtureThread() override;

    PMU* unit() const;
    // GUI thread, before the start: the run first reads the unit's firmware version, reports
    // it by sigConnected, and goes on only when it answered.
    void connectFirst() { m_connectFirst = true; }
    bool isSupport() const { return m_support; }
    // The run went to its end with the unit answering (support: its event log too); false
    // for a run the cable, the unit's silence or the cancel cut short.
    bool reachedEnd() const { return m_reachedEnd.load(); }

    void report(const QString& text);
    // False: the run stops.
    bool dumpRegister(PMU* pmu, unsigned long reg, bool quiet);
    bool dumpPowerRegister(PMU* pmu, unsigned char reg, bool quiet);
    bool dumpLightbarRegister(PMU* pmu, int bar, unsigned char reg, bool quiet);
    bool dumpBatteryRegister(PMU* pmu, int battery, unsigned char reg, bool quiet);
    // The unit's event log as raw report lines; true when they were printed.
    bool dumpLog();

    static bool peelHexFromString(QString& text, int byteCount, unsigned int& value);
    // major.minor.build as the run compares firmware numbers.
    static constexpr quint32 fwNumber(quint32 major, quint32 minor, quint32 build)
    {
        return major << 16 | minor << 8 | build;
    }

signals:
    void sigLogMessage(const QString text, bool error);
    void sigReport(const QString text);
    void sigLogDownloadProgressIncrement();
    // The result (KXResult::Code) of the connecting read (not sent when the cancel ended it).
    void sigConnected(int result);

protected:
    void run() override;

private:
    void diagnose();
    bool readIdentity(PMU* pmu);
    bool radioSection(PMU* pmu);
    bool emberRadio(PMU* pmu);
    bool cableRadio(PMU_USB* usb);
    void networkLine(const QString& panidText, bool panidRead, const QString& chmaskText, bool chmaskRead);
    bool mainDump(PMU* pmu);
    bool phaseA(PMU* pmu);
    bool phaseB(PMU* pmu);
    bool phaseC(PMU* pmu);
    void phaseD(PMU* pmu);
    bool powerBoard(PMU* pmu);
    void lightBars(PMU* pmu);
    bool batteries(PMU* pmu);
    bool dumpRange(PMU* pmu, unsigned long first, unsigned long last);
    bool dumpOldLog(PMU* pmu, QList<ember_log_entry>& events);
    bool dumpEmberLog(PMU* pmu, QList<ember_log_entry>& events);
    // The read's result ends the run: the cable is gone or the cancel flag is set.
    bool stopsAfter(const KXResult& result);
    // A failed read of the event log: the link, not the unit's answer, when it timed out or lost the unit.
    bool logReadFailed(const KXResult& result);
    void line(const QString& text) { emit sigLogMessage(text, false); }
    void errorLine(const QString& text) { emit sigLogMessage(text, true); }
    bool isPlatform(const char* type) const;
    // What the run learned, for the map's record of the fixture: a value it saves (told to the
    // map at the run's end) or one it does not.
    void toMap(MapNodeChange::FixtureChange change) const;
    void toMapUnsaved(MapNodeChange::FixtureChange change) const;

    PMU_Remote* m_remote;
    PMU_USB* m_usb;
    MapNodeChange m_map;
    MapNodeChange m_mapUnsaved;  // never announced
    quint64 m_serial = 0;        // the map record's, as the copy was taken
    bool m_support;
    bool m_connectFirst = false;
    int m_timeouts = 0;
    bool m_linkLost = false;
    std::atomic<bool> m_reachedEnd {false};

    // Facts of the run, learned at its start.
    QString m_platformType;
    quint32 m_fw = 0;
    bool m_ember = false;
    bool m_firmwareCodeKnown = false;
    quint64 m_firmwareCode = 0;
};
