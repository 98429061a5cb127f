#pragma once
// Troubleshoots one fixture at a time, wirelessly through the shared USB
// wireless adapter or on a USB cable: the report of DiagnoseFixtureThread in
// the log pane, to copy or to mail; in the support variant each fixture on
// the cable is written to a text file on the desktop, one after the other.

#include <QByteArray>
#include <QDialog>
#include <QPointer>

#include <memory>

#include "heldrecord.h"

class AdapterJoin;
class DiagnoseFixtureThread;
class DiscoveryAgent;
class EmberGateway;
class KXClockTimer;
class NetworkChooser;
class PMU;
class PMU_Remote;
class PMU_USB;
class PressWork;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSaveFile;
class QTextEdit;
class RVModel;

class DiagnoseFixtureDialog : public QDialog
{
    Q_OBJECT

public:
    // Pause between the USB searches, between the unplug checks, and before the
    // support variant searches again after an unplug.
    static constexpr int s_searchMs = 1000;
    static constexpr int s_watchMs = 2000;
    static constexpr int s_unplugCommandMs = 1000;
    static constexpr int s_restartMs = 500;

    // pmu: the map's fixture record (held by model's map, looked up at each use), a record of
    // the caller's own when model is null (copied), or null.
    DiagnoseFixtureDialog(PMU* pmu, RVModel* model, bool support, QWidget* parent = nullptr);
    ~DiagnoseFixtureDialog() override;

    DiagnoseFixtureThread* worker() const { return m_thread; }
    PMU_USB* usbPmu() const { return m_usbPmu; }
    DiscoveryAgent* discoveryAgent() const { return m_agent.get(); }
    // The cable's search or unplug check is at work on its worker.
    bool cableAtWork() const;
    // The report file of the support variant, while one is being written.
    QString reportPath() const { return m_reportPath; }
    bool isFileMode() const { return m_fileMode; }

    // The build line that heads every report.
    static QString versionLine();
    // Where a report the cable or the unit cut short is kept, beside the complete one.
    static QString incompletePath(const QString& reportPath);

public slots:
    void on_connectWirelessly_pushButton_pressed();
    void on_connectViaUSB_pushButton_pressed();
    void on_netGroup_comboBox_currentIndexChanged(int index);
    void on_log_textEdit_textChanged();
    void on_clipboard_pushButton_pressed();
    void on_email_pushButton_pressed();

    void slotLogMessage(const QString& text, bool error);
    void slotReport(const QString& text);
    void slotLogDownloadProgressIncrement();
    void slotFixtureConnected(int result);
    void slotDiagnoseFixtureThreadFinished();

    void discoverPMU_USBs();
    void waitForDisconnect();
    void reject() override;

private:
    void buildForm();
    void setChooserEnabled(bool on);
    struct WirelessHold;
    // The wireless run: the join and the network's lock on a worker that holds them until the
    // diagnosis ends; then the diagnosis's worker, started on this thread.
    void connectWirelessSteps();
    bool connectFixture(const std::shared_ptr<WirelessHold>& hold);
    void connectFailed(int result);
    QString serialText() const;
    void startLines();
    // A worker for the run the fields say (wireless or cable), not started.
    void makeWorker();
    void diagnoseFixture();
    void killDiagnoseFixtureThread();
    // The cable's fixture is gone: the cable button back, and the next run when supporting.
    void fixtureDisconnected();
    enum class ReportEnd { Complete, CutShort, Stopped };
    void closeReportFile(ReportEnd end);
    // The fixture's record as it is now: the map's (none once it left the map), or the copy of
    // the record given when there is no map.
    const PMU* fixtureRecord() const;
    // The record given left the map: said, and the wireless road closed.
    bool recordGone();

    bool m_hasRecord;
    HeldRecord<PMU> m_held;
    std::shared_ptr<PMU> m_given;  // the copy, when there is no map
    RVModel* m_model;
    quint64 m_serial = 0;
    bool m_support;
    std::shared_ptr<PMU_Remote> m_remote;  // shared with a worker left to end on its own
    // The adapter the worker reads through: kept while it runs, so that an unplug cannot take it away.
    std::shared_ptr<EmberGateway> m_workerAdapter;
    PMU_USB* m_usbPmu = nullptr;
    std::unique_ptr<DiscoveryAgent> m_agent;
    // The cable's search or unplug check, on a worker.
    QPointer<PressWork> m_usbPress;
    AdapterJoin* m_join = nullptr;
    NetworkChooser* m_chooser = nullptr;
    DiagnoseFixtureThread* m_thread = nullptr;
    bool m_wirelessRun = false;
    bool m_connected = false;
    bool m_connecting = false;  // the worker's connecting read is out
    int m_connectResult = 2;    // what it gave (KXResult::Code)
    bool m_closing = false;
    // A wireless press taken while the run before it ended its hold.
    bool m_wirelessPending = false;
    bool m_fileMode = false;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_written;  // the report so far, kept should the run be cut short
    QString m_reportPath;
    QString m_nwid;

    KXClockTimer* m_searchTimer = nullptr;
    KXClockTimer* m_watchTimer = nullptr;
    KXClockTimer* m_restartTimer = nullptr;
    KXClockTimer* m_wirelessTimer = nullptr;
    KXClockTimer* m_startTimer = nullptr;

    QGridLayout* m_grid = nullptr;
    QPushButton* m_wireless = nullptr;
    QPushButton* m_usb = nullptr;
    QComboBox* m_group = nullptr;
    QComboBox* m_freq = nullptr;
    QLabel* m_status = nullptr;
    QTextEdit* m_log = nullptr;
    QPushButton* m_clipboard = nullptr;
    QPushButton* m_email = nullptr;
    QPushButton* m_done = nullptr;
};
