#pragma once
// Firmware worker of one channel: an Ethernet gateway, or (name "USB") the
// shared USB wireless adapter. It brings its radio onto the nodes' network
// under that network's lock, updates each node with the node sequence, and
// goes over the failed ones again in further passes until none is left or the
// wizard cancels. Everything it shows goes to the wizard by queued signals
// carrying the wizard's own widget pointers. What its run uses it owns or
// shares, so that one left to end on its own after the wizard closed has
// nothing freed under it.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "fixturerecordcopies.h"
#include "kxdebug.h"
#include "kxworker.h"

Q_MOC_INCLUDE(<QLabel>)
Q_MOC_INCLUDE(<QProgressBar>)
Q_MOC_INCLUDE(<QTextEdit>)

class AdapterMark;
class EmberGateway;
class FirmwareUpdateSteps;
class Gateway;
class PMU;
class QLabel;
class QProgressBar;
class QTextEdit;
class RVModel;
class Sensor;
struct firmware_image;
struct firmware_package;

class UpdateThread : public KXWorker
{
    Q_OBJECT

public:
    // The gateway's own join onto its network (Gateway::joinNetworkWired).
    using WiredJoiner = std::function<KXResult(Gateway* gateway, const std::atomic<bool>& stop, bool& locked,
                                               QString& message, bool& coordinated)>;
    // Moves the adapter onto a network: as a router only, or (coordinate) forming it. Production:
    // GlobalGateway.
    using WirelessJoiner = std::function<KXResult(quint64 panid, quint64 chmask, bool coordinate)>;
    // Joins a radio to one segment of a bifurcated network. Production: GlobalGateway.
    using SegmentJoiner = std::function<KXResult(Gateway* radio, quint64 panid, quint64 chmask, quint16 shortPanId)>;
    // The adapter the segment join goes through in adapter mode. Production: GlobalGateway.
    using AdapterFinder = std::function<Gateway*()>;

    UpdateThread(const QString& name, Gateway* gateway, unsigned target, unsigned newVersion,
                 const QString& versionText, firmware_package* package, firmware_image* image, QLabel* label,
                 QProgressBar* progressBar, QTextEdit* logView, RVModel* model, const QList<quint32>& serials,
                 QObject* parent = nullptr);
    ~UpdateThread() override;

    // Keeps the package (and so the image of it) for as long as the worker lives.
    void holdPackage(std::shared_ptr<firmware_package> package) { m_packageHold = std::move(package); }
    // GUI thread: the gateway is the worker's from now on; it is deleted with the worker.
    void adoptGateway() { m_ownsGateway = true; }

    // Seams for tests; null restores the default.
    void setWiredJoiner(WiredJoiner joiner);
    void setWirelessJoiner(WirelessJoiner joiner);
    void setSegmentJoiner(SegmentJoiner joiner);
    void setAdapterFinder(AdapterFinder finder);

    bool isAdapterWorker() const { return m_name == QLatin1String("USB"); }
    Gateway* gateway() const { return m_gateway; }
    // Serial numbers still to update: the failed ones once the worker ended.
    QList<quint32> remainingSerials() const;
    int secondsRemaining() const;
    FirmwareUpdateSteps& steps() { return *m_steps; }

    // Adapter mode: joins the adapter to nwid under its lock; false when the node must be skipped.
    bool joinNetworkWireless(const QString& nwid);

    // Shared with the wizard. The wizard cancels by cancel(), which sets this flag; it answers
    // the questions by answer() (DialogAnswer codes), m_chosenShortPanId first.
    const std::atomic<bool>& m_cancelRequested;
    std::atomic<bool> m_firstPassDone {false};
    std::atomic<quint16> m_chosenShortPanId {0};
    // The segments the worker's own join found, for the wizard's answer to
    // sigShowBifurcatedNetworkDialog: written here before the question's signal, which orders
    // the wizard's read after it.
    QStringList m_split;
    std::atomic<bool> m_gatewayUnresponsive {false};
    std::atomic<bool> m_skipWirelessJoin {false};

signals:
    // The bool: log file only.
    void sigPrintToLog(QTextEdit* log, const QString& text, bool logFileOnly);
    void sigPrintToLogGreen(QTextEdit* log, const QString& text, bool logFileOnly);
    void sigPrintToLogRed(QTextEdit* log, const QString& text, bool logFileOnly);
    void sigQLabelSetText(QLabel* label, QString text);
    void sigQProgressBarSetMaximum(QProgressBar* bar, int maximum);
    void sigQProgressBarSetValue(QProgressBar* bar, int value);
    void sigNodeSucceeded(unsigned int serial);
    // Queued to the wizard: its check of every worker's first pass reads its worker list on
    // its own thread only.
    void sigFirstPassDone();
    void sigShowNeedCoordinationDialog(QString networkId);
    void sigShowBifurcatedNetworkDialog();
    void sigNewFirmware(unsigned long serial, unsigned long long version);

protected:
    void run() override;

private:
    bool joinGatewaysNetwork();
    void runPasses();
    // Makes the node of sn current: the copy of its map fixture, or a transport for its map sensor.
    void setCurrentNode(quint32 sn);
    // Adapter mode: brings the adapter onto the node's network; false ends the worker.
    bool moveAdapterToNodesNetwork(bool& joined, bool& ended);
    void leaveHeldNetwork();
    // The run's own join of the shared adapter left, unless another run moved it since; a radio
    // of the run's own leaves as it is.
    void leaveOwnJoin();
    // The run's nodes point at this worker's gateway no longer: it is deleted after the run.
    void releaseGatewayBindings();
    void emitLabel();

    Gateway* m_gateway = nullptr;
    bool m_ownsGateway = false;
    // The shared adapter, kept alive for the run even when it is unplugged meanwhile.
    std::shared_ptr<EmberGateway> m_heldAdapter;
    std::shared_ptr<firmware_package> m_packageHold;
    QLabel* m_label = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QTextEdit* m_logView = nullptr;
    QString m_name;
    RVModel* m_model = nullptr;
    FirmwareUpdateSteps* m_steps = nullptr;
    QList<quint32> m_serials;  // as the wizard gave them
    // What the run needs of each node's map records, taken on the GUI thread when the worker
    // is made: the worker's thread reads no record of the map.
    struct Node
    {
        PMU* given = nullptr;  // the map's fixture: a key of m_copies only
        bool sensor = false;
        quint16 zoneId = 0;
        quint16 wsrc = 0;
        bool hasZone = false;
        QString networkId;  // of the node's zone
    };
    QHash<quint32, Node> m_nodes;
    Sensor* m_sensorTransport = nullptr;
    QList<PMU*> m_boundFixtures;
    // What the run learned goes to the map's records by serial number, on the GUI thread.
    MapNodeChange m_mapChange;
    // The steps talk through these; the map's fixtures change on the GUI thread.
    FixtureRecordCopies m_copies;
    QSet<QString> m_askedCoordinationNetworks;
    QString m_lastJoinedNetwork;
    bool m_adapterJoined = false;
    bool m_holdsNetworkLock = false;
    QString m_lockedNetwork;  // the network whose lock the run holds, as it took it
    // The run's own last join or leave of the shared adapter.
    std::shared_ptr<AdapterMark> m_mark;

    WiredJoiner m_wiredJoiner;
    WirelessJoiner m_wirelessJoiner;
    SegmentJoiner m_segmentJoiner;
    AdapterFinder m_adapterFinder;
};
