// The adapter configuration wizard's run: the gateways (opened from the map's
// fixed addresses or found by discovery), one worker per gateway plus "USB",
// the end of the run, the question about unexpected children, and Retry.

#include "kxaconfigurationdialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLayoutItem>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>

#include "discoveryagent.h"
#include "embergateway.h"
#include "gateway.h"
#include "gatewaydiscovery.h"
#include "globalgateway.h"
#include "kxaconfigurationthread.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "mapnodechange.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"

namespace {

constexpr const char* s_fn = "KXAConfigurationDialog";
QString hex8(quint64 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

}  // namespace

bool KXAConfigurationDialog::pmuNetworkLessThan(const PMU* a, const PMU* b)
{
    return a->m_networkId < b->m_networkId;
}

void KXAConfigurationDialog::update_page_start()
{
    ui->topLevel_stackedWidget->setCurrentWidget(ui->update_page);
    ui->header_text_label->setText(tr("Configuring Lighting Sensors"));
    QList<PMU*> targets = records(m_targets);
    std::stable_sort(targets.begin(), targets.end(), pmuNetworkLessThan);
    m_targets.clear();
    for (const PMU* p : std::as_const(targets))
        m_targets << p->m_uuid;

    const GatewayDiscovery::Needs needs = GatewayDiscovery::neededGateways(m_model, targets);
    m_expectedGatewaySNs = needs.serials;
    m_allStatic = needs.allStatic;
    // A target without a map gateway goes to the USB adapter: the run is then not all static.
    for (PMU* p : std::as_const(targets)) {
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        RVNetwork* network = zone ? m_model->getRVNetworkByNwid(zone->m_networkId) : nullptr;
        if (!network || network->m_gatewayUuid.isNull() || !m_model->getGatewaybyUUID(network->m_gatewayUuid))
            m_allStatic = false;
    }
    m_foundGateways.clear();
    m_workBegun = false;
    m_connectingStatic = false;

    delete ui->update_exampleNetwork_label;
    ui->update_exampleNetwork_label = nullptr;
    delete ui->update_exampleNetwork_progressBar;
    ui->update_exampleNetwork_progressBar = nullptr;

    ui->update_done_pushButton->setEnabled(false);
    ui->update_retry_pushButton->setEnabled(false);
    ui->update_cancel_pushButton->setEnabled(true);

    bool discovering = false;
    if (!ui->telegesisOnly_checkBox->isChecked()) {
        if (!m_expectedGatewaySNs.isEmpty()) {
            printToLogBlack(tr("Discovering Gateways"), false);
            ui->update_total_label->setText(tr("Discovering Gateways [%1 remaining]").arg(m_expectedGatewaySNs.size()));
            ui->update_total_progressBar->setRange(0, int(m_expectedGatewaySNs.size()));
            ui->update_total_progressBar->setValue(0);
            m_da->clearLists();
            discovering = true;
            if (m_allStatic)
                QMetaObject::invokeMethod(this, &KXAConfigurationDialog::update_discover_gateways,
                                          Qt::QueuedConnection);
            else
                m_discovery->start(m_expectedGatewaySNs, s_discoveryRoundMs, s_discoveryRounds);
        } else {
            printToLogBlack(tr("No wired Gateways to discover"), false);
        }
    }
    // The work begins here only when no discovery was started; otherwise discovery begins it.
    if (!discovering)
        update_page_begin_updating_fixtures();
}

void KXAConfigurationDialog::slotDiscoveryRound(int round)
{
    // The work begins right after the last broadcast has gone out.
    if (round == s_discoveryRounds - 1)
        QMetaObject::invokeMethod(this, &KXAConfigurationDialog::update_discover_gateways, Qt::QueuedConnection);
}

void KXAConfigurationDialog::update_discover_gateways()
{
    if (m_workBegun)
        return;
    if (!m_allStatic) {
        // After the last round: whatever answered is what the run has.
        m_discovery->stop();
        update_page_begin_updating_fixtures();
        return;
    }
    KXDebug(100, s_fn) << "All gateways are static, so skip discovery";
    // The connections are made on a worker; the work begins at their end.
    m_connectingStatic = true;
    m_discovery->connectStaticThen(this, m_model, m_expectedGatewaySNs);
}

void KXAConfigurationDialog::update_page_staticGatewaysConnected()
{
    if (!m_connectingStatic || m_workBegun)
        return;
    m_connectingStatic = false;
    // The connections are the dialog's, not the agent's: it releases only what it discovered.
    const QList<Gateway*> opened = m_da->m_gateways;
    m_da->m_gateways.clear();
    for (Gateway* gw : opened) {
        m_staticGateways << gw;
        printToLogBlack(tr("Ethernet Gateway %1 at %2 on %3").arg(hex8(gw->getSN()), gw->getAddress(), gw->getNetworkID()),
                        false);
        m_foundGateways << gw;
    }
    const QString phase = tr("Phase 1/4: Discovered Static Gateways: %1").arg(m_foundGateways.size());
    ui->update_total_label->setText(phase);
    // The work replaces the label at once; the log keeps the count in view.
    printToLogBlack(phase, false);
    update_page_begin_updating_fixtures();
}

void KXAConfigurationDialog::update_page_slotGatewayDiscovered(Gateway* gateway)
{
    // The agent reports what the static connection adds to it as discovered; those are counted at its end.
    if (m_workBegun || m_connectingStatic || !gateway)
        return;
    if (gateway->m_type != Gateway::TypeTCPEmber || m_foundGateways.contains(gateway) ||
        !m_expectedGatewaySNs.contains(gateway->getSN()))
        return;
    gateway->m_networkId.clear();
    if (Gateway* record = m_model->getGatewayBySN(gateway->getSN()))
        gateway->m_networkId = record->m_networkId;
    if (gateway->getNetworkID().isEmpty()) {
        printToLogRed(tr("Ethernet Gateway %1 at %2 is not in the map").arg(hex8(gateway->getSN()), gateway->getAddress()),
                      false);
        return;
    }
    m_foundGateways << gateway;
    printToLogBlack(
        tr("Ethernet Gateway %1 at %2 on %3").arg(hex8(gateway->getSN()), gateway->getAddress(), gateway->getNetworkID()),
        false);
    ui->update_total_label->setText(
        tr("Discovering Gateways [%1 remaining]").arg(m_expectedGatewaySNs.size() - m_foundGateways.size()));
    ui->update_total_progressBar->setValue(int(m_foundGateways.size()));
    if (m_foundGateways.size() == m_expectedGatewaySNs.size()) {
        m_discovery->stop();
        update_page_begin_updating_fixtures();
    }
}

void KXAConfigurationDialog::addWorker(const QString& name, Gateway* gateway, const QList<PMU*>& pmus)
{
    auto* label = new QLabel(ui->update_page);
    auto* bar = new QProgressBar(ui->update_page);
    label->setObjectName(QStringLiteral("update_worker_label_") + name);
    bar->setObjectName(QStringLiteral("update_worker_progressBar_") + name);
    ui->update_gridLayout->addWidget(label, m_nextStatusRow, 0);
    ui->update_gridLayout->addWidget(bar, m_nextStatusRow, 1);
    ++m_nextStatusRow;
    auto* w = new KXAConfigurationThread(name, gateway, label, bar, m_model, pmus, this);
    m_threads << w;
    m_threadGateways << gateway;
    w->start();
    w->moveToThread(w);
}

void KXAConfigurationDialog::update_page_begin_updating_fixtures()
{
    // One run begins its work once, whichever of discovery's ends comes first.
    if (m_workBegun)
        return;
    m_workBegun = true;
    m_failedPmus.clear();
    m_wrongChildPmus.clear();
    const bool usbOnly = ui->telegesisOnly_checkBox->isChecked();
    // The records as the map holds them now; the workers take their copies below.
    const QList<PMU*> targets = records(m_targets);
    QList<PMU*> usbList;
    QHash<PMU*, Gateway*> byGateway;
    for (PMU* p : targets) {
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        if (!zone) {
            printToLogRed(tr("ERROR: Can't find zone for %1").arg(p->m_mapName), false);
            return;
        }
        RVNetwork* network = m_model->getRVNetworkByNwid(zone->m_networkId);
        if (!network) {
            printToLogRed(tr("ERROR: Can't find network for %1").arg(zone->m_name), false);
            return;
        }
        // The run's gateway of the fixture: its network's map gateway when one answered, else
        // the USB adapter. The map's record keeps its own; the worker talks through a copy.
        Gateway* record = network->m_gatewayUuid.isNull() ? nullptr : m_model->getGatewaybyUUID(network->m_gatewayUuid);
        Gateway* runGateway = nullptr;
        if (record && !usbOnly) {
            for (Gateway* gw : std::as_const(m_foundGateways))
                if (gw->getSN() == record->m_sn) {
                    runGateway = gw;
                    break;
                }
        }
        if (runGateway)
            byGateway.insert(p, runGateway);
        else
            usbList << p;
    }
    m_total = int(targets.size());
    m_succeeded = 0;

    for (Gateway* gw : std::as_const(m_foundGateways)) {
        QList<PMU*> pmus;
        for (PMU* p : targets)
            if (byGateway.value(p) == gw)
                pmus << p;
        if (!pmus.isEmpty())
            addWorker(gw->getNetworkID(), gw, pmus);
    }

    if (!usbList.isEmpty()) {
        m_usbGateway = GlobalGateway::Instance()->getGateway(window(), false);
        if (!m_usbGateway) {
            printToLogRed(tr("No USB Wireless Adapter found"), false);
            // Reported as failed, so that they reach the counters and Retry.
            for (const PMU* p : std::as_const(usbList))
                failed(p->m_uuid);
        } else {
            printToLogBlack(tr("USB Wireless Adapter found"), false);
            std::stable_sort(usbList.begin(), usbList.end(), pmuNetworkLessThan);
            addWorker(QStringLiteral("USB"), m_usbGateway, usbList);
            KXDebug(1, s_fn) << "Created USB gateway thread with pmu count of: " << usbList.size();
        }
    }

    if (!m_threads.isEmpty()) {
        update_page_doJobInThreads();
    } else {
        printToLogRed(tr("No Gateways were found, unable to perform Configuration"), false);
        m_cancelled = true;
        update_page_finish();
    }
}

void KXAConfigurationDialog::update_page_doJobInThreads()
{
    ui->update_total_progressBar->setMaximum(m_total);
    ui->update_total_progressBar->setValue(m_failed);
    ui->update_total_label->setText(tr("%1 total remaining").arg(m_total));
    m_threadsBusy = int(m_threads.size());
    m_succeeded = 0;
    emit sigDoWork();
}

void KXAConfigurationDialog::update_page_threadDoneWithWork()
{
    auto* w = qobject_cast<KXAConfigurationThread*>(sender());
    if (!w || m_threadsBusy <= 0)
        return;
    if (--m_threadsBusy > 0)
        return;
    if (m_closeAsked) {
        finishClose();
        return;
    }
    update_page_finish();
}

void KXAConfigurationDialog::update_page_finish()
{
    printToLogBlack(m_cancelled ? tr("KXA Configuration Canceled") : tr("KXA Enumeration & Analysis Complete"), false);
    if (const int n = int(m_wrongChildPmus.size()); n > 0) {
        printToLogRed(n == 1 ? tr("1 fixture had an unexpected number of children.")
                             : tr("%1 fixtures had an unexpected number of children.").arg(n),
                      false);
        PromptRequest request;
        request.icon = QMessageBox::Warning;
        request.title = tr("Unexpected Children");
        request.text =
            n == 1 ? tr("There was 1 Sensor that had an unexpected number of children.\n\nDo you want to update its "
                        "values to reflect the discovered amount?\n\nIf you choose 'No', this KXA will be shown on the "
                        "map as needing Lighting Sensor Configuration.")
                   : tr("There were %1 Sensor that had an unexpected number of children.\n\nDo you want to update the "
                        "values for these KXAs to reflect the discovered amount?\n\nIf you choose 'No', these KXAs "
                        "will be shown on the map as needing Lighting Sensor Configuration.")
                         .arg(n);
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        request.defaultButton = QMessageBox::No;
        if (Prompts::instance().ask(this, request) == QMessageBox::Yes) {
            // The records as the map holds them now, each by the map's road; the dialog tells the map.
            const MapNodeChange road(m_model, MapNodeChange::Announce::Later);
            for (const PMU* p : records(m_wrongChildPmus))
                road.apply(p->m_EEsn, [](PMU& record) { record.m_expectedDaliChildCount = record.m_daliChildCount; });
            printToLogGreen(n == 1 ? tr("1 fixture had its child count updated.")
                                   : tr("%1 fixtures had their child count updated.").arg(n),
                            false);
            emit sigMapChanged();
        }
    }
    if (!m_failedPmus.isEmpty()) {
        printToLogBlack(tr("\nClick Retry for failed fixtures or Done to exit."), false);
        ui->update_retry_pushButton->setEnabled(true);
    } else {
        printToLogBlack(tr("\nClick Done to exit"), false);
    }
    ui->update_done_pushButton->setEnabled(true);
    ui->update_cancel_pushButton->setEnabled(false);
}

void KXAConfigurationDialog::on_update_cancel_pushButton_clicked()
{
    m_discovery->stop();
    if (m_threads.isEmpty()) {
        reject();
        return;
    }
    if (!m_cancelled)
        printToLogRed(tr("Canceled by user"), false);
    m_cancelled = true;
    for (KXAConfigurationThread* w : std::as_const(m_threads))
        w->cancel();
    // Until the workers end, the line says what they finish.
    ui->update_total_label->setText(tr("Canceling: writing the fixtures' ramps back..."));
}

void KXAConfigurationDialog::finishClose()
{
    m_closeAsked = false;
    m_discovery->stop();
    deleteAllThreads();
    QDialog::done(m_closeResult);
}

void KXAConfigurationDialog::on_update_done_pushButton_clicked()
{
    accept();
}

void KXAConfigurationDialog::on_update_retry_pushButton_clicked()
{
    deleteAllThreads();
    deleteAllThreadsStatusControls();
    updateGeometry();
    printToLogBlack(QString(), false);
    m_targets = m_failedPmus;
    m_failedPmus.clear();
    m_wrongChildPmus.clear();
    m_succeeded = 0;
    m_failed = 0;
    m_cancelled = false;
    update_page_start();
}

void KXAConfigurationDialog::done(int result)
{
    m_closeResult = result;
    if (m_threadsBusy == 0) {
        finishClose();
        return;
    }
    // The window answers while the workers finish their clean-up (each to its own deadline)
    // and goes once they have; one still running at the workers' bound is handed off then.
    if (m_closeAsked)
        return;
    m_closeAsked = true;
    m_discovery->stop();
    on_update_cancel_pushButton_clicked();
    KXClock::current()->singleShot(KXWorker::s_stopMs, this, [this] {
        if (m_closeAsked)
            finishClose();
    });
}

void KXAConfigurationDialog::deleteAllThreads()
{
    // None is waited for here: each runs its clean-up to its own deadline.
    for (KXAConfigurationThread* w : std::as_const(m_threads))
        w->cancel();
    for (qsizetype i = 0; i < m_threads.size(); ++i) {
        KXAConfigurationThread* w = m_threads.at(i);
        // Neither hears the other any more: a next run's start is not this worker's.
        disconnect(this, nullptr, w, nullptr);
        disconnect(w, nullptr, this, nullptr);
        // One still running ends on its own with its gateway of the run and its own copies of
        // the records; what it learns reaches the map by serial number, or is dropped.
        Gateway* gw = m_threadGateways.value(i);
        if (w->stop(0)) {
            delete w;
            continue;
        }
        if (m_staticGateways.removeAll(gw) > 0 || m_da->m_gateways.removeAll(gw) > 0)
            w->adoptGateway();
        KXWorker::stopAndDelete(w, 0);
    }
    m_threads.clear();
    m_threadGateways.clear();
    m_threadsBusy = 0;
    releaseStaticGateways();
}

void KXAConfigurationDialog::releaseStaticGateways()
{
    m_foundGateways.clear();
    qDeleteAll(m_staticGateways);
    m_staticGateways.clear();
}

void KXAConfigurationDialog::deleteAllThreadsStatusControls()
{
    // The overall row stays; the workers' rows go.
    QGridLayout* grid = ui->update_gridLayout;
    for (int i = grid->count() - 1; i >= 0; --i) {
        QLayoutItem* item = grid->itemAt(i);
        QWidget* w = item->widget();
        if (w == ui->update_total_label || w == ui->update_total_progressBar)
            continue;
        delete grid->takeAt(i);
        delete w;
    }
    m_nextStatusRow = 2;
}
