#pragma once
// "Update Fixture Firmware": the package and image choice, the connection
// choice, the choice of the fixtures and sensors the image applies to, then
// the run over the workers. Closing ends every worker first: the dialog goes
// once the last one has finished, or at the workers' stop bound, when those
// still running are left to end on their own with what their runs use.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>

Q_MOC_INCLUDE(<QLabel>)
Q_MOC_INCLUDE(<QProgressBar>)
Q_MOC_INCLUDE(<QTextEdit>)

class AppNapSuspender;
class DiscoveryAgent;
class Gateway;
class GatewayDiscovery;
class KXClockTimer;
class KXWorker;
class PMU;
class PMU_Remote;
class PMU_USB;
class PressWork;
class QLabel;
class QProgressBar;
class QTableWidgetItem;
class QTextEdit;
class RVModel;
class Sensor;
class UpdateThread;
class USBUpdateThread;
class Ui_UpdateDlg;
struct firmware_image;
struct firmware_package;

class UpdateDlg : public QDialog
{
    Q_OBJECT

public:
    UpdateDlg(RVModel* model, QList<QUuid>& preselectedUuids, QWidget* parent = nullptr);
    ~UpdateDlg() override;

    Ui_UpdateDlg* ui() const { return m_form.get(); }

    void reject() override;

    // Display name and target kind of a firmware code: the firmware-codes data
    // file, else the built-in table, else "0x" and the code's 8 hex digits with 0.
    static void fwCodeToTypeAndTarget(quint32 code, QString& typeStr, unsigned& target);
    static unsigned convertTargetStringToEnum(const QString& target);
    // major << 16 | minor << 8 | patch of the first "a.b.c" in text; 0 when none.
    static quint32 parseVersion(const QString& text);

    // A worker of this dialog: closing waits for its finished (at most KXWorker::s_stopMs on
    // the clock) before the dialog closes. Call before it starts.
    void watchWorker(KXWorker* worker);
    bool isClosing() const { return m_closing; }

    // Set by the main window after construction when the dialog is for the blinking fixture.
    PMU* m_specificTargetPMU = nullptr;
    // The same from a record that may be freed while the dialog is open (the wizard's blinking
    // fixture): the dialog targets a copy of its identity of its own.
    void setSpecificTarget(const PMU* pmu);

signals:
    void sigMapChanged();
    void sigResetUI();

public slots:
    void mapChanged();

    void choose_page_setup();
    void choose_page_start();
    void choose_page_finish();
    void choose_choose_show_package_contents();
    void choose_page_updateNextButtonState();
    void on_choose_choose_pushButton_clicked();
    void on_choose_image_tableWidget_currentCellChanged(int row, int column, int previousRow, int previousColumn);
    void on_choose_image_tableWidget_itemSelectionChanged();
    void on_choose_image_tableWidget_itemDoubleClicked(QTableWidgetItem* item);

    void connectType_page_setup();
    void connectType_page_start();
    void connectType_page_finish();
    void connectType_updateButtonStates();
    void on_connectType_network_radioButton_toggled(bool checked);
    void on_connectType_usbCable_radioButton_toggled(bool checked);
    void on_connectType_usbWireless_checkbox_toggled(bool checked);
    void on_connectType_gateways_checkbox_toggled(bool checked);

    void usbUpdate_page_setup();
    void usbUpdate_page_start();
    void usbUpdate_page_pollForPlug();
    void slotUSBUpdateThreadFinished();
    void on_usbUpdate_cancel_pushButton_clicked();
    void on_usbUpdate_clipboard_pushButton_clicked();

    void select_page_setup();
    void select_page_start();
    void select_page_rebuildTargetList();
    void select_page_scroll_to_item();
    void select_page_finish();
    void on_select_fixtures_radioButton_toggled(bool checked);
    void on_select_fixtures_tableWidget_itemSelectionChanged();
    void on_select_zone_radioButton_toggled(bool checked);
    void on_select_zone_comboBox_activated(int index);
    void on_select_network_radioButton_toggled(bool checked);
    void on_select_network_comboBox_activated(int index);

    void update_page_setup();
    void update_page_start();
    void update_page_finish();
    void update_resetUI();
    void update_discover_gateways();
    void update_page_begin_updating_fixtures();
    void update_reset_ui_and_kill_threads();
    void on_update_cancel_pushButton_clicked();
    void on_update_clipboard_pushButton_clicked();

    // Log panes: "HH:mm " and the text in the pane's colour, and the log file; the colour goes
    // back to black after a coloured line.
    void printToLog(QTextEdit* pane, const QString& text, bool logFileOnly);
    void printToLogBlack(QTextEdit* pane, const QString& text, bool logFileOnly);
    void printToLogGreen(QTextEdit* pane, const QString& text, bool logFileOnly);
    void printToLogRed(QTextEdit* pane, const QString& text, bool logFileOnly);
    void resetLog(QTextEdit* pane);

    // The workers' relays.
    void qLabelSetText(QLabel* label, QString text);
    void qProgressBarSetMaximum(QProgressBar* bar, int maximum);
    void qProgressBarSetValue(QProgressBar* bar, int value);
    void nodeSucceeded(unsigned int serial);
    void cancelIfRemainingThreadsDoneWithFirstPass();
    void slotShowNeedCoordinationDialog(QString networkId);
    void slotShowBifurcatedNetworkDialog();
    void slotUpdateThreadFinished();
    void slotNewFirmware(unsigned long serial, unsigned long long version);
    // GUI thread: the node's record takes the firmware it now runs.
    static void recordNewFirmware(RVModel* model, unsigned long serial, unsigned long long version);

public:
    RVModel* m_model = nullptr;
    QList<QUuid> m_preselectedUuids;
    QString m_packagePath;
    firmware_package* m_package = nullptr;
    firmware_image* m_image = nullptr;
    QString m_fwTypeStr;
    quint32 m_fwCode = 0;
    unsigned m_fwTarget = 0;
    quint32 m_fwVersion = 0;
    QString m_fwVersionStr;
    std::unique_ptr<DiscoveryAgent> m_da;
    Gateway* m_usbGateway = nullptr;
    QList<quint64> m_targets;
    QTableWidgetItem* m_scrollToItem = nullptr;

    // The run over gateways and the adapter.
    int m_total = 0;
    int m_discoveryAttempt = 0;
    bool m_allStatic = false;
    GatewayDiscovery* m_staticConnect = nullptr;  // the static gateways' connection, made at its first use
    bool m_connectingStatic = false;
    int m_succeeded = 0;
    UpdateThread* m_usbThread = nullptr;
    QList<UpdateThread*> m_threads;
    bool m_retryAllowed = false;
    bool m_cancelled = false;
    bool m_gatewayProblem = false;

    // The USB-cable page.
    static constexpr int s_usbPollMs = 500;
    KXClockTimer* m_usbPollTimer = nullptr;
    PMU_USB* m_usbPMU = nullptr;
    USBUpdateThread* m_usbCableThread = nullptr;
    // The search for a cable fixture and its reads, on a worker.
    QPointer<PressWork> m_usbPress;

private:
    std::unique_ptr<PMU_Remote> m_specificCopy;
    void slotWatchedWorkerFinished();
    // Whether the fixture is listed for the chosen image; its current version of the targeted part.
    bool fixtureApplies(PMU* fixture, quint32& currentVersion) const;
    void addSelectRow(const QUuid& uuid, const QString& name, quint16 zoneId, const QString& currently,
                      quint32 currentVersion);
    // The serial number of the map node with that uuid (fixture, else sensor); 0 when none.
    quint64 nodeSerial(const QUuid& uuid) const;
    quint16 nodeZoneId(const QUuid& uuid) const;
    void openPackage(const QString& path);
    void releasePackage();
    // Nodes of the map bound to a gateway object of m_da forget it, then m_da's lists are
    // emptied: no record keeps a gateway that is deleted.
    void releaseRunGateways();
    void unbindRecordsFrom(const QList<Gateway*>& gateways);
    // The workers still running leave the dialog: no parent, no connection to it, their
    // gateway of m_da and the cable fixture theirs; each is deleted once it ends, waiting
    // at most ms in all for them here.
    void handOffLiveWorkers(int ms);
    void connectStaticGateways();
    // The worker's row: a label and a progress bar in that row of the grid.
    void addWorkerRow(int row, QLabel*& label, QProgressBar*& bar);
    UpdateThread* startWorker(const QString& name, Gateway* gateway, int row, const QList<quint32>& serials);
    // Ends a check of the plugged-in fixture: message in red, the fixture closed, Retry and Done.
    void usbUpdate_stopPoll(const QString& message);
    // What a search found on a cable and read of it.
    struct UsbFixtureRead;
    // On the search's worker: the fixture's registers the checks need.
    static void usbUpdate_readFixture(UsbFixtureRead& read);
    // The search's end, on the window's thread: the next poll, a stop, or the update begins.
    void usbUpdate_fixtureRead(UsbFixtureRead& read);
    bool usbUpdate_checkFixture(quint64 c, quint32 v);

    // Owns the package m_package points at; the workers share it.
    std::shared_ptr<firmware_package> m_packageHold;
    std::unique_ptr<Ui_UpdateDlg> m_form;
    std::unique_ptr<AppNapSuspender> m_appNap;
    // Workers whose finished has not come in yet.
    QSet<KXWorker*> m_liveWorkers;
    bool m_closing = false;
    bool m_sampleRowDeleted = false;
    // Each running worker's row, deleted when it finishes.
    QHash<UpdateThread*, QList<QWidget*>> m_workerRows;
};
