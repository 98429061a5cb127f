#pragma once
// Worker of the adapter configuration wizard: one per Ethernet gateway that
// serves a chosen fixture, and one named "USB" for the shared USB adapter.
// It enumerates each fixture's DALI drivers, identifies them, and has the
// fixture measure its power (or programs its estimator from the user's
// numbers), walking the fixtures through four phase lists pass by pass.
// It works on its own copies of the fixture records, made when it is made;
// what it learned goes back to the map's records by MapNodeChange, found by
// serial number. Everything it tells the dialog goes by queued signals, naming
// fixtures by serial number; the dialog answers through the answer calls
// below, from any thread.

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "kxdebug.h"
#include "kxworker.h"
#include "mapnodechange.h"

Q_MOC_INCLUDE(<QLabel>)
Q_MOC_INCLUDE(<QProgressBar>)

class AdapterMark;
class EmberGateway;
class FixtureCharacterization;
class Gateway;
class KXAFixture;
class PMU;
class QLabel;
class QProgressBar;
class RVModel;

class KXAConfigurationThread : public KXWorker
{
    Q_OBJECT

public:
    // Answers to the coordination and bifurcation questions.
    static constexpr int s_answerYes = 0x4000;
    static constexpr int s_answerNo = 0x10000;
    static constexpr int s_answerOk = 0x400;
    static constexpr int s_answerCancel = 0x400000;
    // Answers to the characterization chooser and the power numbers: the data goes with them.
    static constexpr int s_answerChosen = 1;
    static constexpr int s_answerNumbers = 2;

    // Poll pacing and the phase time-out: base + per fixture.
    static constexpr int s_enumerationPollMs = 5000;
    static constexpr int s_powerPollMs = 30000;
    static constexpr int s_timeoutBaseMs = 240000;
    static constexpr int s_timeoutPerFixtureMs = 10000;
    // Pause of a pass in which no poll was due, so that an idle worker does not spin.
    static constexpr int s_idlePassMs = 10;
    // Pause between two join attempts of a lighting gateway.
    static constexpr int s_joinRetryMs = 2000;

    // GUI thread: copies of the records of pmuList (of model's map) are taken here, and the
    // gateway's worker orders them by distance on the map; the worker keeps no pointer to the
    // model or to its records.
    KXAConfigurationThread(const QString& name, Gateway* gateway, QLabel* label, QProgressBar* progressBar,
                           RVModel* model, const QList<PMU*>& pmuList, QObject* dialog);
    // Deletes the gateway when it is the worker's.
    ~KXAConfigurationThread() override;

    // GUI thread, for a worker left to end on its own: the gateway is deleted with it.
    void adoptGateway() { m_ownsGateway = true; }

    // The dialog's answers (any thread). The data goes in before the answer that announces it.
    // Coordination: s_answerYes / s_answerNo; bifurcation: s_answerOk with the chosen short
    // PAN id, or s_answerCancel.
    void answerQuestion(int code, quint16 shortPanId = 0);
    // Set on every worker while any worker's characterization question is open.
    void setCharacterizationBusy(bool busy);
    // The characterization chosen (copied), or null when none was.
    void answerCharacterization(const FixtureCharacterization* chosen);
    // [W at 0 %, W at 1 %, W at 100 %], or empty when none were given.
    void answerPowerNumbers(const QList<float>& numbers);

    // ln x / ln 2 in single precision.
    static float myLog2(float x);
    // Estimator registers from the numbers in watts and the minimum dim level.
    struct Estimator
    {
        quint32 p100Tenths = 0;  // 0x2E
        quint32 mantissa = 0;    // 0x2F
        quint32 exponent = 0;    // 0x32 (with bit 0x80)
        quint32 p0Tenths = 0;    // 0x35
    };
    static Estimator estimatorFor(float w0, float w1, float w100, quint32 minDimLevel);

    // Driver identification, for the current fixture.
    quint8 getPowerMeterMethod(QString& gtin);
    int findIfDiiACompliant(KXAFixture* pmu);
    // The worker's copy of the fixture of that serial number, or null (tests).
    KXAFixture* copyOf(quint64 serial) const;

    // Any thread: the USB adapter the worker holds now, kept alive for the caller; null for a
    // gateway's worker and before the USB worker holds one.
    std::shared_ptr<EmberGateway> heldAdapter() const;
    // GUI thread, answering sigShowBifurcatedNetworkDialog: the segments the worker's own join
    // found. Written on the worker's thread before the question's signal, which orders this read
    // after it.
    QStringList splitSegments() const { return m_split; }

    // Read by the dialog and tests after the run: the serial numbers of the fixtures left.
    QList<quint64> remaining() const;
    int progress() const { return m_progress.load(); }
    QString name() const { return m_name; }

public slots:
    void slotDoWork();

signals:
    void sigDoneWithWork();
    void sigPrintToLogBlack(QString text, bool logFileOnly);
    void sigPrintToLogGreen(QString text, bool logFileOnly);
    void sigPrintToLogRed(QString text, bool logFileOnly);
    void sigQLabelSetText(QLabel* label, QString text);
    void sigQProgressBarSetMaximum(QProgressBar* bar, int maximum);
    void sigQProgressBarSetValue(QProgressBar* bar, int value);
    // The fixtures by the serial numbers of their map records.
    void sigFixtureSucceeded(quint64 serial);
    void sigFixtureFailed(quint64 serial);
    void sigFixtureWrongChildCount(quint64 serial);
    void sigShowNeedCoordinationDialog(QString nwid);
    void sigShowBifurcatedNetworkDialog();
    void sigShowFixtureCharacterizationSelectDialog(const QString& text, const quint32 productCode);
    void sigShowEnterPowerNumbersDialog();

private:
    bool isUsb() const;
    // Log lines: prefixed with the fixture and the radio, shown in the dialog's log.
    QString prefixed(const QString& text) const;
    void printToLogBlack(const QString& text);
    void printToLogGreen(const QString& text);
    void printToLogRed(const QString& text);
    void emitLabel();
    void addProgress(int by, bool send = true);

    // Phase steps on the current fixture (m_pmu).
    void beginEnumeration();
    void awaitEnumeration();
    void beginPowerAnalysis();
    void awaitPowerAnalysis();
    void beginEstimator();
    KXResult updateQPMType();
    KXResult getDaliChildrenInfo();
    KXResult getPowerNumbers();
    void restoreRamps();
    // Logs (and shows) which ramps a fixture is left with when they could not be written back.
    void reportRampsLeft(KXAFixture* pmu);
    // Queues to the map's record what the run wrote into the copy since the last time.
    void publish(KXAFixture* pmu);

    // Whether the fixture's DALI bus must be enumerated; sets the method when not.
    bool needsEnumeration(KXAFixture* pmu);
    void failFixture(KXAFixture* pmu, bool keepPowerNumbers = false);
    void succeedFixture(KXAFixture* pmu);
    void startWaitTimersForFixture(KXAFixture* pmu);
    // Elapsed ms of a fixture's wait or time-out timer; -1 when it has none.
    qint64 waitElapsed(KXAFixture* pmu) const;
    qint64 timeoutElapsed(KXAFixture* pmu) const;
    void restartWaitTimer(KXAFixture* pmu);
    bool timedOut(KXAFixture* pmu) const;
    // A fixed pause of the device conversation; false when cancel ended it.
    bool pauseMs(int ms);

    // Joining (the Ethernet gateway once; the USB adapter to each fixture's network).
    enum class WiredJoin { Joined, EndRun, BogusNetwork };
    WiredJoin joinGatewayWired();
    // False when the join itself failed the current fixture.
    bool joinIfNecessary();
    bool joinNetworkWireless(const QString& nwid);
    Gateway* adapter() const;
    // The run's own join of the shared adapter left, unless another run moved it since; the
    // run's own gateway leaves as it is.
    void leaveOwnJoin();
    void releaseLock();
    // The end of a run: ramps written back, the network left and its lock released.
    void endRun();

    QString m_name;
    Gateway* m_gateway = nullptr;
    bool m_ownsGateway = false;
    QLabel* m_label = nullptr;
    QProgressBar* m_progressBar = nullptr;
    // The road of the run's changes to the map it began on; told once, at the run's end,
    // when something was changed.
    MapNodeChange m_map;
    // The run's copies, in the order of the run; the worker alone reads and writes them.
    std::vector<std::unique_ptr<KXAFixture>> m_copies;

    // Guards the lists for remaining(); the worker alone changes them.
    mutable std::mutex m_listLock;
    QList<KXAFixture*> m_remaining;
    int m_fixtureCount = 0;
    std::atomic<int> m_progress {0};
    QList<KXAFixture*> m_enumerationQueue;
    QList<KXAFixture*> m_enumerating;
    QList<KXAFixture*> m_powerQueue;
    QList<KXAFixture*> m_analysing;
    QList<KXAFixture*> m_estimatorList;
    KXAFixture* m_pmu = nullptr;
    bool m_didDeviceWork = false;

    bool m_joined = false;
    bool m_networkLocked = false;
    QString m_lockedNetworkId;
    QSet<QString> m_declinedNetworks;
    // The USB adapter as of the last join, kept alive while the worker uses it. The worker
    // alone changes it, under m_adapterLock.
    std::shared_ptr<EmberGateway> m_heldAdapter;
    mutable std::mutex m_adapterLock;
    // The run's own last join or leave of the shared adapter.
    std::shared_ptr<AdapterMark> m_mark;

    QMap<KXAFixture*, quint32> m_savedRampUp;
    QMap<KXAFixture*, quint32> m_savedRampDown;
    // Fixtures whose ramps are off on the device now.
    QSet<KXAFixture*> m_rampsOff;
    // Serial numbers of the fixtures whose ramps could not be written back.
    QStringList m_rampsLeft;
    // The power numbers each fixture was given, [W0, W1, W100].
    QHash<KXAFixture*, QList<float>> m_fixturePowerNumbers;
    QHash<QString, qint64> m_waitTimers;
    QHash<QString, qint64> m_timeoutTimers;

    // Written by the dialog.
    std::atomic<quint16> m_shortPanId {0};
    QStringList m_split;
    std::atomic<bool> m_characterizationBusy {false};
    std::mutex m_answerLock;  // guards the two below
    std::unique_ptr<FixtureCharacterization> m_chosenCharacterization;
    QList<float> m_powerNumbers;
};
