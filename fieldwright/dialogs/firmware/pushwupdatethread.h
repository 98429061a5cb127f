#pragma once
// Worker of the sync and verify wizard: one per radio (a lighting gateway or
// the shared USB adapter). It walks its fixtures once, brings its radio onto
// each fixture's network under that network's lock, syncs or verifies the
// fixture, and reports every line and outcome to its page by queued signals.
// Everything it reads of the map (the fixtures, their zones, rules and
// characterizations, the generator-mode fields) is copied on the GUI thread
// when it is made; it talks through its copies of the fixtures, and what a copy
// learns reaches the map's record by serial number on the GUI thread
// (MapNodeChange). It holds no pointer to the model or a record of the map.

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "fixturerecordcopies.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "pushwizardop.h"

Q_MOC_INCLUDE("pmu.h")
Q_MOC_INCLUDE(<QLabel>)
Q_MOC_INCLUDE(<QProgressBar>)

class AdapterMark;
class EmberGateway;
class FixtureCharacterization;
class Gateway;
class PMU;
class PMU_Remote;
class QLabel;
class QProgressBar;
class RVModel;
class RVRule;
class RVZone;

class PushWUpdateThread : public KXWorker
{
    Q_OBJECT

public:
    using PUSHWIZARDOP = PushWizardOp::PUSHWIZARDOP;

    // Moves the shared adapter onto a network: as a router only, or (coordinate) by forming
    // it at once. Production: GlobalGateway.
    using WirelessJoiner = std::function<KXResult(quint64 panid, quint64 chmask, bool coordinate)>;
    // Joins the radio to one segment of a bifurcated network. Production: GlobalGateway.
    using SegmentJoiner = std::function<KXResult(Gateway* radio, quint64 panid, quint64 chmask, quint16 shortPanId)>;

    // GUI thread: model and the records of pmuList are read here only.
    PushWUpdateThread(const QString& name, Gateway* gateway, QLabel* label, QProgressBar* progressBar, RVModel* model,
                      PUSHWIZARDOP op, const QList<PMU*>& pmuList, QObject* parent = nullptr);
    // Delivers the record changes still queued, once the run has ended (a worker handed off
    // at a close is deleted in the GUI thread when its run ends); deletes the gateway when it
    // is the worker's.
    ~PushWUpdateThread() override;

    // GUI thread, for a worker left to end on its own: the gateway is deleted with it.
    void adoptGateway() { m_ownsGateway = true; }
    // GUI thread, before the start: the mark of the USB worker's own joins and leaves, shared with
    // the wizard's leave after it.
    void setAdapterMark(std::shared_ptr<AdapterMark> mark);

    // Seams for tests; null restores the default.
    void setWirelessJoiner(WirelessJoiner joiner);
    void setSegmentJoiner(SegmentJoiner joiner);
    void setNow(std::function<QDateTime()> now);

    KXResult changeNetwork(PMU_Remote* pmu, const QString& nwid);
    // How a move ended: Unanswered when its request went out and no answer came (the unit may
    // be on the new network), NotSent when the unit was lost before its request went out.
    enum class Move { Done, Unanswered, NotSent, Failed };
    Move moveToNetwork(PMU_Remote* pmu, const QString& nwid);
    bool validateSNetBeforeChangingNetworks();
    // Bring the radio onto m_currentNetwork, the network the run is to join.
    bool joinNetworkWireless();
    bool joinNetworkWired();
    void printToLogBlack(const QString& text);
    void printToLogGreen(const QString& text);
    void printToLogRed(const QString& text, bool alwaysShow);
    void printToLogMagenta(const QString& text);
    void updatePMU();

    // Read by the page; m_shortPanId is written by it before its answer.
    std::atomic<int> m_secondsRemaining {0};
    std::atomic<quint16> m_shortPanId {0};
    // The segments the worker's own join found, for the page's answer to
    // sigShowBifurcatedNetworkDialog: written here before the question's signal, which orders
    // the page's read after it.
    QStringList m_split;
    // The worker is moving a fixture to another network (read by the page after a stop).
    std::atomic<bool> m_inMove {false};
    // The run's fixtures not yet done; read by the page after the thread ended.
    QList<RecordKey> m_pmuList;
    bool m_gatewayUnreachable = false;

    Gateway* m_gateway = nullptr;
    bool m_ownsGateway = false;
    // The shared adapter, kept alive for the run even when it is unplugged meanwhile.
    std::shared_ptr<EmberGateway> m_heldAdapter;
    QLabel* m_label = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QString m_name;
    PUSHWIZARDOP m_op;
    // The worker's copy of the fixture in hand.
    PMU* m_pmu = nullptr;
    quint32 m_totalSeconds = 0;
    quint32 m_successCount = 0;
    QList<PMU*> m_reportedPMUs;
    bool m_needRouteDiscovery = false;
    bool m_joined = false;
    bool m_coordinated = false;
    QString m_currentNetwork;
    bool m_networkLocked = false;

signals:
    void sigPrintToLogBlack(QString text, bool logFileOnly);
    void sigPrintToLogGreen(QString text, bool logFileOnly);
    void sigPrintToLogRed(QString text, bool logFileOnly);
    void sigPrintToLogMagenta(QString text, bool logFileOnly);
    void sigQLabelSetText(QLabel* label, QString text);
    void sigQProgressBarSetMaximum(QProgressBar* bar, int maximum);
    void sigQProgressBarSetValue(QProgressBar* bar, int value);
    void sigFixtureSucceeded(RecordKey fixture);
    void sigFixtureFailed(RecordKey fixture);
    void sigShowHappyHolidaysDialog(QDateTime clock);
    void sigShowNeedCoordinationDialog(QString nwid);
    void sigShowBifurcatedNetworkDialog();
    void sigFoundBadLightBar(unsigned long sn);

protected:
    void run() override;

private:
    // State of one fixture's step, shared by its sync and verify parts.
    struct Step
    {
        PMU_Remote* pmu = nullptr;
        // The worker's copies, taken with the fixture's.
        RVZone* zone = nullptr;
        const RVRule* rule = nullptr;
        const FixtureCharacterization* characterization = nullptr;
        QList<int> deviceCurve;
        quint32 boostedMinDim = 0x773F;
        int progress = 0;
        int progressMaximum = 0;
        bool maximumSent = false;
        QString error;
    };
    enum class Outcome { Done, Failed, Stopped };

    QString logPrefix() const;
    void emitLabel();
    // Advances the progress bar; false when the page asked to stop.
    bool advance(Step& s, int by = 1);
    bool sleepMs(int ms);
    // A change of the copy in hand, passed on to the map's record.
    void changeRecord(const std::function<void()>& change);
    // Queues what the copy in hand learned since the last call to the map's record.
    void publishRecord();
    void reportRemainingFailed();

    Outcome runStep(Step& s);
    Outcome verifyReads(Step& s);
    Outcome syncFixture(Step& s);
    void completeStep(Step& s, qint64 startedMs);
    void failStep(Step& s);

    // What one fixture's step reads of the map, copied when the worker is made.
    struct Item
    {
        Item();
        Item(Item&&) noexcept;
        ~Item();
        RecordKey key {};
        PMU_Remote* pmu = nullptr;  // the copy, of m_copies; null when the record has none
        std::unique_ptr<RVZone> zone;  // null: the map had no zone of the fixture's
        std::unique_ptr<RVRule> rule;  // null: the map had no rule of the zone's
        std::unique_ptr<FixtureCharacterization> characterization;  // null: none found
    };

    FixtureRecordCopies m_copies;
    std::vector<Item> m_items;  // in the order of the visits
    // The map's generator-mode level and time when the worker was made.
    quint32 m_generatorModeLevel = 0;
    quint32 m_generatorModeTime = 0;
    // The fixture in hand.
    const Item* m_item = nullptr;

    // The radio leaves its network: the shared adapter only its own join, unmoved since.
    void leaveRadio();

    // The adapter went away during a join: its object must not be called again.
    bool m_radioGone = false;
    std::shared_ptr<AdapterMark> m_mark;
    WirelessJoiner m_wirelessJoiner;
    SegmentJoiner m_segmentJoiner;
    std::function<QDateTime()> m_now;
};
