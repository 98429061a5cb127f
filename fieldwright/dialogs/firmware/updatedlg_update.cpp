// The update page: the gateways the nodes need, one worker per radio, the
// overall line and the log pane.

#include <QPointer>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTime>

#include "discoveryagent.h"
#include "embergateway.h"
#include "gateway.h"
#include "gatewaydiscovery.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxloglevel.h"
#include "pmu.h"
#include "pushwizardglobals.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "sensor.h"
#include "updatedlg.h"
#include "updatedlg_form.h"
#include "updatethread.h"
#include "workerquestion.h"

namespace {

constexpr int s_discoverySteps = 10;
constexpr int s_discoveryStepMs = 1000;
constexpr int s_firstWorkerRow = 2;
const QColor s_green(0, 128, 0);
const QColor s_red(255, 0, 0);

QString hex8(quint64 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

// The zone of a target node (fixture, else sensor); null when the map has neither or no zone.
RVZone* targetZone(RVModel* model, quint64 sn)
{
    if (PMU* f = model->getPMUbySN(sn))
        return model->getRVZonebyID(f->m_zoneId);
    if (Sensor* s = model->getSensorBySN(sn))
        return model->getRVZonebyID(s->m_zoneId);
    return nullptr;
}

}  // namespace

void UpdateDlg::update_page_setup() {}

void UpdateDlg::releaseRunGateways()
{
    if (!m_da)
        return;
    unbindRecordsFrom(m_da->m_gateways);
    m_da->clearLists();
}

void UpdateDlg::unbindRecordsFrom(const QList<Gateway*>& gateways)
{
    if (gateways.isEmpty() || !m_model)
        return;
    QMutexLocker locked(&m_model->recordLock());
    for (PMU* f : std::as_const(m_model->m_pmus))
        if (f->m_gateway && gateways.contains(f->m_gateway))
            f->setGateway(nullptr);
    for (Sensor* s : std::as_const(m_model->m_sensors))
        if (Gateway* g = s->getGateway(); g && gateways.contains(g))
            s->setGateway(nullptr);
}

void UpdateDlg::update_page_start()
{
    Ui_UpdateDlg& f = *m_form;
    if (kxLogLevel() >= 101)
        kxSetLogLevel(100);
    f.topLevel_stackedWidget->setCurrentWidget(f.update_page);
    f.header_text_label->setText(tr("Updating Firmware"));
    f.update_total_label->setText(tr("Discovering Gateways"));
    f.update_total_progressBar->setRange(0, 100);
    f.update_total_progressBar->setValue(0);
    if (!m_sampleRowDeleted) {
        delete f.update_exampleNetwork_label;
        delete f.update_exampleNetwork_progressBar;
        f.update_exampleNetwork_label = nullptr;
        f.update_exampleNetwork_progressBar = nullptr;
        m_sampleRowDeleted = true;
    }
    f.update_cancel_pushButton->setEnabled(true);
    m_cancelled = false;
    f.update_retry_pushButton->setEnabled(false);
    f.update_done_pushButton->setEnabled(false);
    m_discoveryAttempt = 0;
    releaseRunGateways();

    if (f.connectType_gateways_checkbox->isChecked()) {
        m_allStatic = true;
        bool found = false;
        for (quint64 sn : std::as_const(m_targets)) {
            RVZone* zone = targetZone(m_model, sn);
            RVNetwork* network = zone ? m_model->getRVNetworkByNwid(zone->m_networkId) : nullptr;
            if (!network || network->m_gatewayUuid.isNull())
                continue;
            Gateway* record = m_model->getGatewaybyUUID(network->m_gatewayUuid);
            if (!record || record->m_dhcp) {
                m_allStatic = false;
                break;
            }
            found = true;
        }
        if (!found)
            m_allStatic = false;
    }
    KXClock::current()->singleShot(0, this, [this] { update_discover_gateways(); });
}

void UpdateDlg::connectStaticGateways()
{
    KXDebug(100, Q_FUNC_INFO) << "All gateways are static, so skip discovery";
    QList<QUuid> handled;
    QList<quint64> serials;
    for (quint64 sn : std::as_const(m_targets)) {
        RVZone* zone = targetZone(m_model, sn);
        RVNetwork* network = zone ? m_model->getRVNetworkByNwid(zone->m_networkId) : nullptr;
        if (!network || network->m_gatewayUuid.isNull() || handled.contains(network->m_gatewayUuid))
            continue;
        handled << network->m_gatewayUuid;
        Gateway* record = m_model->getGatewaybyUUID(network->m_gatewayUuid);
        if (!record)
            continue;
        KXDebug(1, Q_FUNC_INFO) << QStringLiteral("GO:Trying %1 (%2)").arg(hex8(record->m_sn), record->m_address);
        serials << record->m_sn;
    }
    if (!m_staticConnect) {
        m_staticConnect = new GatewayDiscovery(m_da.get(), this);
        // The run begins at the connection's end, as it would after discovery.
        connect(m_staticConnect, &GatewayDiscovery::sigStaticConnected, this, [this](int) {
            m_connectingStatic = false;
            update_page_begin_updating_fixtures();
        });
    }
    m_connectingStatic = true;
    m_staticConnect->connectStaticThen(this, m_model, serials);
}

void UpdateDlg::update_discover_gateways()
{
    Ui_UpdateDlg& f = *m_form;
    if (!f.connectType_gateways_checkbox->isChecked()) {
        update_page_begin_updating_fixtures();
        return;
    }
    if (m_allStatic) {
        connectStaticGateways();
        return;
    }
    if (m_discoveryAttempt == s_discoverySteps) {
        update_page_begin_updating_fixtures();
        return;
    }
    if (m_discoveryAttempt == 0) {
        for (const EthernetInterface* i : std::as_const(m_da->m_interfaces)) {
            KXDebug(100, Q_FUNC_INFO) << "discovering on interface" << i->humanReadableName << i->name
                                      << i->ip.toString() << i->broadcast.toString();
            m_da->setDiscoveryTarget(i->broadcast);
            m_da->discoverEtherDevices(true);
        }
    }
    if (m_cancelled) {
        f.update_cancel_pushButton->setEnabled(false);
        f.update_retry_pushButton->setEnabled(true);
        f.update_done_pushButton->setEnabled(true);
        printToLogBlack(f.update_log_textEdit, tr("Finished"), false);
        return;
    }
    ++m_discoveryAttempt;
    f.update_total_progressBar->setValue(m_discoveryAttempt * 10);
    KXClock::current()->singleShot(s_discoveryStepMs, this, [this] { update_discover_gateways(); });
}

void UpdateDlg::addWorkerRow(int row, QLabel*& label, QProgressBar*& bar)
{
    QWidget* contents = m_form->update_gridLayout->parentWidget();
    label = new QLabel(contents);
    bar = new QProgressBar(contents);
    bar->setValue(0);
    m_form->update_gridLayout->addWidget(label, row, 0);
    m_form->update_gridLayout->addWidget(bar, row, 1);
}

UpdateThread* UpdateDlg::startWorker(const QString& name, Gateway* gateway, int row, const QList<quint32>& serials)
{
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    addWorkerRow(row, label, bar);
    label->setObjectName(QStringLiteral("worker_label_%1").arg(name));
    label->setText(name);
    bar->setObjectName(QStringLiteral("worker_progressBar_%1").arg(name));
    auto* w = new UpdateThread(name, gateway, m_fwTarget, m_fwVersion, m_fwVersionStr, m_package, m_image, label,
                               bar, m_form->update_log_textEdit, m_model, serials, this);
    w->setObjectName(QStringLiteral("worker_%1").arg(name));
    w->holdPackage(m_packageHold);
    m_workerRows.insert(w, {label, bar});
    return w;
}

void UpdateDlg::update_page_begin_updating_fixtures()
{
    Ui_UpdateDlg& f = *m_form;
    QTextEdit* log = f.update_log_textEdit;
    const bool useGateways = f.connectType_gateways_checkbox->isChecked();
    const bool useAdapter = f.connectType_usbWireless_checkbox->isChecked();

    QList<Gateway*> announced;
    QMutexLocker locked(&m_model->recordLock());
    for (quint64 sn : std::as_const(m_targets)) {
        PMU* fixture = m_model->getPMUbySN(sn);
        Sensor* sensor = fixture ? nullptr : m_model->getSensorBySN(sn);
        RVZone* zone = fixture ? m_model->getRVZonebyID(fixture->m_zoneId)
                               : sensor ? m_model->getRVZonebyID(sensor->m_zoneId) : nullptr;
        if (!zone) {
            printToLogRed(log, tr("ERROR: Can't find zone for %1").arg(hex8(sn)), false);
            return;
        }
        RVNetwork* network = m_model->getRVNetworkByNwid(zone->m_networkId);
        if (!network) {
            printToLogRed(log, tr("ERROR: Can't find network for %1").arg(zone->m_name), false);
            return;
        }
        Gateway* record = m_model->getGatewaybyUUID(network->m_gatewayUuid);
        if (fixture)
            fixture->setGateway(nullptr);
        else if (sensor)
            sensor->setGateway(nullptr);
        if (!record)
            continue;
        for (Gateway* g : std::as_const(m_da->m_gateways)) {
            if (g->getSN() != record->m_sn)
                continue;
            if (fixture)
                fixture->setGateway(g);
            else if (sensor)
                sensor->setGateway(g);
            g->m_networkId = record->m_networkId;
            if (!announced.contains(g)) {
                announced << g;
                printToLogBlack(log, tr("Ethernet Gateway %1 at %2 on %3").arg(hex8(g->getSN()), g->getAddress(),
                                                                              g->getNetworkID()),
                                false);
            }
            break;
        }
    }
    const auto boundGateway = [this](quint64 sn) -> Gateway* {
        if (PMU* fixture = m_model->getPMUbySN(sn))
            return fixture->m_gateway;
        if (Sensor* sensor = m_model->getSensorBySN(sn))
            return sensor->getGateway();
        return nullptr;
    };

    m_total = int(m_targets.size());
    m_succeeded = 0;
    m_retryAllowed = false;
    f.update_total_progressBar->setRange(0, m_total);
    f.update_total_progressBar->setValue(0);
    f.update_total_label->setText(tr("0/%1 Complete").arg(m_total));
    f.update_cancel_pushButton->setEnabled(true);
    f.update_retry_pushButton->setEnabled(false);
    f.update_done_pushButton->setEnabled(false);

    QList<quint32> adapterList;
    QStringList reported;
    for (quint64 sn : std::as_const(m_targets)) {
        Gateway* bound = boundGateway(sn);
        if (useGateways && bound && m_da->m_gateways.contains(bound))
            continue;
        adapterList << quint32(sn);
        RVZone* zone = targetZone(m_model, sn);
        if (!zone) {
            PMU* fixture = m_model->getPMUbySN(sn);
            Sensor* sensor = fixture ? nullptr : m_model->getSensorBySN(sn);
            printToLogRed(log,
                          tr("ERROR: Can't find zone for %1")
                              .arg(fixture ? fixture->m_mapName : sensor ? sensor->m_mapName : hex8(sn)),
                          false);
            return;
        }
        if (useGateways && !reported.contains(zone->m_networkId)) {
            reported << zone->m_networkId;
            printToLogRed(log, tr("No Ethernet Gateway found for %1").arg(zone->m_networkId), false);
            m_gatewayProblem = true;
        }
    }
    locked.unlock();

    QList<UpdateThread*> started;
    if (!adapterList.isEmpty() && useAdapter) {
        m_usbGateway = GlobalGateway::Instance()->getGateway(this, true);
        if (!m_usbGateway) {
            printToLogRed(log, tr("No USB Wireless Adapter found"), false);
            adapterList.clear();
        } else {
            printToLogBlack(log, tr("USB Wireless Adapter found"), false);
            m_usbThread = startWorker(QStringLiteral("USB"), m_usbGateway,
                                      int(m_da->m_gateways.size()) + s_firstWorkerRow, adapterList);
            if (!m_usbThread) {
                printToLogRed(log, tr("ERROR: Can't allocate USB Wireless Adapter update thread."), false);
                return;
            }
            if (m_specificTargetPMU)
                m_usbThread->m_skipWirelessJoin = true;
            started << m_usbThread;
        }
    }

    int row = s_firstWorkerRow;
    for (Gateway* g : std::as_const(m_da->m_gateways)) {
        QList<quint32> mine;
        for (quint64 sn : std::as_const(m_targets))
            if (boundGateway(sn) == g)
                mine << quint32(sn);
        if (mine.isEmpty())
            continue;
        UpdateThread* w = startWorker(g->getNetworkID(), g, row++, mine);
        m_threads << w;
        started << w;
    }
    for (UpdateThread* w : std::as_const(started)) {
        watchWorker(w);
        w->start(QThread::InheritPriority);
    }

    if (started.isEmpty()) {
        f.update_cancel_pushButton->setEnabled(false);
        f.update_retry_pushButton->setEnabled(true);
        f.update_done_pushButton->setEnabled(true);
        printToLogRed(log,
                      !useAdapter || m_specificTargetPMU
                          ? tr("ERROR - No appropriate interface found")
                          : tr("ERROR - No appropriate wireless communication devices found"),
                      false);
        printToLogBlack(log, tr("Finished"), false);
        if (m_gatewayProblem) {
            printToLogRed(log, gatewayIPInstructionStr(), false);
            m_gatewayProblem = false;
        }
        return;
    }
    if (m_cancelled)
        update_reset_ui_and_kill_threads();
}

void UpdateDlg::update_resetUI()
{
    Ui_UpdateDlg& f = *m_form;
    f.update_total_label->setText(tr("%2 Fixtures Remaining").arg(m_targets.size()));
    f.update_total_progressBar->setValue(0);
    f.update_cancel_pushButton->setEnabled(false);
}

void UpdateDlg::update_reset_ui_and_kill_threads()
{
    emit sigResetUI();
    if (m_usbThread)
        m_usbThread->cancel();
    for (UpdateThread* w : std::as_const(m_threads))
        w->cancel();
}

void UpdateDlg::update_page_finish()
{
    reject();
}

void UpdateDlg::nodeSucceeded(unsigned int serial)
{
    emit sigMapChanged();
    ++m_succeeded;
    QString line = tr("%1/%2 Complete").arg(m_succeeded).arg(m_total);
    {
        QMutexLocker locked(&m_model->recordLock());
        if (PMU* fixture = m_model->getPMUbySN(serial))
            fixture->m_tbv = true;
        else if (Sensor* sensor = m_model->getSensorBySN(serial))
            sensor->m_tbv = true;
    }
    m_targets.removeOne(quint64(serial));
    int seconds = 0;
    if (m_usbThread)
        seconds = qMax(seconds, m_usbThread->secondsRemaining());
    for (UpdateThread* w : std::as_const(m_threads))
        seconds = qMax(seconds, w->secondsRemaining());
    if (seconds > 0)
        line += QStringLiteral(" [%1:%2:%3 remaining]")
                    .arg(seconds / 3600)
                    .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    m_form->update_total_label->setText(line);
    m_form->update_total_progressBar->setValue(m_succeeded);
}

void UpdateDlg::slotNewFirmware(unsigned long serial, unsigned long long version)
{
    recordNewFirmware(m_model, serial, version);
}

void UpdateDlg::recordNewFirmware(RVModel* model, unsigned long serial, unsigned long long version)
{
    QMutexLocker locked(&model->recordLock());
    if (PMU* fixture = model->getPMUbySN(serial))
        fixture->m_EEfwRevDate = version;
    else if (Sensor* sensor = model->getSensorBySN(serial))
        sensor->m_EEfwRevDate = version;
    else
        KXDebug(1, Q_FUNC_INFO) << "Bug: got new firmware signal but sn not found:" << serial;
}

// Queued from the workers, so the list is read on this thread only.
void UpdateDlg::cancelIfRemainingThreadsDoneWithFirstPass()
{
    if (m_usbThread && !m_usbThread->m_firstPassDone)
        return;
    for (UpdateThread* w : std::as_const(m_threads))
        if (!w->m_firstPassDone)
            return;
    update_reset_ui_and_kill_threads();
}

void UpdateDlg::slotUpdateThreadFinished()
{
    auto* w = qobject_cast<UpdateThread*>(sender());
    if (!w || (w != m_usbThread && !m_threads.contains(w)))
        return;
    Ui_UpdateDlg& f = *m_form;
    m_threads.removeAll(w);
    w->wait();
    if (!w->remainingSerials().isEmpty())
        m_retryAllowed = true;
    qDeleteAll(m_workerRows.take(w));
    if (w == m_usbThread)
        m_usbThread = nullptr;
    else if (w->m_gatewayUnresponsive)
        m_gatewayProblem = true;
    w->deleteLater();
    // While the adapter worker runs, only the first-pass check follows.
    if (!m_usbThread && m_threads.isEmpty()) {
        f.update_cancel_pushButton->setEnabled(false);
        f.update_retry_pushButton->setEnabled(m_retryAllowed);
        f.update_done_pushButton->setEnabled(true);
        printToLogBlack(f.update_log_textEdit, tr("Finished"), false);
        if (!m_targets.isEmpty() && m_gatewayProblem) {
            printToLogRed(f.update_log_textEdit, gatewayIPInstructionStr(), false);
            m_gatewayProblem = false;
        }
    }
    cancelIfRemainingThreadsDoneWithFirstPass();
}

void UpdateDlg::slotShowNeedCoordinationDialog(QString networkId)
{
    // The worker that asked, if it is still there once the box is answered.
    const QPointer<UpdateThread> asking = m_usbThread;
    int answer = 0;
    if (WorkerQuestion::ask(this, asking, [&] { answer = int(GlobalGateway::allowWirelessCoordinationDialog(networkId)); }))
        asking->answer(answer);
}

void UpdateDlg::slotShowBifurcatedNetworkDialog()
{
    const QPointer<UpdateThread> w = qobject_cast<UpdateThread*>(sender());
    if (!w) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: updateThread null:";
        return;
    }
    if (!qobject_cast<EmberGateway*>(w->gateway())) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: egw null:";
        w->answer(int(QMessageBox::Cancel));
        return;
    }
    // The segments the worker's own join found, whatever joins ran on the adapter since.
    const QStringList segments = w->m_split;
    QString choice;
    bool chosen = false;
    // Not asked, or closed with the dialog or the worker: the answer goes nowhere.
    if (!WorkerQuestion::ask(this, w, [&] { chosen = GlobalGateway::askForBifurcatedJoin(segments, this, choice); }))
        return;
    if (!chosen) {
        w->answer(int(QMessageBox::Cancel));
        return;
    }
    const QStringList fields = choice.split(QLatin1Char(','));
    bool ok = false;
    const uint shortPanId = fields.size() > 1 ? fields.at(1).toUInt(&ok, 16) : 0;
    if (!ok || shortPanId > 0xFFFF) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Failed to convert BifurcationDialog str to short panid:"
                                << QStringLiteral("\"%1\"").arg(choice);
        w->answer(int(QMessageBox::Cancel));
        return;
    }
    w->m_chosenShortPanId = quint16(shortPanId);
    w->answer(int(QMessageBox::Ok));
}

void UpdateDlg::on_update_cancel_pushButton_clicked()
{
    printToLogRed(m_form->update_log_textEdit, tr("Canceled by user"), false);
    m_cancelled = true;
    update_reset_ui_and_kill_threads();
    if (m_connectingStatic) {
        // Nothing runs yet: the connection ends now, the run with it, as a cancelled discovery ends.
        m_connectingStatic = false;
        m_staticConnect->stop();
        Ui_UpdateDlg& f = *m_form;
        f.update_cancel_pushButton->setEnabled(false);
        f.update_retry_pushButton->setEnabled(true);
        f.update_done_pushButton->setEnabled(true);
        printToLogBlack(f.update_log_textEdit, tr("Finished"), false);
    }
}

void UpdateDlg::on_update_clipboard_pushButton_clicked()
{
    QTextEdit* pane = m_form->update_log_textEdit;
    pane->selectAll();
    pane->copy();
    pane->moveCursor(QTextCursor::End);
}

// Log panes.

void UpdateDlg::printToLog(QTextEdit* pane, const QString& text, bool logFileOnly)
{
    if (!logFileOnly && pane) {
        pane->append(QTime::currentTime().toString(QStringLiteral("HH:mm ")) + text);
        pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    }
    KXDebug(90, Q_FUNC_INFO) << text;
}

void UpdateDlg::printToLogBlack(QTextEdit* pane, const QString& text, bool logFileOnly)
{
    if (!logFileOnly && pane)
        pane->setTextColor(Qt::black);
    printToLog(pane, text, logFileOnly);
}

void UpdateDlg::printToLogGreen(QTextEdit* pane, const QString& text, bool logFileOnly)
{
    if (logFileOnly || !pane) {
        printToLog(pane, text, true);
        return;
    }
    pane->setTextColor(s_green);
    printToLog(pane, text, false);
    pane->setTextColor(Qt::black);
}

void UpdateDlg::printToLogRed(QTextEdit* pane, const QString& text, bool logFileOnly)
{
    if (logFileOnly || !pane) {
        printToLog(pane, text, true);
        return;
    }
    pane->setTextColor(s_red);
    printToLog(pane, text, false);
    pane->setTextColor(Qt::black);
}

void UpdateDlg::resetLog(QTextEdit* pane)
{
    pane->clear();
    printToLogBlack(pane, QString(), false);
}

void UpdateDlg::qLabelSetText(QLabel* label, QString text)
{
    if (label)
        label->setText(text);
}

void UpdateDlg::qProgressBarSetMaximum(QProgressBar* bar, int maximum)
{
    if (bar)
        bar->setMaximum(maximum);
}

void UpdateDlg::qProgressBarSetValue(QProgressBar* bar, int value)
{
    if (bar)
        bar->setValue(value);
}
