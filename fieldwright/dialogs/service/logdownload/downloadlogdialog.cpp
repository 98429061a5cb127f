#include "downloadlogdialog.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QThread>
#include <QVBoxLayout>

#include <memory>
#include <tuple>
#include <utility>

#include "adapterjoin.h"
#include "appversion.h"
#include "cablesearch.h"
#include "closework.h"
#include "dialogpatterns.h"
#include "downloadlogthread.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "mapcreator.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "usagelogexport.h"

namespace {

// The build stamp of the program this dialog is built into: date, time and source revision.
QString programBuildStamp()
{
#ifndef FW_SOURCE_REVISION
#define FW_SOURCE_REVISION "0000000"
#endif
    const QDate d = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + QString::fromLatin1(__TIME__)
           + QLatin1Char(' ') + QString::fromLatin1(FW_SOURCE_REVISION).left(7);
}

}  // namespace

DownloadLogDialog::DownloadLogDialog(RVModel* model, PMU* pmu, QWidget* parent)
    : QDialog(parent), m_model(model), m_hasRecord(pmu != nullptr), m_mapPmu(model, pmu),
      m_serial(pmu ? pmu->m_EEsn : 0), m_serialText(pmu ? pmu->getEESNStr() : QString())
{
    buildForm();
    m_wirelessButton->setEnabled(m_hasRecord);
    m_status->setText(QString());

    m_join = new AdapterJoin(this);
    m_join->setReport([this](const QString& text, bool) { report(text); });

    KXClock* clock = KXClock::current();
    m_startTimer = clock->createTimer(this);
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(s_startMs);
    connect(m_startTimer, &KXClockTimer::timeout, this, &DownloadLogDialog::slotDownload);
    m_searchTimer = clock->createTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(s_searchMs);
    connect(m_searchTimer, &KXClockTimer::timeout, this, &DownloadLogDialog::discoverPMU_USBs);
    QMetaObject::connectSlotsByName(this);
}

DownloadLogDialog::~DownloadLogDialog()
{
    endWorker(KXWorker::s_graceMs);
    // The remote record and the cable record go with the dialog, or with a worker left to
    // end on its own; a search pass at work ends with the dialog (its watch) and frees what it found.
    m_remote.reset();
    m_usbPmu.reset();
}

void DownloadLogDialog::buildForm()
{
    setWindowTitle(tr("Download Log"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(484, 183);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_all = new QRadioButton(tr("All log entries"), this);
    m_all->setObjectName(QStringLiteral("allEntries_radioButton"));
    m_all->setChecked(true);
    m_limited = new QRadioButton(tr("Limit:"), this);
    m_limited->setObjectName(QStringLiteral("limitedEntries_radioButton"));
    m_group = new QButtonGroup(this);
    m_group->addButton(m_all);
    m_group->addButton(m_limited);
    m_count = new QLineEdit(QStringLiteral("1000"), this);
    m_count->setObjectName(QStringLiteral("numEntries_lineEdit"));
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setMaximumWidth(50);
    auto* entries = new QLabel(tr("log entries"), this);
    grid->addWidget(m_all, 0, 0, 1, 3);
    grid->addWidget(m_limited, 1, 0);
    grid->addWidget(m_count, 1, 1);
    grid->addWidget(entries, 1, 2);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    m_status = new QLabel(tr("Finding USB Wireless Adapter..."), this);
    m_status->setObjectName(QStringLiteral("status_label"));
    layout->addWidget(m_status);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 120);
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    auto* row = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel_pushButton"));
    m_usb = new QPushButton(tr("Download via USB"), this);
    m_usb->setObjectName(QStringLiteral("download_pushButtonUSB"));
    m_wirelessButton = new QPushButton(tr("Download Wirelessly"), this);
    m_wirelessButton->setObjectName(QStringLiteral("download_pushButtonWireless"));
    for (QPushButton* b : {m_cancel, m_usb, m_wirelessButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);

    setTabOrder(m_all, m_limited);
    setTabOrder(m_limited, m_count);
    setTabOrder(m_count, m_wirelessButton);
    setTabOrder(m_wirelessButton, m_usb);
    setTabOrder(m_usb, m_cancel);
}

void DownloadLogDialog::report(const QString& text)
{
    KXDebug(100, "void DownloadLogDialog::report(const QString&)") << text;
    setColor(m_status, Qt::black);
    m_status->setText(text);
}

void DownloadLogDialog::pressed(bool wireless)
{
    m_wireless = wireless;
    report(tr("Connecting..."));
    m_wirelessButton->setEnabled(false);
    m_usb->setEnabled(false);
    m_startTimer->start();
}

void DownloadLogDialog::on_download_pushButtonWireless_pressed()
{
    pressed(true);
}

void DownloadLogDialog::on_download_pushButtonUSB_pressed()
{
    pressed(false);
}

void DownloadLogDialog::on_numEntries_lineEdit_textEdited(const QString&)
{
    m_limited->setChecked(true);
}

bool DownloadLogDialog::readLimit()
{
    m_limit = 0;
    if (!m_limited->isChecked())
        return true;
    bool ok = false;
    const uint n = m_count->text().toUInt(&ok, 10);
    // Above 65535 the 16-bit limit would keep only the low bits (70000 would read 4464).
    if (!ok || n == 0 || n > 0xFFFF) {
        Prompts::critical(this, tr("Error"), tr("The number of entries to download must be a positive integer."));
        return false;
    }
    m_limit = quint16(n);
    return true;
}

void DownloadLogDialog::slotDownload()
{
    m_error = false;
    if (!readLimit())
        return;
    m_progress->setValue(0);
    if (m_wireless) {
        startWireless();
        return;
    }
    report(tr("Searching for USB fixture..."));
    discoverPMU_USBs();
}

void DownloadLogDialog::startWireless()
{
    if (!m_hasRecord)
        return;
    // The record as it is now: the map may have changed, or freed it, since the dialog opened.
    const PMU* record = m_mapPmu.get();
    if (m_mapPmu.isGone()) {
        report(heldRecordGoneText(tr("fixture")));
        enterRetryMode();
        return;
    }
    if (record) {
        m_serial = record->m_EEsn;
        m_serialText = record->getEESNStr();
    }
    report(tr("Connecting to %1...").arg(m_serialText));
    RVZone* zone = record ? m_model->getRVZonebyID(record->m_zoneId) : nullptr;
    if (!zone) {
        // Without its zone the fixture's network is unknown; the cable road remains.
        report(tr("The fixture's zone is not on the map."));
        enterRetryMode();
        return;
    }
    m_nwid = zone->m_networkId;
    if (!m_join->takeAdapter())
        return;
    runWirelessSteps();
}

void DownloadLogDialog::runWirelessSteps()
{
    m_progress->setValue(1);
    if (!m_join->isJoined() || m_join->joinedNwid() != m_nwid) {
        m_join->setTarget(m_nwid);
        m_join->joinThen([this](KXResult joined) {
            if (joined.isSuccess())
                wirelessJoined();
        });
        return;
    }
    wirelessJoined();
}

void DownloadLogDialog::wirelessJoined()
{
    m_progress->setValue(2);
    connectAndVerify();
}

void DownloadLogDialog::connectAndVerify()
{
    const bool connecting = !m_connected;
    if (connecting) {
        report(tr("Connecting to fixture..."));
        if (m_closing)
            return;
        EmberGateway* adapter = m_join->takeAdapter();
        if (!adapter)
            return;
        const unsigned long sn = static_cast<unsigned long>(m_serial);
        m_remote = std::make_shared<PMU_Remote>(sn, unsigned(sn & 0xFFFF));
        m_remote->setGateway(adapter);
    }
    struct Reads
    {
        std::shared_ptr<PMU_Remote> remote;
        std::shared_ptr<EmberGateway> adapter;  // kept through the reads
        bool connecting;
        bool connected = false;
        quint64 version = 0;
        KXResult verified = KXResult::Failure;
    };
    auto reads = std::make_shared<Reads>(Reads {m_remote, GlobalGateway::Instance()->holdGateway(), connecting});
    m_cancel->setEnabled(true);
    m_press = PressWork::startThen(
        this, QStringLiteral("log download connect"),
        [reads] {
            QString text;
            if (reads->connecting) {
                if (reads->remote->getRegister(PMU_FIRMWARE_VERSION, text).isSuccess())
                    reads->version = text.toULongLong(&reads->connected, 16);
                if (!reads->connected)
                    return;
            }
            reads->verified = reads->remote->getRegister(PMU_FIRMWARE_VERSION, text);
        },
        [this, reads] {
            if (m_closing || m_remote != reads->remote)
                return;
            if (reads->connecting) {
                if (!reads->connected) {
                    report(tr("Unable to connect to fixture."));
                    m_connected = false;
                    enterRetryMode();
                    return;
                }
                m_remote->m_EEfwRevDate = reads->version;
                report(tr("Connected to fixture"));
                m_connected = true;
            }
            m_progress->setValue(3);
            const KXResult result = reads->verified;
            if (result == KXResult::Success) {
                report(tr("Connected successfully"));
                startWorker();
                return;
            }
            if (result == KXResult::UsbDisconnected) {
                GlobalGateway::Instance()->deleteGateway();
                m_join->slot_gatewayDeleted();
                m_connected = false;
                m_remote.reset();
                report(tr("Lost connection."));
                enterRetryMode();
                return;
            }
            KXDebug(100, "void DownloadLogDialog::connectAndVerify()") << "Failed to communicate with fixture";
            report(tr("Failed to communicate with fixture."));
            enterRetryMode();
        },
        reads);
}

bool DownloadLogDialog::isSearching() const
{
    return PressWork::isRunning(m_search);
}

void DownloadLogDialog::discoverPMU_USBs()
{
    // A pass at work goes on: its end schedules the next.
    if (m_closing || m_portHeld || isSearching())
        return;
    // A record of an earlier pass goes before its port is searched again. Until its last holder
    // (the export's reads, a worker still ending) lets it go, its connection keeps the port open
    // and reads what comes in: the search goes on once it is gone, so that the run's connection
    // is the port's only reader and finds nothing of the earlier run's left to read.
    if (std::shared_ptr<PMU> earlier = std::exchange(m_usbPmu, nullptr)) {
        m_portHeld = true;
        connect(
            earlier.get(), &QObject::destroyed, this,
            [this] {
                m_portHeld = false;
                discoverPMU_USBs();
            },
            Qt::QueuedConnection);
        return;
    }
    // The unit found is the window's thread's, where the download's worker and the export use
    // it in turn and it is deleted.
    m_search = CableSearch::startThen(this, QStringLiteral("log download USB search"),
                                      [this](std::unique_ptr<PMU_USB> found) { usbSearched(std::move(found)); });
}

void DownloadLogDialog::usbSearched(std::shared_ptr<PMU_USB> found)
{
    if (m_closing)
        return;
    if (!found) {
        m_searchTimer->start();
        return;
    }
    m_usbPmu = std::move(found);
    report(tr("Found USB fixture..."));
    startWorker();
}

void DownloadLogDialog::startWorker()
{
    m_progress->setValue(4);
    // The record of the road taken: a remote record left from an earlier wireless try
    // is not the fixture on the cable.
    PMU* pmu = m_wireless ? static_cast<PMU*>(m_remote.get()) : m_usbPmu.get();
    if (!pmu) {
        KXDebug(1, Q_FUNC_INFO) << "BUG: no fixture record to download from";
        return;
    }
    endWorker();
    m_workerAdapter = m_wireless ? m_join->heldAdapter() : nullptr;
    m_thread = new DownloadLogThread(pmu, this);
    m_thread->setLimit(m_limit);
    m_thread->start(QThread::InheritPriority);
}

void DownloadLogDialog::enterRetryMode()
{
    m_error = true;
    m_wirelessButton->setEnabled(m_hasRecord && !m_mapPmu.isGone());
    m_usb->setEnabled(true);
}

void DownloadLogDialog::endWorker(int ms)
{
    if (!m_thread)
        return;
    DownloadLogThread* worker = std::exchange(m_thread, nullptr);
    worker->disconnect(this);
    m_join->leaveAfter(worker);
    // One that misses the bound ends on its own with the record it reads and its adapter.
    KXWorker::stopAndDelete(
        worker, ms,
        std::make_shared<std::tuple<std::shared_ptr<PMU_Remote>, std::shared_ptr<PMU>, std::shared_ptr<EmberGateway>>>(
            m_remote, m_usbPmu, std::exchange(m_workerAdapter, nullptr)));
}

void DownloadLogDialog::on_cancel_pushButton_pressed()
{
    KXDebug(1, Q_FUNC_INFO) << "Cancel";
    m_closing = true;
    m_searchTimer->stop();
    m_startTimer->stop();
    PressWork::drop(m_search);
    const bool running = m_thread && m_thread->isRunning();
    if (m_thread)
        m_thread->cancel();
    // With a worker running the dialog closes when it ends, at the latest at the workers'
    // bound; otherwise now.
    if (!m_connected || !running) {
        reject();
        return;
    }
    KXClock::current()->singleShot(KXWorker::s_stopMs, this, [this] {
        if (!isVisible() || !m_thread)
            return;
        endWorker(0);  // it had its time
        reject();
    });
}

void DownloadLogDialog::reject()
{
    KXDebug(1, Q_FUNC_INFO) << "Closing";
    endWorker(KXWorker::s_graceMs);
    m_closing = true;
    m_searchTimer->stop();
    m_startTimer->stop();
    PressWork::drop(m_search);
    QDialog::reject();
}

void DownloadLogDialog::slotStatus(const QString& text)
{
    report(text);
}

void DownloadLogDialog::slotError(const QString& text)
{
    KXDebug(100, Q_FUNC_INFO) << text;
    m_error = true;
    report(text);
    Prompts::critical(this, tr("Error"), text);
}

void DownloadLogDialog::slotLogDownloadProgressSetValue(int value)
{
    if (value <= m_progress->maximum())
        m_progress->setValue(value);
}

void DownloadLogDialog::slotDownloadLogThreadFinished()
{
    // Past its run: only the thread's exit is waited for, so that a hand-off finds it ended.
    if (m_thread)
        m_thread->wait();
    if (m_closing) {
        reject();
        return;
    }
    if (m_error) {
        endWorker();
        enterRetryMode();
        return;
    }
    KXDebug(100, Q_FUNC_INFO) << "Log download finished";
    m_progress->setValue(m_progress->maximum());
    exportDownload();
}

void DownloadLogDialog::failExport(const QString& text)
{
    KXDebug(100, "void DownloadLogDialog::failExport(const QString&)") << text;
    m_error = true;
    report(text);
    Prompts::critical(this, tr("Error"), text);
}

void DownloadLogDialog::exportDownload()
{
    if (!m_thread)
        return;
    struct Reads
    {
        PMU* pmu;
        // What pmu is, and the adapter it reads through, kept through the reads.
        std::shared_ptr<PMU_Remote> remote;
        std::shared_ptr<PMU> usbPmu;
        std::shared_ptr<EmberGateway> adapter;
        bool named = false;
        bool versioned = false;
        QString name {};
        QString firmware {};
    };
    auto reads = std::make_shared<Reads>(Reads {m_thread->pmu(), m_remote, m_usbPmu, m_workerAdapter});
    // Watched, not compared by address: a run started since may have the ended one's address.
    const QPointer<DownloadLogThread> worker = m_thread;
    m_press = PressWork::startThen(
        this, QStringLiteral("log export reads"),
        [reads] {
            reads->named = reads->pmu->getText(reads->name).isSuccess();
            if (reads->named)
                reads->versioned = reads->pmu->getRegister(PMU_FIRMWARE_VERSION, reads->firmware).isSuccess();
        },
        [this, reads, worker] {
            // The reads are over: what they held goes with the dialog's or the worker's hold,
            // not later with this press.
            reads->remote.reset();
            reads->usbPmu.reset();
            reads->adapter.reset();
            if (m_closing || m_thread != worker)
                return;
            WriteOutcome outcome = WriteFailed;
            if (!reads->named)
                failExport(tr("Reading the fixture name failed."));
            else if (!reads->versioned)
                failExport(tr("Reading the firmware version failed."));
            else
                outcome = writeFile(reads->name, reads->firmware);
            // The box ran events: a close or another run since is not this export's to end.
            if (m_closing || m_thread != worker)
                return;
            if (outcome == WriteFailed) {
                endWorker();
                enterRetryMode();
                return;
            }
            reject();
        },
        reads);
}

DownloadLogDialog::WriteOutcome DownloadLogDialog::writeFile(const QString& name, const QString& firmware)
{
    if (!m_thread)
        return NotAsked;
    PMU* pmu = m_thread->pmu();
    UsageLogExport::Input in;
    in.name = name;
    in.firmware = firmware;
    in.ember = pmu->isEmber();
    in.registers = m_thread->registers();
    in.events = m_thread->logEntries();
    in.exportTime = KXClock::current()->currentDateTime();
    in.swDimFromHwDim = [pmu](unsigned long hw) { return pmu->swDimFromHwDim(hw); };
    in.delayOffset = pmu->m_minDelay;
    in.catalogueRelease = g_platformmap_release;
    in.catalogueChecksum = g_platformmap_checksum;
    in.appVersion = QString::fromLatin1(kAppVersion);
    in.appBuild = programBuildStamp();
    in.libraryBuild = MapCreator::buildStamp();

    const QString proposed =
        QStringLiteral("%1").arg(m_thread->registerValue(PMU_SERIAL_NUMBER), 8, 16, QLatin1Char('0')).toUpper()
        + QLatin1Char('-') + in.exportTime.toString(QStringLiteral("yyyyMMdd-hhmmss")) + QStringLiteral(".csv");
    FileRequest request;
    request.mode = FileRequest::Save;
    request.caption = tr("Save Log File As");
    request.dir = QDir::home().filePath(proposed);
    request.filter = tr("CSV Files(*.csv)");
    const QString path = Prompts::instance().chooseFile(this, request);
    if (path.isEmpty())
        return NotAsked;

    // Written whole or not at all: a failed write leaves no part of a file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        failExport(tr("Could not open %1 for writing: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        return WriteFailed;
    }
    const QByteArray bytes = UsageLogExport(std::move(in)).csv();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        failExport(tr("Could not write %1: %2").arg(QDir::toNativeSeparators(path), why));
        return WriteFailed;
    }
    return Written;
}
