#include "diagnosefixturedialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWaitCondition>

#include <memory>
#include <tuple>
#include <utility>

#include "adapterjoin.h"
#include "appversion.h"
#include "cablesearch.h"
#include "closework.h"
#include "desktopservices.h"
#include "diagnosefixturethread.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "mapcreator.h"
#include "networkchooser.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "prompts.h"
#include "remoteform.h"
#include "rvmodel.h"
#include "rvnetwork.h"

// A wireless run's hold of its network: the join's worker waits on it, the network's lock held,
// until the diagnosis ends.
struct DiagnoseFixtureDialog::WirelessHold
{
    void end()
    {
        QMutexLocker locker(&mutex);
        ended = true;
        wake.wakeAll();
    }
    // Worker: until end() or the worker's stop flag (the dialog's close); the flag is looked at
    // between the slices of the wait.
    void wait()
    {
        QMutexLocker locker(&mutex);
        while (!ended && !KXWorker::currentCancelled())
            wake.wait(&mutex, KXWorker::s_pollMs);
    }

    QMutex mutex;
    QWaitCondition wake;
    bool ended = false;
};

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

DiagnoseFixtureDialog::DiagnoseFixtureDialog(PMU* pmu, RVModel* model, bool support, QWidget* parent)
    : QDialog(parent), m_hasRecord(pmu != nullptr), m_held(model, pmu), m_model(model),
      m_serial(pmu ? pmu->m_EEsn : 0), m_support(support)
{
    KXDebug(1, Q_FUNC_INFO) << (support ? "--- Creating Troubleshoot Advanced Dialog ---"
                                        : "--- Creating Troubleshoot Dialog ---");
    buildForm();
    setWindowTitle(support ? tr("Troubleshoot Fixture - Support") : tr("Troubleshoot Fixture"));

    m_join = new AdapterJoin(this);
    m_join->setReport([this](const QString& text, bool) { m_status->setText(text); });

    if (pmu) {
        if (!m_model)
            m_given = remoteFormOf(*pmu);
        m_chooser->createNetworkCombos(RVNetwork::isEncrypted(pmu->m_networkId));
        setChooserEnabled(true);
        m_wireless->setEnabled(true);
        m_chooser->setupNetworkCombos(pmu->m_networkId);
        m_status->setText(tr("Serial Number: %1").arg(pmu->getEESNStr()));
    } else {
        m_wireless->setEnabled(false);
        setChooserEnabled(false);
        m_status->setText(QString());
    }

    m_agent = std::make_unique<DiscoveryAgent>();
    connect(m_done, &QPushButton::clicked, this, &DiagnoseFixtureDialog::reject);
    m_clipboard->setEnabled(false);
    m_email->setEnabled(false);

    KXClock* clock = KXClock::current();
    const auto timer = [&](int ms, void (DiagnoseFixtureDialog::*slot)()) {
        KXClockTimer* t = clock->createTimer(this);
        t->setSingleShot(true);
        t->setInterval(ms);
        connect(t, &KXClockTimer::timeout, this, slot);
        return t;
    };
    m_searchTimer = timer(s_searchMs, &DiagnoseFixtureDialog::discoverPMU_USBs);
    m_watchTimer = timer(s_watchMs, &DiagnoseFixtureDialog::waitForDisconnect);
    m_restartTimer = timer(s_restartMs, &DiagnoseFixtureDialog::on_connectViaUSB_pushButton_pressed);
    m_wirelessTimer = timer(1, &DiagnoseFixtureDialog::connectWirelessSteps);
    m_startTimer = timer(0, &DiagnoseFixtureDialog::on_connectViaUSB_pushButton_pressed);
    QMetaObject::connectSlotsByName(this);

    if (m_support) {
        KXDebug(1, Q_FUNC_INFO) << "Dumping for support";
        for (QWidget* w : {static_cast<QWidget*>(m_wireless), static_cast<QWidget*>(m_usb),
                           static_cast<QWidget*>(m_group), static_cast<QWidget*>(m_freq),
                           static_cast<QWidget*>(m_clipboard), static_cast<QWidget*>(m_email)})
            w->hide();
        layout()->removeItem(m_grid);
        delete m_grid;
        m_grid = nullptr;
        m_startTimer->start();
    }
}

DiagnoseFixtureDialog::~DiagnoseFixtureDialog()
{
    m_closing = true;
    killDiagnoseFixtureThread();
    closeReportFile(ReportEnd::Stopped);
    m_usbPmu = nullptr;
    m_agent->clearLists();
    m_agent.reset();
    m_remote.reset();
    // The adapter join, a child, lets the shared adapter leave its network.
}

void DiagnoseFixtureDialog::buildForm()
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(482, 454);
    QFont small = font();
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));

    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    m_wireless = new QPushButton(tr("Connect Wirelessly"), this);
    m_wireless->setObjectName(QStringLiteral("connectWirelessly_pushButton"));
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("netGroup_comboBox"));
    m_freq = new QComboBox(this);
    m_freq->setObjectName(QStringLiteral("netFreq_comboBox"));
    m_freq->setMaximumWidth(65);
    m_usb = new QPushButton(tr("Connect via USB"), this);
    m_usb->setObjectName(QStringLiteral("connectViaUSB_pushButton"));
    m_grid->addWidget(m_wireless, 0, 0);
    m_grid->addWidget(m_group, 0, 1);
    m_grid->addWidget(m_freq, 0, 2);
    m_grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    m_grid->addWidget(m_usb, 1, 0);
    m_grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1, 1, 3);
    layout->addLayout(m_grid);

    m_status = new QLabel(tr("Finding USB Wireless Adapter..."), this);
    m_status->setObjectName(QStringLiteral("status_label"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setFont(small);
    layout->addWidget(m_status);

    m_log = new QTextEdit(this);
    m_log->setObjectName(QStringLiteral("log_textEdit"));
    m_log->setReadOnly(true);
    m_log->setUndoRedoEnabled(false);
    m_log->setFont(small);
    // The support variant's dots wrap like text.
    m_log->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->addWidget(m_log);

    auto* row = new QHBoxLayout;
    m_clipboard = new QPushButton(tr("Copy to Clipboard"), this);
    m_clipboard->setObjectName(QStringLiteral("clipboard_pushButton"));
    m_email = new QPushButton(tr("Email Results"), this);
    m_email->setObjectName(QStringLiteral("email_pushButton"));
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("done_pushButton"));
    row->addWidget(m_clipboard);
    row->addWidget(m_email);
    row->addStretch();
    row->addWidget(m_done);
    layout->addLayout(row);
    m_wireless->setDefault(true);
    m_done->setDefault(true);

    NetworkChooser::Widgets w;
    w.netGroup_comboBox = m_group;
    w.netFreq_comboBox = m_freq;
    w.status_label = m_status;
    NetworkChooser::Options options;
    options.defaultCheckBox = false;
    options.stepButtons = false;
    options.fdnGroup = true;
    m_chooser = new NetworkChooser(w, options, this);
}

QString DiagnoseFixtureDialog::versionLine()
{
    return QStringLiteral("Fieldwright Version ") + QString::fromLatin1(kAppVersion) + QStringLiteral(" Build ")
           + programBuildStamp() + QStringLiteral("\nKXLib version ") + MapCreator::buildStamp()
           + QStringLiteral(" Fixtures file %1 (0x%2)")
                 .arg(g_platformmap_release,
                      QStringLiteral("%1").arg(g_platformmap_checksum, 8, 16, QLatin1Char('0')).toUpper());
}

void DiagnoseFixtureDialog::setChooserEnabled(bool on)
{
    m_group->setEnabled(on);
    m_freq->setEnabled(on && m_group->currentIndex() != 0);
}

void DiagnoseFixtureDialog::on_netGroup_comboBox_currentIndexChanged(int index)
{
    if (m_group->isEnabled())
        m_freq->setEnabled(index != 0);
}

void DiagnoseFixtureDialog::on_log_textEdit_textChanged()
{
    const bool text = !m_log->document()->isEmpty();
    m_clipboard->setEnabled(text);
    m_email->setEnabled(text);
}

void DiagnoseFixtureDialog::on_clipboard_pushButton_pressed()
{
    m_log->selectAll();
    m_log->copy();
    m_log->moveCursor(QTextCursor::End);
}

void DiagnoseFixtureDialog::on_email_pushButton_pressed()
{
    // Subject and body percent-encoded as the mailto scheme wants; no recipient.
    const auto encoded = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    const QString address = QStringLiteral("mailto:%1?subject=%2&body=%3")
                                .arg(QString(), encoded(tr("Fixture Diagnosis")), encoded(m_log->toPlainText()));
    DesktopServices::instance().openUrl(QUrl(address, QUrl::StrictMode));
}

void DiagnoseFixtureDialog::slotLogMessage(const QString& text, bool error)
{
    if (m_fileMode && m_file) {
        const QString entry = (error ? QStringLiteral("** ") : QString()) + text + QStringLiteral("\r\n");
        const QByteArray bytes = entry.toLatin1();
        m_file->write(bytes);
        m_written += bytes;
        slotLogDownloadProgressIncrement();
        return;
    }
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_log->document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(QColor(error ? Qt::red : Qt::black));
    cursor.insertText(text, format);
    m_log->setTextColor(Qt::black);
}

void DiagnoseFixtureDialog::slotReport(const QString& text)
{
    m_status->setText(text);
}

void DiagnoseFixtureDialog::slotLogDownloadProgressIncrement()
{
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("."));
}

const PMU* DiagnoseFixtureDialog::fixtureRecord() const
{
    if (!m_hasRecord)
        return nullptr;
    return m_model ? m_held.get() : m_given.get();
}

bool DiagnoseFixtureDialog::recordGone()
{
    if (!m_hasRecord || fixtureRecord())
        return false;
    m_status->setText(heldRecordGoneText(tr("fixture")));
    m_wireless->setEnabled(false);
    return true;
}

void DiagnoseFixtureDialog::on_connectViaUSB_pushButton_pressed()
{
    if (m_closing)
        return;
    m_status->setText(tr("Please connect a fixture using a USB cable"));
    m_wireless->setEnabled(false);
    m_usb->setEnabled(false);
    setChooserEnabled(false);
    discoverPMU_USBs();
}

bool DiagnoseFixtureDialog::cableAtWork() const
{
    return PressWork::isRunning(m_usbPress);
}

void DiagnoseFixtureDialog::discoverPMU_USBs()
{
    if (m_closing || PressWork::isRunning(m_usbPress))
        return;
    m_usbPmu = nullptr;
    m_agent->clearLists();
    // The fixture found joins this dialog's agent.
    m_usbPress = CableSearch::startThen(
        this, QStringLiteral("troubleshoot cable search"), [this](std::unique_ptr<PMU_USB> found) {
            if (m_closing)
                return;
            if (!found) {
                m_searchTimer->start();
                return;
            }
            PMU_USB* usb = found.release();
            m_agent->m_pmus.append(usb);
            KXDebug(100, Q_FUNC_INFO) << "Found pmu via USB: " << usb->getEESNStr();
            m_usbPmu = usb;
            const QString text = tr("Fixture %1 connected.").arg(usb->getEESNStr());
            slotLogMessage(text, false);
            m_status->setText(text);
            m_wirelessRun = false;
            diagnoseFixture();
        });
}

void DiagnoseFixtureDialog::on_connectWirelessly_pushButton_pressed()
{
    if (!m_hasRecord || m_closing || recordGone())
        return;
    m_status->setText(tr("Connecting to fixture..."));
    m_nwid = m_chooser->targetNwid();
    m_wireless->setEnabled(false);
    m_usb->setEnabled(false);
    setChooserEnabled(false);
    m_wirelessTimer->start();
}

void DiagnoseFixtureDialog::connectWirelessSteps()
{
    if (m_closing)
        return;
    // The run before still ends its hold: this press goes on at that run's end.
    if (m_join->isBusy()) {
        m_wirelessPending = true;
        return;
    }
    m_wirelessPending = false;
    if (!m_join->takeAdapter())
        return;
    m_join->setTarget(m_nwid);
    // The network's lock, taken on the join's worker, is held from the join (this dialog's own
    // reused while unmoved, its own of another network left first) to the diagnosis's end.
    auto hold = std::make_shared<WirelessHold>();
    const QPointer<QObject> guard(this);
    auto work = [this, guard, hold] {
        AdapterJoin::post(guard, [this, hold] {
            if (!connectFixture(hold))
                hold->end();
        });
        hold->wait();
    };
    m_join->runOnTarget(std::move(work), [this](KXResult) {
        if (m_wirelessPending)
            connectWirelessSteps();
    });
}

bool DiagnoseFixtureDialog::connectFixture(const std::shared_ptr<WirelessHold>& hold)
{
    EmberGateway* adapter = m_join->takeAdapter();
    if (!adapter || m_closing)
        return false;
    killDiagnoseFixtureThread();
    const PMU* record = fixtureRecord();
    if (!record) {
        recordGone();
        return false;
    }
    // The run's own copy of the record as it is now; what it learns goes back by the map's road.
    m_remote = remoteFormOf(*record);
    m_remote->setGateway(adapter);
    m_connected = false;
    m_wirelessRun = true;
    // The connecting read is the worker's first exchange; the status says it is under way
    // and Done ends it.
    m_connecting = true;
    m_connectResult = KXResult::Failure;
    makeWorker();
    // Its end, on its own thread, ends the hold: also when it was handed off or never connected.
    connect(m_thread, &QThread::finished, m_thread, [hold] { hold->end(); }, Qt::DirectConnection);
    m_thread->connectFirst();
    m_thread->start(QThread::InheritPriority);
    return true;
}

QString DiagnoseFixtureDialog::serialText() const
{
    return QStringLiteral("%1").arg(m_serial, 8, 16, QLatin1Char('0')).toUpper();
}

void DiagnoseFixtureDialog::slotFixtureConnected(int result)
{
    if (!m_thread || sender() != m_thread || !m_connecting)
        return;
    m_connectResult = result;
    if (result != KXResult::Success)
        return;  // the worker ends; its end says why
    m_connecting = false;
    m_status->setText(tr("Fixture %1 connected.").arg(serialText()));
    m_connected = true;
    startLines();
}

void DiagnoseFixtureDialog::connectFailed(int result)
{
    if (KXResult(result) == KXResult::UsbDisconnected) {
        m_status->setText(tr("USB Wireless Adapter disconnected"));
        m_remote->setGateway(nullptr);
        GlobalGateway::Instance()->deleteGateway();
        m_join->slot_gatewayDeleted();
        return;
    }
    m_status->setText(tr("Failed to connect to Fixture %1.").arg(serialText()));
}

void DiagnoseFixtureDialog::startLines()
{
    m_usb->setEnabled(false);
    m_wireless->setEnabled(false);
    slotLogMessage(tr("-- Starting diagnosis --"), false);
    slotLogMessage(versionLine(), false);
}

void DiagnoseFixtureDialog::makeWorker()
{
    killDiagnoseFixtureThread();
    m_workerAdapter = m_wirelessRun ? m_join->heldAdapter() : nullptr;
    // Only the wireless run's findings go to the map: the cable's unit may be another.
    m_thread = new DiagnoseFixtureThread(m_wirelessRun ? m_remote.get() : nullptr, m_wirelessRun ? nullptr : m_usbPmu,
                                         m_wirelessRun ? m_model : nullptr, this, m_support);
}

void DiagnoseFixtureDialog::diagnoseFixture()
{
    startLines();
    if (m_support && m_usbPmu) {
        slotLogMessage(QString(), false);
        const QString name = QStringLiteral("Fixture %1 ").arg(m_usbPmu->getEESNStr())
                             + KXClock::current()->currentDateTime().date().toString(QStringLiteral("yyyyMMdd"))
                             + QStringLiteral(".txt");
        const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).filePath(name);
        // An older report of the same name is replaced whole, when this one ends.
        auto file = std::make_unique<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly)) {
            Prompts::critical(this, tr("File Error"), tr("Could not create file\n%1").arg(path));
            return;
        }
        m_file = std::move(file);
        m_written.clear();
        m_reportPath = path;
        m_fileMode = true;
    }
    makeWorker();
    m_thread->start(QThread::InheritPriority);
}

void DiagnoseFixtureDialog::closeReportFile(ReportEnd end)
{
    m_fileMode = false;
    if (!m_file)
        return;
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    const QByteArray written = std::exchange(m_written, {});
    // A report cut short never replaces an older complete one: Done or a close drops it, a run
    // the cable or the unit ended keeps it beside, under a name that says so.
    if (end != ReportEnd::Complete) {
        file->cancelWriting();
        if (end == ReportEnd::Stopped) {
            KXDebug(1, Q_FUNC_INFO) << "Report not ended, dropped:" << m_reportPath;
            return;
        }
        const QString path = incompletePath(m_reportPath);
        KXDebug(1, Q_FUNC_INFO) << "Report cut short, kept as" << path;
        file = std::make_unique<QSaveFile>(path);
        if (file->open(QIODevice::WriteOnly))
            file->write(written);
    }
    if (!file->commit()) {
        KXDebug(1, Q_FUNC_INFO) << "Could not write" << file->fileName() << file->errorString();
        if (!m_closing)
            Prompts::critical(this, tr("File Error"), tr("Could not write file\n%1").arg(file->fileName()));
    }
}

QString DiagnoseFixtureDialog::incompletePath(const QString& reportPath)
{
    QString path = reportPath;
    if (path.endsWith(QLatin1String(".txt")))
        path.chop(4);
    return path + QStringLiteral(" incomplete.txt");
}

void DiagnoseFixtureDialog::slotDiagnoseFixtureThreadFinished()
{
    // One handed off earlier ended while a newer run goes on: nothing of that run's.
    if (m_thread && sender() != m_thread)
        return;
    // Past its run: only the thread's exit is waited for.
    if (m_thread)
        m_thread->wait();
    // While closing, the close keeps or drops the report; else only a run that reached its
    // end replaces an older report of the name.
    if (m_support && !m_closing)
        closeReportFile(m_thread && m_thread->reachedEnd() ? ReportEnd::Complete : ReportEnd::CutShort);
    if (m_closing) {
        killDiagnoseFixtureThread();
        return;
    }
    if (m_connecting) {
        // The connecting read failed: no report was begun.
        m_connecting = false;
        killDiagnoseFixtureThread();
        connectFailed(m_connectResult);
        return;
    }
    repaint();
    slotLogMessage(tr("-- Register Dump complete --"), false);
    const bool wireless = m_wirelessRun;
    killDiagnoseFixtureThread();
    if (!wireless && m_usbPmu) {
        slotLogMessage(tr("-- Please disconnect the fixture --"), false);
        waitForDisconnect();
    } else {
        setChooserEnabled(true);
        m_wireless->setEnabled(fixtureRecord() != nullptr);
    }
    if (wireless)
        m_usb->setEnabled(true);
}

void DiagnoseFixtureDialog::waitForDisconnect()
{
    if (PressWork::isRunning(m_usbPress))
        return;
    if (m_usbPmu && !m_closing) {
        // The fixture is the worker's while it asks; it comes back while still on the cable.
        struct Check
        {
            std::unique_ptr<PMU_USB> usb;
            bool attached = false;
        };
        auto check = std::make_shared<Check>();
        m_agent->m_pmus.removeOne(m_usbPmu);
        check->usb.reset(std::exchange(m_usbPmu, nullptr));
        m_usbPress = PressWork::startThen(
            this, QStringLiteral("troubleshoot unplug check"),
            [check] {
                check->usb->setTimeoutMs(s_unplugCommandMs);
                QString text;
                check->attached = check->usb->getRegister(PMU_FIRMWARE_VERSION, text).isSuccess();
            },
            [this, check] {
                if (check->attached && !m_closing) {
                    m_usbPmu = check->usb.release();
                    m_agent->m_pmus.append(m_usbPmu);
                    m_watchTimer->start();
                    return;
                }
                check->usb.reset();
                fixtureDisconnected();
            },
            check);
        return;
    }
    fixtureDisconnected();
}

void DiagnoseFixtureDialog::fixtureDisconnected()
{
    killDiagnoseFixtureThread();
    m_usb->setEnabled(true);
    slotLogMessage(tr("-- Fixture disconnected --\n"), false);
    if (m_support && !m_closing)
        m_restartTimer->start();
}

void DiagnoseFixtureDialog::killDiagnoseFixtureThread()
{
    KXDebug(100, Q_FUNC_INFO);
    if (!m_thread)
        return;
    DiagnoseFixtureThread* worker = std::exchange(m_thread, nullptr);
    // Every wait of the worker ends at its stop flag; the dump looks at it before each event.
    worker->cancel();
    // The window's thread gives it the grace only.
    if (worker->stop(KXWorker::s_graceMs)) {
        delete worker;
        m_workerAdapter.reset();
        return;
    }
    // Still in a device exchange: it ends on its own with the record it reads. The cable's
    // leaves the agent when the dialog is closing.
    std::shared_ptr<PMU> cable;
    if (m_closing && m_usbPmu && m_agent->m_pmus.removeAll(m_usbPmu) > 0)
        cable.reset(std::exchange(m_usbPmu, nullptr));
    // It keeps the adapter it reads through, so that an unplug cannot take it away under it,
    // and the adapter stays on its network until it has ended.
    m_join->leaveAfter(worker);
    KXWorker::stopAndDelete(
        worker, 0,
        std::make_shared<std::tuple<std::shared_ptr<PMU_Remote>, std::shared_ptr<PMU>, std::shared_ptr<EmberGateway>>>(
            m_remote, cable, std::exchange(m_workerAdapter, nullptr)));
}

void DiagnoseFixtureDialog::reject()
{
    m_closing = true;
    for (KXClockTimer* t : {m_searchTimer, m_watchTimer, m_restartTimer, m_wirelessTimer, m_startTimer})
        t->stop();
    // A run that ended by itself before Done wrote its whole report, or what the cable or the
    // unit let it write.
    const bool byItself = m_thread && m_thread->isFinished() && !m_thread->isCancelled();
    const ReportEnd end =
        !byItself ? ReportEnd::Stopped : m_thread->reachedEnd() ? ReportEnd::Complete : ReportEnd::CutShort;
    killDiagnoseFixtureThread();
    // The lines and values the run sent before it ended.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    closeReportFile(end);
    QDialog::reject();
}
