#pragma once
// Worker of the automatic daylight calibration: one per Ethernet gateway. It
// keeps its gateway joined to the gateway's network and runs the jobs its
// dialog sends: 1 disable the sensors of its fixtures and their neighbours,
// 2 calibrate its fixtures one at a time (holding the calibration mutexes of
// each fixture's lock list), 3 give every sensor it disabled its saved
// settings back. Each job makes at most five passes over what is left.
//
// The worker works on copies of its fixtures taken when it is made, on the GUI
// thread, and gives what it learns back to the map by serial number
// (MapNodeChange): it holds no record of the map, so a record may be edited or
// deleted at any moment of the run.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "kxdebug.h"
#include "kxworker.h"
#include "mapnodechange.h"

Q_MOC_INCLUDE(<QLabel>)
Q_MOC_INCLUDE(<QProgressBar>)

class Gateway;
class PMU;
class QLabel;
class QProgressBar;
class RVModel;

class DaylightBulkCalThread : public KXWorker
{
    Q_OBJECT

public:
    // Joins the radio to one segment of a bifurcated network. Production: GlobalGateway.
    using SegmentJoiner = std::function<KXResult(Gateway* radio, quint64 panid, quint64 chmask, quint16 shortPanId)>;

    static constexpr int s_maxPasses = 5;
    // Seconds the temporary levels hold while a fixture is disabled or calibrated (ten hours).
    static constexpr unsigned long s_temporaryTimeout = 36000;

    // The register values of one calibration, from the five readings and the divisor.
    struct Result
    {
        bool ok = false;
        QString error;  // the 255 rule, when not ok
        qint64 gain = 0;         // the quotient, as the off hysteresis uses it
        qint64 gainWritten = 0;  // 1 where the quotient is 0
        qint64 on = 0;
        qint64 off = 0;
    };
    static Result compute(qint64 at100, qint64 at1, qint64 at0, qint64 divisor, bool dimToOff);
    // At least six lower-case hexadecimal digits, as the ambient registers take them.
    static QString hex6(quint64 value);

    // One fixture of the run: the worker's own copy, talked through on its thread, and what
    // the run reads of the map for it, taken when the worker is made.
    struct Fixture;

    // GUI thread. The dialog gets the worker's signals on its slots of the same name where it
    // has them, and sends sigDoJob(int). The fixtures are copied here (pmuList in the order of
    // their distance from the gateway), with the active and inactive levels of their zones'
    // rules and the serial numbers of their lock lists (m_nearbyPMUs); the gateway is the one
    // the worker talks through.
    DaylightBulkCalThread(const QString& name, Gateway* gateway, QLabel* label, QProgressBar* progressBar,
                          RVModel* model, QList<PMU*> pmuList, const QList<PMU*>& disablePMUList, bool dimToOff,
                          bool enableDH, QObject* dialog);
    // Deletes the label and bar unless the dialog has deleted them already. The network was
    // left at the end of the worker's thread.
    ~DaylightBulkCalThread() override;

    // GUI thread, for a worker left to end on its own after its dialog is gone: it deletes
    // its gateway when it is destroyed.
    void adoptGateway();

    void setSegmentJoiner(SegmentJoiner joiner);

    // Any thread: the map's record of sn is gone. The worker disables and calibrates it no
    // more from its next step on; a sensor it already disabled still gets its settings back.
    void dropFixture(quint64 sn);
    bool isDropped(quint64 sn) const;

    // Serial numbers of the fixtures whose saved settings job 3 gives back, in serial order.
    QList<quint64> savedFixtures() const;
    int savedAnalogDimmingCount() const { return int(m_savedAnalogDimming.size()); }
    // Fixtures still to do in the job that ended last.
    int workLeft() const { return int(m_workList.size()); }

    QString m_name;
    Gateway* m_gateway = nullptr;
    QLabel* m_label = nullptr;
    QProgressBar* m_progressBar = nullptr;
    // Set by the dialog before the thread starts.
    bool m_skipDisable = false;
    bool m_dimToOff = false;
    bool m_enableDH = true;
    // Written by the dialog before it answers the bifurcation question with Ok.
    std::atomic<quint16> m_shortPanId {0};
    // The segments the worker's own join found, for the dialog's answer to
    // sigShowBifurcatedNetworkDialog: written here before the question's signal, which orders
    // the dialog's read after it.
    QStringList m_split;
    bool m_joined = false;
    bool m_holdsNetworkLock = false;
    bool m_lostConnection = false;
    int m_passCount = 0;
    // What job 1 read from each unit, by serial number.
    QHash<quint64, QString> m_savedAnalogDimming;
    QHash<quint64, QString> m_savedRampUpSpeed;
    QHash<quint64, QString> m_savedRampDownSpeed;
    // Fixtures this worker calibrated: job 3 gives only them the run's daylight setting.
    QSet<quint64> m_calibratedHere;

public slots:
    void slotDoJob(int job);

signals:
    void sigPrintToLogBlack(QString text, bool logFileOnly);
    void sigPrintToLogGreen(QString text, bool logFileOnly);
    void sigPrintToLogRed(QString text, bool logFileOnly);
    void resetLog();
    void sigQLabelSetText(QLabel* label, QString text);
    void sigQProgressBarSetMaximum(QProgressBar* bar, int maximum);
    void sigQProgressBarSetValue(QProgressBar* bar, int value);
    // The serial number of the fixture the job has done.
    void sigFixtureSucceeded(quint64 sn);
    void sigShowNeedCoordinationDialog(QString nwid);
    void sigShowBifurcatedNetworkDialog();
    void sigDoneWithJob();

protected:
    // The jobs, then the worker's own leave of its network: off the window's thread, as a
    // gateway may take its time-out to answer it.
    void run() override;

private:
    bool disableSensor();
    bool calibrateFixture();
    bool reenableSensor();
    // A disable or calibration ends at a stop, or once its fixture's record went.
    bool stepEnds() const;

    // Gateway connection and join; false when the job must end.
    bool connectGateway(bool jobStart);
    void leaveAndUnlock();
    void emitLabel(int total);

    void printToLogBlack(const QString& text, bool prefix);
    void printToLogGreen(const QString& text, bool prefix);
    void printToLogRed(const QString& text, bool prefix);
    QString prefixed(const QString& text, bool prefix) const;

    // Register exchanges with the current fixture's unit, each logged (level 1) with its step text.
    KXResult readText(unsigned long reg, QString& value, const QString& what);
    KXResult readNumber(unsigned long reg, unsigned long& value, const QString& what);
    KXResult writeText(unsigned long reg, const QString& value, const QString& what);
    KXResult writeNumber(unsigned long reg, unsigned long value, bool wide, const QString& what);
    // What the current fixture's unit now holds: made on the worker's copy at once, and posted
    // to the map's record of its serial number (in the map the worker was made for).
    void changeRecord(const std::function<void(PMU&)>& change);
    // Posts the copy's last-command state when an exchange changed it since it was last posted.
    void postCommandState();
    // The temporary levels of the current fixture at percent; false on a failed write.
    bool setTemporaryLevels(unsigned long percent);
    // The worker's copy of the current fixture.
    PMU& device() const;
    Fixture* fixtureOf(quint64 sn) const;

    QObject* m_dialog = nullptr;
    // The one road of the run's changes to the map; the map is told once after each fixture's
    // step, when one of them was applied.
    MapNodeChange m_changes;
    std::vector<std::unique_ptr<Fixture>> m_fixtures;
    QList<Fixture*> m_targets;
    QList<Fixture*> m_disableOnly;
    QList<Fixture*> m_workList;
    Fixture* m_fixture = nullptr;  // the fixture the job is at
    QPointer<QLabel> m_ownLabel;
    QPointer<QProgressBar> m_ownProgressBar;
    bool m_ownsGateway = false;
    SegmentJoiner m_segmentJoiner;
    mutable QMutex m_droppedLock;
    QSet<quint64> m_dropped;
};
