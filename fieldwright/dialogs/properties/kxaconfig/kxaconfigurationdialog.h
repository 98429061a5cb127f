#pragma once
// "Configure Lighting Sensors": the user picks adapter fixtures (by hand, by
// zone or by network); the dialog finds the gateways that serve them, runs one
// KXAConfigurationThread per gateway (and one "USB" for the rest), answers the
// workers' questions, and offers Retry for the fixtures that failed.

#include <QDialog>
#include <QList>
#include <QUuid>

#include <memory>

Q_MOC_INCLUDE("pmu.h")
Q_MOC_INCLUDE("gateway.h")
Q_MOC_INCLUDE(<QLabel>)
Q_MOC_INCLUDE(<QProgressBar>)

class AppNapSuspender;
class DiscoveryAgent;
class FixtureCharacterization;
class Gateway;
class GatewayDiscovery;
class KXAConfigurationThread;
class PMU;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTextEdit;
class RVModel;

class KXAConfigurationDialog : public QDialog
{
    Q_OBJECT

public:
    // Discovery: five broadcast rounds, 2 s apart.
    static constexpr int s_discoveryRounds = 5;
    static constexpr int s_discoveryRoundMs = 2000;

    KXAConfigurationDialog(RVModel* model, const QList<QUuid>& uuids, QWidget* parent = nullptr);
    ~KXAConfigurationDialog() override;

    // Read by tests: the run's state; the fixtures as the map holds them now.
    QList<PMU*> targets() const { return records(m_targets); }
    QList<PMU*> failedFixtures() const { return records(m_failedPmus); }
    const QList<KXAConfigurationThread*>& workers() const { return m_threads; }
    // The dialog's own copies.
    const QList<FixtureCharacterization*>& characterizationChoices() const { return m_fcList; }
    // A run is finished (Done enabled).
    bool isFinished() const;
    // Every way out (Done, Escape, a close) ends the run's workers first: the window stays,
    // answering, until they have finished their clean-up, at most the workers' bound.
    void done(int result) override;

    struct Form
    {
        QStackedWidget* topLevel_stackedWidget = nullptr;
        QWidget* choose_page = nullptr;
        QWidget* update_page = nullptr;
        QLabel* header_text_label = nullptr;
        QLabel* header_icon_label = nullptr;
        QTableWidget* choose_light_tableWidget = nullptr;
        QRadioButton* choose_light_radioButton = nullptr;
        QRadioButton* choose_zone_radioButton = nullptr;
        QComboBox* choose_zone_comboBox = nullptr;
        QRadioButton* choose_network_radioButton = nullptr;
        QComboBox* choose_network_comboBox = nullptr;
        QLabel* choose_summary_label = nullptr;
        QCheckBox* telegesisOnly_checkBox = nullptr;
        QPushButton* choose_autoSelect_pushButton = nullptr;
        QPushButton* choose_cancel_pushButton = nullptr;
        QPushButton* choose_next_pushButton = nullptr;
        QLabel* update_total_label = nullptr;
        QProgressBar* update_total_progressBar = nullptr;
        QLabel* update_exampleNetwork_label = nullptr;
        QProgressBar* update_exampleNetwork_progressBar = nullptr;
        QGridLayout* update_gridLayout = nullptr;
        QTextEdit* update_log_textEdit = nullptr;
        QPushButton* update_retry_pushButton = nullptr;
        QPushButton* update_skipPower_pushButton = nullptr;
        QPushButton* update_cancel_pushButton = nullptr;
        QPushButton* update_done_pushButton = nullptr;
    };
    Form* ui;

signals:
    void sigMapChanged();
    void sigDoWork();

public slots:
    // The choose page.
    void on_choose_light_radioButton_toggled(bool checked);
    void on_choose_light_tableWidget_itemSelectionChanged();
    void on_choose_zone_radioButton_toggled(bool checked);
    void on_choose_zone_comboBox_activated(int index);
    void on_choose_network_radioButton_toggled(bool checked);
    void on_choose_network_comboBox_activated(int index);
    void on_choose_autoSelect_pushButton_clicked();
    void choose_page_setup();
    void choose_page_start();
    void choose_page_rebuildTargetList();
    void choose_page_prepareDefaults();
    void choose_page_update();
    void choose_page_finish();
    void update_page_setup();

    // The update run.
    void update_page_start();
    void update_discover_gateways();
    void update_page_staticGatewaysConnected();
    void update_page_slotGatewayDiscovered(Gateway* gateway);
    void update_page_begin_updating_fixtures();
    void update_page_doJobInThreads();
    void update_page_threadDoneWithWork();
    void update_page_finish();
    void on_update_cancel_pushButton_clicked();
    void on_update_done_pushButton_clicked();
    void on_update_retry_pushButton_clicked();

    // The workers' reports and questions.
    void printToLog(QString inStr, bool suppressOutput);
    void printToLogBlack(QString inStr, bool suppressOutput);
    void printToLogRed(QString inStr, bool suppressOutput);
    void printToLogGreen(QString inStr, bool suppressOutput);
    void qLabelSetText(QLabel* label, QString text);
    void qProgressBarSetMaximum(QProgressBar* progressBar, int maximum);
    void qProgressBarSetValue(QProgressBar* progressBar, int value);
    // A worker's outcome for the map's fixture of that serial number.
    void slotFixtureSucceeded(quint64 serial);
    void slotFixtureFailed(quint64 serial);
    void slotFixtureWrongChildCount(quint64 serial);
    void slotShowNeedCoordinationDialog(QString nwid);
    void slotShowBifurcatedNetworkDialog();
    void slotShowFixtureCharacterizationSelectDialog(const QString& fixtureDescription, const quint32 prodCode);
    void slotShowEnterPowerNumbersDialog();

    static bool pmuNetworkLessThan(const PMU* a, const PMU* b);

private slots:
    // A broadcast round is about to go out; after the last one the work begins.
    void slotDiscoveryRound(int round);

private:
    void buildForm();
    // The USB-only choice into the setting, when it differs from what is stored.
    void storeTelegesisOnly();
    void loadMapFixtureConfigurations();
    void loadInternalFixtureConfigurations();
    void loadUserFixtureConfigurations();
    // Takes the characterization, which is deleted when an equal one is offered already.
    void addFixtureCharacterizationIfUnique(FixtureCharacterization* characterization);
    void update_page_updateStatus();
    void addWorker(const QString& name, Gateway* gateway, const QList<PMU*>& pmus);
    // A target counted failed, for the counters and Retry.
    void failed(const QUuid& uuid);
    // The uuid of the run's target of that serial number in the map, or a null uuid.
    QUuid targetOf(quint64 serial) const;
    // The map's fixtures of those uuids now; what is gone from the map is left out.
    QList<PMU*> records(const QList<QUuid>& uuids) const;
    void deleteAllThreads();
    // The close done() asked for, once the workers have ended.
    void finishClose();
    void deleteAllThreadsStatusControls();
    void releaseStaticGateways();
    // The worker that sent the signal being handled, or null.
    KXAConfigurationThread* askingWorker() const;

    RVModel* m_model;
    QList<QUuid> m_preselected;
    QTableWidgetItem* m_firstPreselectedItem = nullptr;
    // Fixtures by uuid, looked up at each use: any road may free a record while the dialog is open.
    QList<QUuid> m_targets;
    QList<QUuid> m_failedPmus;
    QList<QUuid> m_wrongChildPmus;
    std::unique_ptr<DiscoveryAgent> m_da;
    GatewayDiscovery* m_discovery = nullptr;
    Gateway* m_usbGateway = nullptr;
    QList<quint64> m_expectedGatewaySNs;
    bool m_allStatic = false;
    QList<Gateway*> m_foundGateways;
    // Connections opened from the map's fixed addresses; the dialog's, released after the run.
    QList<Gateway*> m_staticGateways;
    bool m_connectingStatic = false;  // the agent's additions then are counted at the connection's end
    QList<KXAConfigurationThread*> m_threads;
    QList<Gateway*> m_threadGateways;  // beside m_threads
    int m_nextStatusRow = 2;
    bool m_workBegun = false;
    int m_succeeded = 0;
    int m_failed = 0;
    int m_total = 0;
    int m_threadsBusy = 0;
    bool m_cancelled = false;
    bool m_closeAsked = false;
    int m_closeResult = QDialog::Rejected;
    // The dialog's own copies of the choices, the map's too: an autosave copy pares the map's
    // unnamed ones while the dialog is open.
    QList<FixtureCharacterization*> m_fcList;
    bool m_fcForAll = false;
    int m_fcChoice = -1;
    bool m_powerNumbersForAll = false;
    QList<float> m_powerNumbers;
    std::unique_ptr<AppNapSuspender> m_appNap;
};
