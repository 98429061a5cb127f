#pragma once
// Firmware worker of the one fixture on a USB cable: the node sequence once,
// inline, with the cable's own bootload of the processor (the port goes away
// while the fixture restarts and is opened again under its name) and its own
// version checks, whose results are mirrored into the map's record of that
// fixture when the map has one. It owns the fixture's transport and shares
// the package, so that one left to end on its own has nothing freed under it.

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "fixturerecordcopies.h"
#include "kxworker.h"

Q_MOC_INCLUDE(<QProgressBar>)
Q_MOC_INCLUDE(<QTextEdit>)

class FirmwareUpdateSteps;
class PMU;
class PMU_USB;
class QProgressBar;
class QTextEdit;
class RVModel;
struct firmware_image;
struct firmware_package;

class USBUpdateThread : public KXWorker
{
    Q_OBJECT

public:
    // Opens the cable fixture on a port name. Production: a new PMU_USB on the worker's clock.
    using TransportOpener = std::function<PMU_USB*(const QString& portName)>;

    USBUpdateThread(unsigned target, unsigned newVersion, const QString& versionText, firmware_package* package,
                    firmware_image* image, QProgressBar* progressBar, QTextEdit* logView, RVModel* model,
                    PMU_USB* transport, QObject* parent = nullptr);
    ~USBUpdateThread() override;

    void setTransportOpener(TransportOpener opener);
    // Keeps the package (and so the image of it) for as long as the worker lives.
    void holdPackage(std::shared_ptr<firmware_package> package) { m_packageHold = std::move(package); }
    // The fixture's transport now: the one given, or the one opened after a processor bootload.
    // The worker owns it and deletes it with itself.
    PMU_USB* transport() const { return m_transport; }
    FirmwareUpdateSteps& steps() { return *m_steps; }

    // Shared with the wizard: it cancels by cancel(), which sets this flag.
    const std::atomic<bool>& m_cancelRequested;
    // Read by the wizard after the thread finished.
    std::atomic<bool> m_updateSucceeded {false};

signals:
    // The bool: log file only.
    void sigPrintToLogBlack(QTextEdit* log, const QString& text, bool logFileOnly);
    void sigPrintToLogGreen(QTextEdit* log, const QString& text, bool logFileOnly);
    void sigPrintToLogRed(QTextEdit* log, const QString& text, bool logFileOnly);
    void sigQProgressBarSetMaximum(QProgressBar* bar, int maximum);
    void sigQProgressBarSetValue(QProgressBar* bar, int value);
    void sigMapChanged();

protected:
    void run() override;

private:
    // The sequence up to the end; false: the failure end, with error in red.
    bool update(QString& error);
    bool bootloadProcessor(QString& error);
    // Version check; false with error on a mismatch, readFailed when a read failed.
    bool checkVersion(QString& error, bool& readFailed);
    // A change of the map's record, made on the model's thread, then sigMapChanged.
    void changeMapRecord(const std::function<void(PMU*)>& change);
    void markMapRecordForVerify();

    PMU_USB* m_transport = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QTextEdit* m_logView = nullptr;
    RVModel* m_model = nullptr;
    // The map's record of the cable fixture, found by its serial number on the GUI thread.
    MapNodeChange m_mapChange;
    FirmwareUpdateSteps* m_steps = nullptr;
    TransportOpener m_opener;
    quint64 m_serial = 0;
    QString m_portName;
    std::shared_ptr<firmware_package> m_packageHold;
};
