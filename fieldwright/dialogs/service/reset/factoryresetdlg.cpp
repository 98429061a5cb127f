#include "factoryresetdlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <atomic>

#include "cablesearch.h"
#include "closework.h"
#include "dialoghost.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "factoryresetthread.h"
#include "globalgateway.h"
#include "gwcommandquestions.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "levkeypad.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "prompts.h"
#include "rvmodel.h"
#include "sensor.h"

namespace {

const QColor kGreen(0, 128, 0);

// What a worker left to end on its own still uses: the adapter and the cable's record.
struct WorkerRecords
{
    std::shared_ptr<EmberGateway> adapter;
    std::unique_ptr<PMU> usbPmu;
};

QCheckBox* optionBox(const QString& name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(true);
    return box;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

FactoryResetDlg::FactoryResetDlg(RVModel* model, const QList<QUuid>& uuids, DialogHost& host, QWidget* parent)
    : QDialog(parent), m_model(model), m_uuids(uuids), m_host(host), m_hasItems(!uuids.isEmpty())
{
    buildForm();
    setWindowTitle(m_uuids.size() == 1 ? tr("Reset Item") : tr("Reset Items"));
    m_beginWireless->setEnabled(m_hasItems);
    if (!m_hasItems)
        m_beginUsb->setDefault(true);
    reset_page_setup();
    progress_page_setup();
    reset_page_start();
}

FactoryResetDlg::~FactoryResetDlg()
{
    m_closing = true;
    endWorker();
    m_adapter = nullptr;
    m_usbPmu.reset();
    m_agent.reset();
}

void FactoryResetDlg::buildForm()
{
    setObjectName(QStringLiteral("FactoryResetDlg"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("header_text_label"));
    m_header->setWordWrap(true);
    QFont big = m_header->font();
    big.setBold(true);
    m_header->setFont(big);
    layout->addWidget(m_header);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("topLevel_stackedWidget"));
    layout->addWidget(m_pages, 1);

    auto* resetPage = new QWidget(m_pages);
    resetPage->setObjectName(QStringLiteral("reset_page"));
    auto* r = new QVBoxLayout(resetPage);
    m_log = optionBox(QStringLiteral("reset_log_checkBox"), tr("Clear Event Log"), resetPage);
    m_usage = optionBox(QStringLiteral("reset_usage_checkBox"), tr("Clear Usage Data"), resetPage);
    m_rtc = optionBox(QStringLiteral("reset_rtc_checkBox"), tr("Reset Real-Time Clock (to match this PC)"), resetPage);
    m_name = optionBox(QStringLiteral("reset_name_checkBox"), tr("Reset Fixture Name"), resetPage);
    m_actInactDelay = optionBox(QStringLiteral("reset_actinactdelay_checkBox"),
                                tr("Reset Active/Inactive/Delay (use DIP switch settings)"), resetPage);
    m_ramp = optionBox(QStringLiteral("reset_rampspeed_checkBox"), tr("Reset Ramp Up/Down Speed"), resetPage);
    m_daylight = optionBox(QStringLiteral("reset_daylight_checkBox"), tr("Reset Daylight Harvesting"), resetPage);
    m_network = optionBox(QStringLiteral("reset_network_checkBox"), tr("Reset to Factory Default Network"), resetPage);
    m_all = optionBox(QStringLiteral("reset_all_checkBox"), tr("All"), resetPage);
    for (QCheckBox* box : {m_log, m_usage, m_rtc, m_name, m_actInactDelay, m_ramp, m_daylight, m_network, m_all})
        r->addWidget(box);
    r->addStretch(1);
    auto* rb = new QHBoxLayout;
    m_resetCancel = button(QStringLiteral("reset_cancel_pushButton"), tr("Cancel"), resetPage);
    m_beginUsb = button(QStringLiteral("reset_begin_usb_pushButton"), tr("Reset via USB"), resetPage);
    m_beginWireless = button(QStringLiteral("reset_begin_wireless_pushButton"), tr("Reset Wirelessly"), resetPage);
    rb->addWidget(m_resetCancel);
    rb->addStretch(1);
    rb->addWidget(m_beginUsb);
    rb->addWidget(m_beginWireless);
    r->addLayout(rb);
    m_pages->addWidget(resetPage);

    auto* progressPage = new QWidget(m_pages);
    progressPage->setObjectName(QStringLiteral("progress_page"));
    auto* p = new QVBoxLayout(progressPage);
    m_total_label = new QLabel(progressPage);
    m_total_label->setObjectName(QStringLiteral("progress_total_label"));
    m_bar = new QProgressBar(progressPage);
    m_bar->setObjectName(QStringLiteral("progress_total_progressBar"));
    m_logEdit = new QTextEdit(progressPage);
    m_logEdit->setObjectName(QStringLiteral("progress_log_textEdit"));
    m_logEdit->setReadOnly(true);
    p->addWidget(m_total_label);
    p->addWidget(m_bar);
    p->addWidget(m_logEdit, 1);
    auto* pb = new QHBoxLayout;
    m_progressCancel = button(QStringLiteral("progress_cancel_pushButton"), tr("Cancel"), progressPage);
    m_retry = button(QStringLiteral("progress_retry_pushButton"), tr("Retry"), progressPage);
    m_done = button(QStringLiteral("progress_done_pushButton"), tr("Done"), progressPage);
    m_done->setDefault(true);
    pb->addWidget(m_progressCancel);
    pb->addStretch(1);
    pb->addWidget(m_retry);
    pb->addWidget(m_done);
    p->addLayout(pb);
    m_pages->addWidget(progressPage);
    resize(460, 380);
}

QList<QCheckBox*> FactoryResetDlg::optionBoxes() const
{
    return {m_log, m_usage, m_rtc, m_name, m_actInactDelay, m_ramp, m_daylight, m_network};
}

// ---- first page ----

void FactoryResetDlg::reset_page_setup()
{
    connect(m_resetCancel, &QPushButton::clicked, this, &FactoryResetDlg::reject);
    connect(m_beginWireless, &QPushButton::clicked, this, &FactoryResetDlg::reset_page_wireless_finish);
    connect(m_beginUsb, &QPushButton::clicked, this, &FactoryResetDlg::reset_page_usb_finish);
    for (QCheckBox* box : optionBoxes())
        connect(box, &QCheckBox::clicked, this, &FactoryResetDlg::reset_update_all_and_next_buttons);
    connect(m_all, &QCheckBox::toggled, this, &FactoryResetDlg::on_reset_all_checkBox_toggled);
    m_name->hide();
}

void FactoryResetDlg::reset_page_start()
{
    m_pages->setCurrentIndex(0);
    m_header->setText(tr("Select items to reset"));
    for (QCheckBox* box : {m_log, m_usage, m_rtc, m_actInactDelay, m_network})
        box->setChecked(true);
    m_name->setChecked(false);
    QMetaObject::invokeMethod(this, &FactoryResetDlg::reset_update_all_and_next_buttons, Qt::QueuedConnection);
}

void FactoryResetDlg::reset_update_all_and_next_buttons()
{
    int visible = 0;
    int checked = 0;
    for (QCheckBox* box : optionBoxes()) {
        if (box->isHidden())
            continue;
        ++visible;
        checked += box->isChecked();
    }
    const QSignalBlocker blocker(m_all);
    if (checked == 0) {
        m_all->setChecked(false);
        m_beginWireless->setEnabled(false);
        m_beginUsb->setEnabled(false);
        return;
    }
    if (checked == visible)
        m_all->setChecked(true);
    m_beginWireless->setEnabled(m_hasItems);
    m_beginUsb->setEnabled(true);
}

void FactoryResetDlg::on_reset_all_checkBox_toggled(bool checked)
{
    for (QCheckBox* box : optionBoxes())
        if (!box->isHidden())
            box->setChecked(checked);
    reset_update_all_and_next_buttons();
}

int FactoryResetDlg::options() const
{
    int bits = 0;
    const std::pair<QCheckBox*, int> table[] = {
        {m_usage, FactoryResetThread::ResetUsage},
        {m_log, FactoryResetThread::ResetLog},
        {m_actInactDelay, FactoryResetThread::ResetActiveInactiveDelay},
        {m_rtc, FactoryResetThread::ResetClock},
        {m_network, FactoryResetThread::ResetNetwork},
        {m_ramp, FactoryResetThread::ResetRampSpeed},
        {m_daylight, FactoryResetThread::ResetDaylight},
    };
    for (const auto& [box, bit] : table)
        if (box->isChecked())
            bits |= bit;
    return bits;  // the name box stays hidden and unchecked: bit 32 is never set
}

void FactoryResetDlg::reset_page_wireless_finish()
{
    if (m_uuids.size() >= 2) {
        const QMessageBox::StandardButton answer =
            Prompts::warning(this, tr("Confirm Reset"), tr("Are you sure you want to reset %1 items?").arg(m_uuids.size()),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            reject();
            return;
        }
    }
    m_usbMode = false;
    progress_page_start();
}

void FactoryResetDlg::reset_page_usb_finish()
{
    m_usbMode = true;
    progress_page_start();
}

// ---- second page ----

void FactoryResetDlg::progress_page_setup()
{
    connect(m_progressCancel, &QPushButton::clicked, this, &FactoryResetDlg::reject);
    connect(m_retry, &QPushButton::clicked, this, &FactoryResetDlg::progress_page_start);
    connect(m_done, &QPushButton::clicked, this, &FactoryResetDlg::progress_page_finish);
    if (!m_model)
        return;
    for (const QUuid& uuid : std::as_const(m_uuids)) {
        if (PMU* pmu = m_model->getPMUbyUUID(uuid)) {
            if (qobject_cast<PMU_Remote*>(pmu))
                m_pmus << pmu->m_EEsn;
        } else if (Sensor* sensor = m_model->getSensorByUUID(uuid)) {
            m_sensors << sensor->m_EEsn;
        } else if (LevKeypad* keypad = m_model->getLevKeypadByUUID(uuid)) {
            m_keypads << keypad->m_EEsn;
        } else {
            KXDebug(1, Q_FUNC_INFO) << "BUG! Failed to get item for uuid" << uuid;
        }
    }
}

void FactoryResetDlg::progress_page_start()
{
    m_pages->setCurrentIndex(1);
    m_header->setText(tr("Resetting Items"));
    m_retry->setEnabled(false);
    m_done->setEnabled(false);
    repaint();
    KXClock* clock = KXClock::current();
    if (m_usbMode) {
        m_total_label->setText(tr("Detecting Item via USB"));
        clock->singleShot(s_stepMs, this, [this] { progress_findUSBFixture(); });
    } else {
        m_total_label->setText(tr("Discovering USB Wireless Adapter"));
        clock->singleShot(s_stepMs, this, [this] { progress_findGateway(); });
    }
}

void FactoryResetDlg::progress_findGateway()
{
    if (m_closing)
        return;
    m_adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (!m_adapter) {
        reject();
        return;
    }
    progress_page_begin_updating_fixtures();
}

bool FactoryResetDlg::cableAtWork() const
{
    return PressWork::isRunning(m_usbPress);
}

void FactoryResetDlg::progress_findUSBFixture()
{
    if (m_closing || PressWork::isRunning(m_usbPress))
        return;
    if (!m_agent)
        m_agent = std::make_unique<DiscoveryAgent>();
    // A cable record of an earlier run goes before the ports are searched again.
    m_usbPmu.reset();
    m_agent->clearLists();
    m_usbPress = CableSearch::startThen(
        this, QStringLiteral("reset cable search"), [this](std::unique_ptr<PMU_USB> found) {
            if (m_closing)
                return;
            if (!found) {
                KXClock::current()->singleShot(s_searchMs, this, [this] { progress_findUSBFixture(); });
                return;
            }
            // Only this dialog frees it.
            m_usbPmu = std::move(found);
            m_usbDone = false;
            m_pmus.clear();
            m_sensors.clear();
            m_keypads.clear();
            m_adapter = nullptr;
            progress_page_begin_updating_fixtures();
        });
}

void FactoryResetDlg::progress_page_begin_updating_fixtures()
{
    QList<PMU*> pmus;
    QList<Sensor*> sensors;
    QList<LevKeypad*> keypads;
    if (m_usbMode) {
        pmus << m_usbPmu.get();
    } else if (m_model) {
        // The map's records as they are now, read here; the worker takes copies. What the map
        // no longer has is not reset.
        const auto gone = [](quint64 sn) {
            KXDebug(1, Q_FUNC_INFO) << "The map has no record of"
                                    << QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper() << "any more";
            return true;
        };
        m_pmus.removeIf([&](quint64 sn) {
            if (PMU* p = m_model->getPMUbySN(sn)) {
                pmus << p;
                return false;
            }
            return gone(sn);
        });
        m_sensors.removeIf([&](quint64 sn) {
            if (Sensor* s = m_model->getSensorBySN(sn)) {
                sensors << s;
                return false;
            }
            return gone(sn);
        });
        m_keypads.removeIf([&](quint64 sn) {
            if (LevKeypad* k = m_model->getLevKeypadBySN(quint32(sn))) {
                keypads << k;
                return false;
            }
            return gone(sn);
        });
    }
    m_completed = 0;
    m_total = itemsLeft();
    m_total_label->setText(tr("0/%1 Items Complete").arg(m_total));
    m_bar->setRange(0, m_total);
    m_bar->setValue(0);
    m_progressCancel->setEnabled(true);
    m_retryAllowed = false;
    m_retry->setEnabled(false);
    m_done->setEnabled(false);

    // What the units take reaches the records of the map the run began on by the map's road,
    // also from a worker that ends after the dialog has gone.
    m_worker = new FactoryResetThread(options(), m_usbMode ? nullptr : m_adapter, m_model, pmus, sensors, keypads,
                                      this);
    m_worker->start(QThread::InheritPriority);
}

int FactoryResetDlg::itemsLeft() const
{
    const int cable = m_usbPmu && !m_usbDone ? 1 : 0;
    return int(m_pmus.size() + m_sensors.size() + m_keypads.size()) + cable;
}

void FactoryResetDlg::itemDone()
{
    ++m_completed;
    m_total_label->setText(tr("%1/%2 Items Complete").arg(m_completed).arg(m_total));
    m_bar->setValue(m_completed);
}

void FactoryResetDlg::fixtureSucceeded(quint64 sn)
{
    itemDone();
    if (m_usbMode) {
        // The worker may still use the cable record: it goes when the run has ended.
        m_usbDone = true;
        return;
    }
    m_pmus.removeAll(sn);
}

void FactoryResetDlg::sensorSucceeded(quint64 sn)
{
    itemDone();
    m_sensors.removeAll(sn);
}

void FactoryResetDlg::keypadSucceeded(quint64 sn)
{
    itemDone();
    m_keypads.removeAll(sn);
}

void FactoryResetDlg::slotFactoryResetThreadFinished()
{
    if (!m_worker)
        return;
    m_worker->wait();
    m_retryAllowed = m_worker->failures() > 0;
    m_runMark = m_worker->adapterMark();
    m_worker->deleteLater();
    m_worker = nullptr;
    m_adapter = nullptr;
    if (m_usbDone) {
        m_usbPmu.reset();
        m_usbDone = false;
    }
    m_progressCancel->setEnabled(false);
    m_retry->setEnabled(m_retryAllowed);
    m_done->setEnabled(true);
    repaint();
}

void FactoryResetDlg::progress_page_finish()
{
    reject();
}

void FactoryResetDlg::slotShowNeedCoordinationDialog(const QString& nwid)
{
    answerCoordinationQuestion(m_worker, this, nwid);
}

void FactoryResetDlg::slotShowBifurcatedNetworkDialog()
{
    FactoryResetThread* worker = m_worker;
    if (worker)
        answerBifurcationQuestion(worker, this, worker->splitSegments(),
                                  [worker](quint16 panId) { worker->setPanId(panId); });
}

void FactoryResetDlg::endWorker()
{
    FactoryResetThread* w = std::exchange(m_worker, nullptr);
    if (!w)
        return;
    w->cancel();
    // Its questions and its end are the dialog's no more; its log lines still show here while
    // the dialog lives, and what the units took goes to the map's records.
    disconnect(w, &FactoryResetThread::sigShowNeedCoordinationDialog, this, nullptr);
    disconnect(w, &FactoryResetThread::sigShowBifurcatedNetworkDialog, this, nullptr);
    disconnect(w, &QThread::finished, this, nullptr);
    disconnect(w, &FactoryResetThread::sigfixtureSucceeded, this, nullptr);
    disconnect(w, &FactoryResetThread::sigsensorSucceeded, this, nullptr);
    disconnect(w, &FactoryResetThread::sigkeypadSucceeded, this, nullptr);
    // The adapter leaves its last network once the worker is done with it, unless a run begun
    // since has moved it: that run's network stays.
    auto left = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<AdapterMark> mark = w->adapterMark();
    // Within the bound of the worker's stop, as its own clean-up is.
    const qint64 closed = CloseWork::closedAt({w});
    const auto leave = [left, mark, closed] {
        if (!left->exchange(true))
            AdapterMark::leaveOffThread(mark, closed);
    };
    connect(w, &QThread::finished, QCoreApplication::instance(), leave, Qt::QueuedConnection);
    if (w->isFinished())
        QMetaObject::invokeMethod(QCoreApplication::instance(), leave, Qt::QueuedConnection);
    // Handed off at once: it ends on its own within the workers' bound, with what its run uses.
    KXWorker::stopAndDelete(
        w, 0, std::make_shared<WorkerRecords>(WorkerRecords {GlobalGateway::Instance()->holdGateway(), std::move(m_usbPmu)}));
}

void FactoryResetDlg::reject()
{
    m_closing = true;
    m_adapter = nullptr;
    if (m_worker) {
        endWorker();
    } else if (m_runMark) {
        // Only what this dialog's last run joined, unless moved since: an adapter this dialog
        // never joined may carry an older run's network, still in use.
        AdapterMark::leaveOffThread(m_runMark);
    }
    QDialog::reject();
}

// ---- log ----

void FactoryResetDlg::appendLog(const QString& text, const QColor& color)
{
    m_logEdit->setTextColor(color);
    m_logEdit->append(text);
    m_logEdit->setTextColor(Qt::black);
    m_logEdit->verticalScrollBar()->setValue(m_logEdit->verticalScrollBar()->maximum());
    KXDebug(90, Q_FUNC_INFO) << text;
}

void FactoryResetDlg::printToLog(const QString& text)
{
    appendLog(text, Qt::black);
}

void FactoryResetDlg::printToLogGreen(const QString& text)
{
    appendLog(text, kGreen);
}

void FactoryResetDlg::printToLogRed(const QString& text)
{
    appendLog(text, Qt::red);
}
