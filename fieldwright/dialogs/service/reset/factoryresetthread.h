#pragma once
// Resets fixtures, sensors and keypads to factory values on its own thread:
// moves the shared USB wireless adapter onto each item's network (under the
// network's lock, asking its dialog about coordination and bifurcated
// networks), or talks to one fixture on a USB cable, sends the chosen options'
// commands and reports each step as a coloured log line. It works on copies of
// the map's records, taken when it is made; what the map must take goes by the
// map's one road (MapNodeChange), told to the map once per item that changed.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "kxworker.h"
#include "mapnodechange.h"

class AdapterMark;
class EmberGateway;
class Gateway;
class KXResult;
class LevKeypad;
class LevKeypad_Remote;
class PMU;
class PMU_Remote;
class PMU_USB;
class RVModel;
class Sensor;
class Sensor_Remote;

class FactoryResetThread : public KXWorker
{
    Q_OBJECT

public:
    // Reset option bits.
    enum Option {
        ResetUsage = 1,
        ResetLog = 2,
        ResetActiveInactiveDelay = 4,
        ResetClock = 8,
        ResetNetwork = 16,
        ResetName = 32,  // never set
        ResetRampSpeed = 64,
        ResetDaylight = 128,
    };
    // What a fixture's map record takes after its reset.
    enum FixtureChange {
        RampUpZero = 1,
        RampDownZero = 2,
        DaylightOff = 4,
        ActiveLevelDefault = 8,
        InactiveLevelDefault = 16,
        SensorDelayDefault = 32,
        FactoryNetwork = 64,
        NetworkToVerify = 128,  // the network step's end is not known: the record is to be verified
    };

    // Made on the GUI thread, where the records given are read and copied; the worker keeps
    // none of them. gateway: the shared adapter, none for a fixture on a USB cable. pmus: the
    // map's remote fixtures, or one fixture on a cable (no map record: the worker uses it while
    // it runs, its owner keeps it until then). model: the map whose records take what the units
    // took, by serial number, on the GUI thread (none: nothing is delivered). Connects the
    // signals to the parent's slots of the same names (printToLog, printToLogGreen,
    // printToLogRed, fixtureSucceeded, sensorSucceeded, keypadSucceeded,
    // slotFactoryResetThreadFinished, slotShowNeedCoordinationDialog,
    // slotShowBifurcatedNetworkDialog); they arrive queued.
    FactoryResetThread(int options, Gateway* gateway, RVModel* model, const QList<PMU*>& pmus,
                       const QList<Sensor*>& sensors, const QList<LevKeypad*>& keypads, QObject* parent = nullptr);
    ~FactoryResetThread() override;

    // Items that failed in the last run; read once it has ended.
    int failures() const { return m_failures.load(); }
    // The dialog's choice of segment, written before the answer Ok.
    void setPanId(quint16 panId) { m_panId = panId; }
    // GUI thread, answering sigShowBifurcatedNetworkDialog: the segments the worker's own join
    // found. Written on the worker's thread before the question's signal, which orders this read
    // after it.
    QStringList splitSegments() const { return m_split; }

    // The line prefix: the item in hand's serial number, "/" and the adapter's network.
    QString getPrefixStr() const;
    // Where the run left the shared adapter (nowhere until its first join, then its own last
    // join or leave): a leave after the run acts only on an adapter nothing moved since.
    std::shared_ptr<AdapterMark> adapterMark() const { return m_mark; }

    // The factory default network's identifier that reset items take.
    static QString factoryNwid();
    // Gives a fixture record the values of the FixtureChange bits.
    static void applyFixtureChanges(PMU* pmu, int changes);

signals:
    void sigPrintToLog(const QString& text);
    void sigPrintToLogGreen(const QString& text);
    void sigPrintToLogRed(const QString& text);
    // The item of that serial number (a cable fixture: as the unit gave it) succeeded with
    // every option.
    void sigfixtureSucceeded(quint64 sn);
    void sigsensorSucceeded(quint64 sn);
    void sigkeypadSucceeded(quint64 sn);
    void sigShowNeedCoordinationDialog(const QString& nwid);
    void sigShowBifurcatedNetworkDialog();

protected:
    void run() override;

private:
    struct FixtureItem
    {
        std::unique_ptr<PMU_Remote> copy;  // a remote fixture: what the worker talks through
        PMU* cable = nullptr;              // else the cable's record, its owner's
        PMU* unit() const;
    };

    bool joinNetworkWireless();
    // Moves the adapter onto nwid unless it is there; false when the join failed.
    bool joinFor(const QString& nwid);
    void leaveHeldNetwork();
    // changes: the FixtureChange bits the unit took.
    bool factoryresetPMU(int& changes);
    bool factoryresetSensor(bool& mapChanged);
    bool factoryresetKeypad(bool& mapChanged);
    // How the network step ended: done, failed, or cut by a stop (the unit may have it).
    enum class NetworkOutcome { Done, Failed, Unknown };
    NetworkOutcome resetFixtureNetwork(PMU* pmu);
    // A sensor's or keypad's move to the factory default network, held to its end as the
    // fixture's is: changeNetwork sends the move and waits for its answer.
    NetworkOutcome resetUnitNetwork(const std::function<KXResult()>& changeNetwork);
    // An older unit's radio module: leave, PAN id, channel mask, automatic networking, restart.
    KXResult resetRadioModuleNetwork(PMU_USB* usb, quint64 panid, quint64 chmask);
    // A sensor's or keypad's network step's lines; false when the unit refused the move (true
    // when it is to be verified: the record follows it).
    bool unitNetworkReset(NetworkOutcome outcome, const QString& sn, const QString& kind);
    void printToLog(const QString& text);
    void printToLogGreen(const QString& text);
    void printToLogRed(const QString& text);

    std::vector<FixtureItem> m_pmus;
    std::vector<std::unique_ptr<Sensor_Remote>> m_sensors;
    std::vector<std::unique_ptr<LevKeypad_Remote>> m_keypads;
    // Serial numbers of the map's sensors and keypads, read on the GUI thread.
    QSet<quint64> m_mapSensors;
    QSet<quint64> m_mapKeypads;
    std::atomic<int> m_failures {0};
    std::atomic<quint16> m_panId {0};
    QStringList m_split;
    int m_options = 0;
    Gateway* m_gateway;  // non-null: the run goes through the shared adapter
    MapNodeChange m_map;
    std::shared_ptr<EmberGateway> m_held;  // the adapter taken at the last join
    std::shared_ptr<AdapterMark> m_mark;
    QHash<QString, int> m_askedNetworks;
    // The item in hand: one of the three, or none.
    PMU* m_pmu = nullptr;
    Sensor_Remote* m_sensor = nullptr;
    LevKeypad_Remote* m_keypad = nullptr;
    bool m_holdsNetworkLock = false;
    QString m_lockedNwid;
    QString m_adapterNwid;
    bool m_joined = false;
    QString m_lastNwid;
};
