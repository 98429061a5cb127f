#pragma once
// Downloads one fixture unit's configuration registers and event log, by the
// shared USB wireless adapter or by USB cable, and writes the usage-log
// export. The adapter, network and connection steps and the USB search are driven
// from the GUI thread, their exchanges on workers; the reading runs in DownloadLogThread.

#include <QDialog>
#include <QPointer>

#include <memory>

#include "heldrecord.h"
#include "kxworker.h"

class AdapterJoin;
class DownloadLogThread;
class KXClockTimer;
class PMU;
class EmberGateway;
class PMU_Remote;
class PMU_USB;
class PressWork;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class RVModel;

class DownloadLogDialog : public QDialog
{
    Q_OBJECT

public:
    // The retry-mode interval of the USB search.
    static constexpr int s_searchMs = 1000;
    // The pause between a press and the download's start.
    static constexpr int s_startMs = 200;

    enum WriteOutcome { Written, NotAsked, WriteFailed };

    // pmu: the map's fixture record, or null (none or several selected); the wireless road needs it.
    DownloadLogDialog(RVModel* model, PMU* pmu, QWidget* parent = nullptr);
    ~DownloadLogDialog() override;


    quint16 limit() const { return m_limit; }
    bool isRetryMode() const { return m_error; }
    DownloadLogThread* worker() const { return m_thread; }
    // Whether a pass of the USB search is at work.
    bool isSearching() const;

public slots:
    void on_download_pushButtonWireless_pressed();
    void on_download_pushButtonUSB_pressed();
    void on_numEntries_lineEdit_textEdited(const QString& text);
    void slotDownload();
    void discoverPMU_USBs();
    void on_cancel_pushButton_pressed();
    void slotStatus(const QString& text);
    void slotError(const QString& text);
    void slotLogDownloadProgressSetValue(int value);
    void slotDownloadLogThreadFinished();
    void reject() override;

private:
    void buildForm();
    void report(const QString& text);
    void pressed(bool wireless);
    // Reads the limit field; false (with the box) when it is refused.
    bool readLimit();
    // One pass of the USB search has ended: found, the unit on the cable (the window's thread's).
    void usbSearched(std::shared_ptr<PMU_USB> found);
    void startWireless();
    void runWirelessSteps();
    // After the join (or with the one reused): the connect and the reads.
    void wirelessJoined();
    // The fixture's connect (when not connected yet) and the verify read, on a worker; the
    // download starts at their end.
    void connectAndVerify();
    // Reads the fixture's name and firmware on a worker, then asks for the file and writes
    // the export of the worker's download; a failure (a read, opening or writing the file) is
    // shown in a box and leaves retry mode, a written file or none asked closes the dialog.
    void exportDownload();
    WriteOutcome writeFile(const QString& name, const QString& firmware);
    void startWorker();
    void enterRetryMode();
    // Stops the worker within ms; one that misses it ends on its own with the records it reads
    // and the adapter, which leaves its network after it. The window's way out gives it the
    // workers' grace only.
    void endWorker(int ms = KXWorker::s_stopMs);
    void failExport(const QString& text);

    RVModel* m_model;
    // The map's record of the fixture, looked up at each wireless start; its serial as then.
    bool m_hasRecord;
    HeldRecord<PMU> m_mapPmu;
    quint64 m_serial = 0;
    QString m_serialText;
    // Shared with a worker left to end on its own.
    std::shared_ptr<PMU_Remote> m_remote;
    // The adapter the worker reads through: kept while it runs, so that an unplug cannot take it away.
    std::shared_ptr<EmberGateway> m_workerAdapter;
    std::shared_ptr<PMU> m_usbPmu;
    AdapterJoin* m_join = nullptr;
    DownloadLogThread* m_thread = nullptr;
    KXClockTimer* m_startTimer = nullptr;
    KXClockTimer* m_searchTimer = nullptr;
    QString m_nwid;
    // The connect or export reads at work, when one is.
    QPointer<PressWork> m_press;
    // The pass of the USB search at work, when one is: its ports probed on a worker.
    QPointer<PressWork> m_search;
    bool m_connected = false;
    bool m_closing = false;
    // The search waits for the record of an earlier pass to be let go, and with it its port.
    bool m_portHeld = false;
    bool m_error = false;
    bool m_wireless = false;
    quint16 m_limit = 0;

    QRadioButton* m_all = nullptr;
    QRadioButton* m_limited = nullptr;
    QButtonGroup* m_group = nullptr;
    QLineEdit* m_count = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_usb = nullptr;
    QPushButton* m_wirelessButton = nullptr;
};
