#pragma once
// The automatic ("bulk") daylight calibration: choose fixtures by table, zone
// or network, review, then calibrate them over every Ethernet gateway at once
// (one worker per gateway, the sensors of their neighbours disabled meanwhile)
// and put every sensor back. Pages: choose, review, update, cleanup.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>

#include "heldrecord.h"

Q_MOC_INCLUDE("gateway.h")
Q_MOC_INCLUDE("pmu.h")
Q_MOC_INCLUDE(<QLabel>)
Q_MOC_INCLUDE(<QProgressBar>)

class AppNapSuspender;
class DaylightBulkCalThread;
class DiscoveryAgent;
class Gateway;
class GatewayDiscovery;
class MapGraphicsScene;
class PMU;
class QLabel;
class QProgressBar;
class QTableWidgetItem;
class RVModel;
struct Ui_DaylightBulkCalDialog;

class DaylightBulkCalDialog : public QDialog
{
    Q_OBJECT

public:
    // Seconds between discovery broadcasts while gateways are missing.
    static constexpr int s_discoveryRoundMs = 2000;

    DaylightBulkCalDialog(RVModel* model, const QList<QUuid>& selectedUuids, MapGraphicsScene* scene,
                          double bulkDHCalDisableRadius, QWidget* parent = nullptr);
    // Stops and deletes the workers, then ends the activity. A worker that does not end
    // within the workers' bound is left to end on its own with its gateway.
    ~DaylightBulkCalDialog() override;

    // Escape and a close: while the workers run, the run is canceled and the dialog closes
    // once the sensors are re-enabled, or when that takes longer than the workers' bound.
    void reject() override;

    std::unique_ptr<Ui_DaylightBulkCalDialog> ui;

    RVModel* m_model = nullptr;
    QList<QUuid> m_selectedUuids;
    MapGraphicsScene* m_scene = nullptr;
    double m_bulkDHCalDisableRadius = 2.0;
    QTableWidgetItem* m_firstDefaultItem = nullptr;
    // The records of the run, held by uuid across its events and looked up at each use; one
    // deleted meanwhile leaves them at once, with a word to the user.
    HeldRecords<PMU> m_targets;
    HeldRecords<PMU> m_neighbours;
    QList<DaylightBulkCalThread*> m_workers;

    // Update page.
    HeldRecords<PMU> m_calibrated;
    QList<quint64> m_neededGatewaySNs;
    QList<Gateway*> m_foundGatewayList;
    bool m_allGatewaysStatic = false;
    int m_job = 4;
    int m_busyWorkers = 0;
    int m_doneCount = 0;
    int m_totalCount = 0;
    QString m_phaseText;
    bool m_canceled = false;

    DiscoveryAgent* discoveryAgent() const { return m_discoveryAgent.get(); }
    // Those of the run still on the map.
    QList<PMU*> targets() const { return m_targets.present(); }
    QList<PMU*> neighbours() const { return m_neighbours.present(); }
    QList<PMU*> calibrated() const { return m_calibrated.present(); }

signals:
    void sigMapChanged();
    void sigDoJob(int job);

public slots:
    void choose_page_setup();
    void choose_page_start();
    void choose_page_update() {}
    void choose_page_finish();
    void choose_page_rebuildTargetList();
    void choose_page_prepareDefaults();
    void review_page_setup();
    void review_page_start();
    void review_page_update() {}
    void review_page_finish();
    void update_page_setup();
    void update_page_start();
    void update_page_update() {}
    void update_discover_gateways();
    void update_page_slotGatewayDiscovered(Gateway* gateway);
    void update_page_begin_updating_fixtures();
    void update_page_doJobInThreads();
    void update_page_threadDoneWithJob();
    void update_page_finish();
    void cleanup_page_setup();
    void cleanup_page_start();
    void cleanup_page_update() {}
    void cleanup_page_finish();

    // The candidates near any of the targets, targets never among them.
    QList<PMU*> pmusNearby(QList<PMU*> targets, QList<PMU*> candidates);

    void on_choose_light_radioButton_toggled(bool on);
    void on_choose_zone_radioButton_toggled(bool on);
    void on_choose_network_radioButton_toggled(bool on);
    void on_choose_light_tableWidget_itemSelectionChanged();
    void on_choose_zone_comboBox_activated(int index);
    void on_choose_network_comboBox_activated(int index);
    void on_update_cancel_pushButton_clicked();
    void on_update_retry_pushButton_clicked();
    void on_update_next_pushButton_clicked();

    // Relays of the workers.
    void printToLog(const QString& text, bool logFileOnly);
    void printToLogBlack(QString text, bool logFileOnly);
    void printToLogGreen(QString text, bool logFileOnly);
    void printToLogRed(QString text, bool logFileOnly);
    void resetLog();
    void qLabelSetText(QLabel* label, QString text);
    void qProgressBarSetMaximum(QProgressBar* bar, int maximum);
    void qProgressBarSetValue(QProgressBar* bar, int value);
    // The worker names its fixture by serial number.
    void fixtureSucceeded(quint64 sn);
    void slotShowBifurcatedNetworkDialog();
    void slotShowNeedCoordinationDialog(QString nwid);

private:
    // The map's road is about to free a record: it leaves every hold, its worker does no more
    // with it (what it changed still goes back in the re-enable), and the user is told.
    void recordGone(const QUuid& uuid);
    // Watches the targets and neighbours taken, keeping what the word about them needs.
    void watchHeld();
    void showPage(QWidget* page, const QString& title);
    void printColoured(const QString& text, const QColor& colour);
    // Stops the workers together, each within ms of the first; a worker still running then
    // takes its gateway and ends on its own.
    void deleteAllWorkers(int ms);
    // Closes a run that Escape or a close has canceled.
    void closeAfterRestoring();
    // Clears the gateway of every fixture bound to the run's gateway objects.
    void unbindFixtures();
    QList<PMU*> targetsAndNeighbours() const { return m_targets.present() + m_neighbours.present(); }

    std::unique_ptr<DiscoveryAgent> m_discoveryAgent;
    GatewayDiscovery* m_discovery = nullptr;
    std::unique_ptr<AppNapSuspender> m_appNap;
    HeldRecords<PMU> m_bound;
    HeldRecordWatch* m_watch = nullptr;
    struct HeldName
    {
        quint64 sn = 0;
        QString name;
    };
    QHash<QUuid, HeldName> m_heldNames;
    bool m_connectingStatic = false;
    bool m_sampleRowDeleted = false;
    bool m_closing = false;
};
