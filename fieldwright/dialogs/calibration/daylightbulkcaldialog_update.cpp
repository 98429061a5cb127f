// The run and cleanup pages of the automatic daylight calibration.

#include <QPointer>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>

#include <algorithm>

#include "daylightbulkcaldialog.h"
#include "daylightbulkcaldialog_form.h"
#include "daylightbulkcalthread.h"
#include "dialoganswer.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "fixtureorder.h"
#include "gateway.h"
#include "gatewaydiscovery.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "workerquestion.h"

namespace {

constexpr const char* s_fn = "DaylightBulkCalDialog";

QString hex8(quint64 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

const QColor s_green(0, 128, 0);
const QColor s_grey(128, 128, 128);

}  // namespace

void DaylightBulkCalDialog::update_page_setup()
{
    m_discovery = new GatewayDiscovery(m_discoveryAgent.get(), this);
    connect(m_discoveryAgent.get(), &DiscoveryAgent::signalGatewayDiscovered, this,
            &DaylightBulkCalDialog::update_page_slotGatewayDiscovered);
    connect(m_discovery, &GatewayDiscovery::sigStaticConnected, this, [this](int) {
        m_connectingStatic = false;
        ui->update_total_label->setText(tr("Phase 1/4: Discovered Static Gateways: %1").arg(m_foundGatewayList.size()));
        update_page_begin_updating_fixtures();
    });
}

void DaylightBulkCalDialog::cleanup_page_setup()
{
    connect(ui->cleanup_done_pushButton, &QPushButton::clicked, this, &DaylightBulkCalDialog::cleanup_page_finish);
}

void DaylightBulkCalDialog::unbindFixtures()
{
    for (PMU* p : m_bound.present())
        p->setGateway(nullptr);
    m_bound = {};
}

void DaylightBulkCalDialog::update_page_start()
{
    ui->update_cancel_pushButton->setEnabled(true);
    showPage(ui->update_page, tr("Calibrating Daylight Harvesting"));
    m_calibrated = {};
    QList<PMU*> targets = m_targets.present();
    sortByNetwork(targets);
    m_targets = HeldRecords<PMU>(m_model, targets);

    m_neededGatewaySNs.clear();
    QStringList missing;
    const QList<PMU*> all = targetsAndNeighbours();
    for (PMU* p : all) {
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        if (!zone)
            continue;
        RVNetwork* network = m_model->getRVNetworkByNwid(zone->m_networkId);
        Gateway* record =
            network && !network->m_gatewayUuid.isNull() ? m_model->getGatewaybyUUID(network->m_gatewayUuid) : nullptr;
        if (!record)
            missing << zone->m_networkId;
        else if (!m_neededGatewaySNs.contains(record->m_sn))
            m_neededGatewaySNs << record->m_sn;
    }
    if (!missing.isEmpty()) {
        missing.removeDuplicates();
        missing.sort(Qt::CaseSensitive);
        printToLogRed(tr("Some of the selected fixtures are in Networks which have no assigned Lighting Gateway.  You "
                         "must assign a Lighting Gateway to each of these Networks before proceeding:"),
                      false);
        for (const QString& nwid : std::as_const(missing))
            printToLogRed(nwid, false);
        return;
    }

    printToLogBlack(tr("Phase 1/4: Discovering Gateways"), false);
    ui->update_total_label->setText(
        tr("Phase 1/4: Discovering Gateways [%1 remaining]").arg(m_neededGatewaySNs.size()));
    ui->update_total_progressBar->setRange(0, int(m_neededGatewaySNs.size()));
    ui->update_total_progressBar->setValue(0);

    if (!m_sampleRowDeleted) {
        delete ui->update_exampleNetwork_label;
        delete ui->update_exampleNetwork_progressBar;
        ui->update_exampleNetwork_label = nullptr;
        ui->update_exampleNetwork_progressBar = nullptr;
        m_sampleRowDeleted = true;
    }
    ui->update_retry_pushButton->setEnabled(false);
    ui->update_next_pushButton->setEnabled(false);

    unbindFixtures();
    m_discovery->stop();
    m_foundGatewayList.clear();
    m_discoveryAgent->clearLists();

    m_allGatewaysStatic = false;
    m_connectingStatic = false;
    bool anyStatic = false;
    bool allStatic = true;
    for (PMU* p : all) {
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        RVNetwork* network = zone ? m_model->getRVNetworkByNwid(zone->m_networkId) : nullptr;
        if (!network || network->m_gatewayUuid.isNull())
            continue;
        Gateway* record = m_model->getGatewaybyUUID(network->m_gatewayUuid);
        if (!record || record->isDHCP()) {
            allStatic = false;
            break;
        }
        anyStatic = true;
    }
    m_allGatewaysStatic = allStatic && anyStatic;
    KXClock::current()->singleShot(0, this, [this] { update_discover_gateways(); });
}

void DaylightBulkCalDialog::update_discover_gateways()
{
    if (m_allGatewaysStatic) {
        KXDebug(100, s_fn) << "All gateways are static, so skip discovery";
        // The connections are made on a worker; the work begins at their end.
        m_connectingStatic = true;
        m_discovery->connectStaticThen(this, m_model, m_neededGatewaySNs);
        return;
    }
    m_discoveryAgent->rebuildEthernetInterfaceList();
    m_discovery->start(m_neededGatewaySNs, s_discoveryRoundMs, 0);
}

void DaylightBulkCalDialog::update_page_slotGatewayDiscovered(Gateway* gateway)
{
    // EZSP over TCP by its type, as the map records it.
    if (!gateway || gateway->m_type != Gateway::TypeTCPEmber || m_foundGatewayList.contains(gateway) ||
        !m_neededGatewaySNs.contains(gateway->getSN()))
        return;
    gateway->m_networkId.clear();
    if (Gateway* record = m_model->getGatewayBySN(gateway->getSN()))
        gateway->m_networkId = record->m_networkId;
    if (gateway->m_networkId.isEmpty()) {
        printToLogRed(tr("Ethernet Gateway %1 at %2 is not in the map").arg(hex8(gateway->getSN()), gateway->getAddress()),
                      false);
        return;
    }
    m_foundGatewayList << gateway;
    printToLogBlack(tr("Ethernet Gateway %1 at %2 on %3")
                        .arg(hex8(gateway->getSN()), gateway->getAddress(), gateway->m_networkId),
                    false);
    if (m_connectingStatic)
        return;
    const int found = int(m_foundGatewayList.size());
    ui->update_total_label->setText(
        tr("Phase 1/4: Discovering Gateways [%1 remaining]").arg(m_neededGatewaySNs.size() - found));
    ui->update_total_progressBar->setValue(found);
    if (found == m_neededGatewaySNs.size()) {
        m_discovery->stop();
        // Out of the agent's signal: the agent may still be on its list.
        KXClock::current()->singleShot(0, this, [this] { update_page_begin_updating_fixtures(); });
    }
}

void DaylightBulkCalDialog::update_page_begin_updating_fixtures()
{
    QStringList unserved;
    QList<PMU*> bound = m_bound.present();
    const QList<PMU*> targets = m_targets.present();
    const QList<PMU*> neighbours = m_neighbours.present();
    for (PMU* p : targets + neighbours) {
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
        Gateway* record = m_model->getGatewaybyUUID(network->m_gatewayUuid);
        if (!record) {
            printToLogRed(tr("ERROR: Can't find gateway for %1").arg(network->nwid()), false);
            return;
        }
        p->setGateway(nullptr);
        for (Gateway* g : std::as_const(m_foundGatewayList))
            if (g->getSN() == record->m_sn) {
                p->setGateway(g);
                if (!bound.contains(p))
                    bound << p;
                break;
            }
        if (!p->m_gateway && !unserved.contains(record->m_networkId))
            unserved << record->m_networkId;
    }
    m_bound = HeldRecords<PMU>(m_model, bound);
    if (!unserved.isEmpty()) {
        printToLogRed(tr("You must assign a Lighting Gateway to each of the following Networks before proceeding:"),
                      false);
        for (const QString& nwid : std::as_const(unserved))
            printToLogRed(nwid, false);
        return;
    }

    int row = 2;
    for (Gateway* g : std::as_const(m_foundGatewayList)) {
        QList<PMU*> chosen;
        for (PMU* p : targets)
            if (p->m_gateway == g)
                chosen << p;
        for (PMU* p : std::as_const(chosen)) {
            // Targets of other gateways near P are calibrated by other workers: P's worker
            // holds them still while it measures P. Serial order, the same for all workers.
            p->m_nearbyPMUs = {p};
            const QList<PMU*> near = pmusNearby({p}, targets);
            KXDebug(800, s_fn) << "Chosen PMU" << p->getEESNStr() << "(Gateway" << g->getAddress() << ")";
            for (PMU* q : near) {
                if (q->m_gateway == p->m_gateway)
                    continue;
                KXDebug(800, s_fn) << "    Nearby PMU" << q->getEESNStr() << "(Gateway" << q->m_gateway->getAddress()
                                   << ")";
                auto at = std::find_if(p->m_nearbyPMUs.begin(), p->m_nearbyPMUs.end(),
                                       [q](PMU* e) { return e->m_EEsn > q->m_EEsn; });
                KXDebug(800, s_fn) << "        Insert at" << int(at - p->m_nearbyPMUs.begin());
                p->m_nearbyPMUs.insert(at, q);
            }
        }
        KXDebug(800, s_fn) << "Building gwDisablePMUList";
        QList<PMU*> disable;
        for (PMU* p : neighbours)
            if (p->m_gateway == g) {
                KXDebug(800, s_fn) << "        Adding" << p->getEESNStr();
                disable << p;
            }
        if (chosen.isEmpty() && disable.isEmpty())
            continue;
        KXDebug(800, s_fn) << "GATEWAY" << g->getName() << hex8(g->getSN()) << g->getAddress() << "chosen"
                           << chosen.size() << "disable" << disable.size();
        auto* label = new QLabel(ui->update_page);
        label->setObjectName(QStringLiteral("worker_label_%1").arg(g->m_networkId));
        auto* bar = new QProgressBar(ui->update_page);
        bar->setObjectName(QStringLiteral("worker_progressBar_%1").arg(g->m_networkId));
        ui->update_gridLayout->addWidget(label, row, 0);
        ui->update_gridLayout->addWidget(bar, row, 1);
        ++row;
        auto* w = new DaylightBulkCalThread(g->m_networkId, g, label, bar, m_model, chosen, disable,
                                            ui->choose_dimToOff_checkBox->isChecked(),
                                            ui->choose_enableDH_checkBox->isChecked(), this);
        w->m_skipDisable = ui->choose_skipDisable_checkBox->isChecked();
        m_workers << w;
        w->start();
        w->moveToThread(w);
    }
    m_job = 1;
    update_page_doJobInThreads();
}

void DaylightBulkCalDialog::update_page_doJobInThreads()
{
    switch (m_job) {
    case 1:
        m_phaseText = tr("Phase 2/4: Disabling Sensors");
        m_totalCount = int(m_targets.present().size() + m_neighbours.present().size());
        break;
    case 2:
        m_phaseText = tr("Phase 3/4: Calibrating Fixtures");
        m_totalCount = int(m_targets.present().size());
        break;
    case 3:
        ui->update_cancel_pushButton->setEnabled(false);
        m_phaseText = tr("Phase 4/4: Re-enabling Sensors");
        m_totalCount = 0;
        for (DaylightBulkCalThread* w : std::as_const(m_workers))
            m_totalCount += w->savedAnalogDimmingCount();
        break;
    default: return;
    }
    printToLogBlack(m_phaseText, false);
    ui->update_total_progressBar->setRange(0, m_totalCount);
    ui->update_total_progressBar->setValue(0);
    ui->update_total_label->setText(QStringLiteral("%1 [%2 remaining]").arg(m_phaseText).arg(m_totalCount));
    m_busyWorkers = int(m_workers.size());
    m_doneCount = 0;
    if (m_workers.isEmpty()) {
        // Nothing to wait for.
        KXClock::current()->singleShot(0, this, [this] {
            m_busyWorkers = 1;
            update_page_threadDoneWithJob();
        });
        return;
    }
    emit sigDoJob(m_job);
}

void DaylightBulkCalDialog::fixtureSucceeded(quint64 sn)
{
    emit sigMapChanged();
    ++m_doneCount;
    if (m_job == 2) {
        QList<PMU*> targets = m_targets.present();
        const auto it = std::find_if(targets.begin(), targets.end(), [sn](const PMU* p) { return p->m_EEsn == sn; });
        if (it != targets.end()) {
            PMU* pmu = *it;
            m_calibrated = HeldRecords<PMU>(m_model, m_calibrated.present() << pmu);
            targets.erase(it);
            m_targets = HeldRecords<PMU>(m_model, targets);
            m_neighbours = HeldRecords<PMU>(m_model, m_neighbours.present() << pmu);
        }
    }
    ui->update_total_label->setText(
        QStringLiteral("%1 [%2 remaining]").arg(m_phaseText).arg(m_totalCount - m_doneCount));
    ui->update_total_progressBar->setValue(m_doneCount);
}

void DaylightBulkCalDialog::update_page_threadDoneWithJob()
{
    if (--m_busyWorkers > 0)
        return;
    int next = 4;
    if (!m_canceled) {
        if (m_job == 1) {
            const bool allDisabled = std::all_of(m_workers.cbegin(), m_workers.cend(),
                                                 [](DaylightBulkCalThread* w) { return w->workLeft() == 0; });
            next = allDisabled ? 2 : 3;
        } else if (m_job == 2) {
            next = 3;
        }
    } else if (m_job != 3) {
        next = 3;
        m_canceled = false;
        for (DaylightBulkCalThread* w : std::as_const(m_workers))
            w->clearCancel();
    }
    m_job = next;
    if (m_job == 4)
        update_page_finish();
    else
        update_page_doJobInThreads();
}

void DaylightBulkCalDialog::update_page_finish()
{
    const bool sensorsLeft = std::any_of(m_workers.cbegin(), m_workers.cend(),
                                         [](DaylightBulkCalThread* w) { return w->workLeft() > 0; });
    // A sensor left disabled is as unfinished as a fixture left uncalibrated.
    if (!m_targets.present().isEmpty() || sensorsLeft) {
        printToLogRed(tr("Bulk Daylight Harvesting Calibration did NOT complete."), false);
        ui->update_retry_pushButton->setEnabled(true);
    } else {
        printToLogBlack(tr("Bulk Daylight Harvesting Calibration Complete"), false);
    }
    ui->update_next_pushButton->setEnabled(true);
    if (m_closing)
        closeAfterRestoring();
}

void DaylightBulkCalDialog::on_update_cancel_pushButton_clicked()
{
    ui->update_cancel_pushButton->setEnabled(false);
    m_discovery->stop();
    if (m_workers.isEmpty()) {
        reject();
        return;
    }
    printToLogRed(tr("CANCELED BY USER"), false);
    m_canceled = true;
    for (DaylightBulkCalThread* w : std::as_const(m_workers))
        w->cancel();
}

void DaylightBulkCalDialog::on_update_retry_pushButton_clicked()
{
    ui->update_retry_pushButton->setEnabled(false);
    if (m_targets.present().isEmpty() && !m_workers.isEmpty()) {
        // Every target calibrated, some sensor still disabled: the living workers still hold
        // what they saved, so they only re-enable again.
        ui->update_next_pushButton->setEnabled(false);
        m_canceled = false;
        for (DaylightBulkCalThread* w : std::as_const(m_workers))
            w->clearCancel();
        m_job = 3;
        update_page_doJobInThreads();
        return;
    }
    deleteAllWorkers(KXWorker::s_stopMs);
    update_page_start();
}

void DaylightBulkCalDialog::on_update_next_pushButton_clicked()
{
    cleanup_page_start();
}

// ---- questions from the workers ----

void DaylightBulkCalDialog::slotShowBifurcatedNetworkDialog()
{
    const QPointer<DaylightBulkCalThread> w = qobject_cast<DaylightBulkCalThread*>(sender());
    if (!w)
        return;
    if (!w->m_gateway || !w->m_gateway->isEmberGateway() || !qobject_cast<EmberGateway*>(w->m_gateway)) {
        // Nothing to choose from: the worker reports the wrong type of gateway.
        w->answer(DialogAnswer::Ok);
        return;
    }
    // The segments the worker's own join found, whatever joins ran on the gateway since.
    const QStringList segments = w->m_split;
    QString choice;
    bool chosen = false;
    // Not asked, or closed with the dialog or the worker: the answer goes nowhere.
    if (!WorkerQuestion::ask(this, w, [&] { chosen = GlobalGateway::askForBifurcatedJoin(segments, this, choice); }))
        return;
    if (!chosen) {
        w->answer(DialogAnswer::Cancel);
        return;
    }
    quint64 panId = 0;
    quint16 shortPanId = 0;
    if (!DialogAnswer::parseBifurcationChoice(choice, panId, shortPanId)) {
        KXDebug(1, s_fn) << "Bug: Failed to convert BifurcationDialog str to short panid:" << choice;
        w->answer(DialogAnswer::Cancel);
        return;
    }
    w->m_shortPanId = shortPanId;
    w->answer(DialogAnswer::Ok);
}

void DaylightBulkCalDialog::slotShowNeedCoordinationDialog(QString nwid)
{
    const QPointer<DaylightBulkCalThread> w = qobject_cast<DaylightBulkCalThread*>(sender());
    if (!w)
        return;
    int code = 0;
    if (WorkerQuestion::ask(this, w, [&] { code = GlobalGateway::allowWirelessCoordinationDialog(nwid); }))
        w->answer(code);
}

// ---- log and widget relays ----

void DaylightBulkCalDialog::printToLog(const QString& text, bool logFileOnly)
{
    if (!logFileOnly)
        ui->update_log_textEdit->append(text);
    KXDebug(90, s_fn) << text;
    if (!logFileOnly)
        if (QScrollBar* bar = ui->update_log_textEdit->verticalScrollBar())
            bar->setValue(bar->maximum());
}

void DaylightBulkCalDialog::printColoured(const QString& text, const QColor& colour)
{
    ui->update_log_textEdit->setTextColor(colour);
    printToLog(text, false);
    ui->update_log_textEdit->setTextColor(Qt::black);
}

void DaylightBulkCalDialog::printToLogBlack(QString text, bool logFileOnly)
{
    if (!logFileOnly)
        ui->update_log_textEdit->setTextColor(Qt::black);
    printToLog(text, logFileOnly);
}

void DaylightBulkCalDialog::printToLogGreen(QString text, bool logFileOnly)
{
    if (logFileOnly)
        printToLog(text, true);
    else
        printColoured(text, s_green);
}

void DaylightBulkCalDialog::printToLogRed(QString text, bool logFileOnly)
{
    if (logFileOnly)
        printToLog(text, true);
    else
        printColoured(text, Qt::red);
}

void DaylightBulkCalDialog::resetLog()
{
    ui->update_log_textEdit->clear();
    printColoured(QString(), s_grey);
}

void DaylightBulkCalDialog::qLabelSetText(QLabel* label, QString text)
{
    if (label)
        label->setText(text);
}

void DaylightBulkCalDialog::qProgressBarSetMaximum(QProgressBar* bar, int maximum)
{
    if (!bar)
        return;
    bar->setMaximum(maximum);
    bar->setEnabled(maximum != 0);
}

void DaylightBulkCalDialog::qProgressBarSetValue(QProgressBar* bar, int value)
{
    if (bar)
        bar->setValue(value);
}

// ---- cleanup page ----

void DaylightBulkCalDialog::cleanup_page_start()
{
    if (ui->choose_enableDH_checkBox->isChecked()) {
        QList<RVZone*> zones;
        for (PMU* p : m_calibrated.present()) {
            RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
            if (zone && !(zone->m_flags & RVZone::DaylightHarvesting) && !zones.contains(zone))
                zones << zone;
        }
        if (!zones.isEmpty()) {
            const QString text =
                zones.size() == 1
                    ? tr("Daylight Harvesting is disabled for the zone \"%1\", which contains at least one newly "
                         "calibrated fixture. Would you like to enable it now?")
                          .arg(zones.first()->m_name)
                    : tr("Daylight Harvesting is disabled for %1 zones that contain newly calibrated fixtures. Would "
                         "you like to enable it for those zones now?")
                          .arg(zones.size());
            // The box runs events: the zones are looked up after it.
            const HeldRecords<RVZone> held(m_model, zones);
            if (Prompts::warning(this, tr("Zone DH Disabled"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes)
                for (RVZone* z : held.present())
                    z->m_flags |= RVZone::DaylightHarvesting;
        }
    }
    showPage(ui->cleanup_page, tr("Re-enabling Sensors"));
}

void DaylightBulkCalDialog::cleanup_page_finish()
{
    accept();
}
