#pragma once
// The two-page wizard that resets selected fixtures, sensors and keypads to
// factory values, wirelessly through the shared USB wireless adapter or, for
// one fixture, over a USB cable: the first page chooses the options, the
// second runs a FactoryResetThread, shows its log and the progress, and offers
// Retry for the items that did not succeed.

#include <QDialog>
#include <QPointer>
#include <QList>
#include <QUuid>

#include <memory>

class AdapterMark;
class DialogHost;
class DiscoveryAgent;
class EmberGateway;
class FactoryResetThread;
class PMU;
class PressWork;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class RVModel;

class FactoryResetDlg : public QDialog
{
    Q_OBJECT

public:
    // The pause before each search for a fixture on the cable is repeated.
    static constexpr int s_searchMs = 1000;
    // The pause between showing the second page and its first step.
    static constexpr int s_stepMs = 10;

    FactoryResetDlg(RVModel* model, const QList<QUuid>& uuids, DialogHost& host, QWidget* parent = nullptr);
    ~FactoryResetDlg() override;

    // The option bits the check boxes give.
    int options() const;
    FactoryResetThread* worker() const { return m_worker; }
    int itemsLeft() const;
    DiscoveryAgent* discoveryAgent() const { return m_agent.get(); }
    // The cable's search is at work on its worker.
    bool cableAtWork() const;

public slots:
    void reset_page_setup();
    void reset_page_start();
    void reset_update_all_and_next_buttons();
    void on_reset_all_checkBox_toggled(bool checked);
    void reset_page_wireless_finish();
    void reset_page_usb_finish();
    void progress_page_setup();
    void progress_page_start();
    void progress_findUSBFixture();
    void progress_findGateway();
    void progress_page_begin_updating_fixtures();
    void progress_page_finish();
    void reject() override;

    void printToLog(const QString& text);
    void printToLogGreen(const QString& text);
    void printToLogRed(const QString& text);
    void fixtureSucceeded(quint64 sn);
    void sensorSucceeded(quint64 sn);
    void keypadSucceeded(quint64 sn);
    void slotFactoryResetThreadFinished();
    void slotShowNeedCoordinationDialog(const QString& nwid);
    void slotShowBifurcatedNetworkDialog();

private:
    void buildForm();
    QList<QCheckBox*> optionBoxes() const;
    void appendLog(const QString& text, const QColor& color);
    void itemDone();
    // Stops the worker and hands it off without waiting: it ends on its own with the records
    // it uses, and the adapter leaves its network after it.
    void endWorker();

    RVModel* m_model;
    QList<QUuid> m_uuids;
    DialogHost& m_host;
    bool m_usbMode = false;
    bool m_closing = false;
    EmberGateway* m_adapter = nullptr;
    std::unique_ptr<DiscoveryAgent> m_agent;
    // The cable's search, on a worker.
    QPointer<PressWork> m_usbPress;
    std::unique_ptr<PMU> m_usbPmu;  // the fixture on the cable, taken out of the agent's list
    bool m_usbDone = false;
    // The items not yet reset wirelessly, by serial number: the map's records are read when
    // a run starts, never kept.
    QList<quint64> m_pmus;
    QList<quint64> m_sensors;
    QList<quint64> m_keypads;
    int m_total = 0;
    int m_completed = 0;
    bool m_retryAllowed = false;
    bool m_hasItems = false;
    FactoryResetThread* m_worker = nullptr;
    // Where the last run that ended left the adapter (none while no run has joined).
    std::shared_ptr<AdapterMark> m_runMark;

    QLabel* m_header = nullptr;
    QStackedWidget* m_pages = nullptr;
    QCheckBox* m_log = nullptr;
    QCheckBox* m_usage = nullptr;
    QCheckBox* m_rtc = nullptr;
    QCheckBox* m_name = nullptr;
    QCheckBox* m_actInactDelay = nullptr;
    QCheckBox* m_ramp = nullptr;
    QCheckBox* m_daylight = nullptr;
    QCheckBox* m_network = nullptr;
    QCheckBox* m_all = nullptr;
    QPushButton* m_resetCancel = nullptr;
    QPushButton* m_beginUsb = nullptr;
    QPushButton* m_beginWireless = nullptr;
    QLabel* m_total_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QTextEdit* m_logEdit = nullptr;
    QPushButton* m_progressCancel = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_done = nullptr;
};
