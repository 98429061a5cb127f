/*
 * Runs the sync or verify pass over the fixtures in g_pushw_pmuList and shows its progress.
 * initializePage resets the state and looks for gateways, by connecting static ones or by
 * discovery rounds; both ways lead to update_page_begin_updating_fixtures, which shares the
 * fixtures out between the gateways and the USB adapter and starts a worker for each radio that
 * got some. Results come back by record key and move fixtures out of the run list, the failed ones
 * into the list for Retry. slotUpdateThreadFinished closes the run when the last worker has ended.
 * The map records' gateway pointers are borrowed meanwhile and restored by giveBackGateways.
 */
#include "pushwupdatepage.h"

#include <QPointer>
#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWizard>

#include "appversion.h"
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
#include "pushwizardglobals.h"
#include "pushwupdatethread.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "workerquestion.h"

namespace {

constexpr const char* s_fn = "PushWUpdatePage";

// Pads to at least eight lower-case hex digits, so 0x1A2B reads 00001a2b; a longer number is not
// cut.
QString hex8(quint64 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

// The run's record of that key (null when none).
PMU* runRecord(RecordKey key)
{
    // Results arrive as keys, so the record is looked up anew each time; a fixture already taken
    // out of the run gives null, which the callers check.
    for (PMU* p : std::as_const(g_pushw_pmuList))
        if (recordKey(p) == key)
            return p;
    return nullptr;
}

// Out of the run, into the list Retry takes up.
void moveToFailedList(PMU* pmu)
{
    // The fixture is never in both lists, and never twice in the failed one, which Retry copies as
    // its next run. This changes g_pushw_pmuList, so a caller must not be looping over that list
    // itself.
    g_pushw_pmuList.removeAll(pmu);
    if (!g_pushw_failedPmuList.contains(pmu))
        g_pushw_failedPmuList.append(pmu);
}

}  // namespace

PushWUpdatePage::PushWUpdatePage(RVModel* model, PUSHWIZARDOP op, QWidget* wizard)
    : QWizardPage(wizard), m_model(model), m_op(op), m_da(std::make_unique<DiscoveryAgent>()), m_color(Qt::black)
{
    setObjectName(QStringLiteral("PushWUpdatePage"));
    resize(464, 300);
    auto* top = new QVBoxLayout(this);
    update_total_label = new QLabel(this);
    update_total_label->setObjectName(QStringLiteral("update_total_label"));
    top->addWidget(update_total_label);
    update_total_progressBar = new QProgressBar(this);
    update_total_progressBar->setObjectName(QStringLiteral("update_total_progressBar"));
    top->addWidget(update_total_progressBar);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("_update_line"));
    line->setFrameShape(QFrame::HLine);
    top->addWidget(line);
    update_gridLayout = new QGridLayout();
    update_gridLayout->setObjectName(QStringLiteral("update_gridLayout"));
    update_exampleNetwork_label = new QLabel(tr("Network"), this);
    update_exampleNetwork_label->setObjectName(QStringLiteral("update_exampleNetwork_label"));
    update_exampleNetwork_progressBar = new QProgressBar(this);
    update_exampleNetwork_progressBar->setObjectName(QStringLiteral("update_exampleNetwork_progressBar"));
    update_gridLayout->addWidget(update_exampleNetwork_label, 0, 0);
    update_gridLayout->addWidget(update_exampleNetwork_progressBar, 0, 1);
    top->addLayout(update_gridLayout);
    update_log_textEdit = new QTextEdit(this);
    update_log_textEdit->setObjectName(QStringLiteral("update_log_textEdit"));
    update_log_textEdit->setReadOnly(true);
    update_log_textEdit->setAcceptRichText(false);
    update_log_textEdit->setUndoRedoEnabled(false);
    top->addWidget(update_log_textEdit, 1);

    // The discovery works on the page's own agent through a plain pointer, so it has to be stopped
    // before the agent goes.
    m_discovery = new GatewayDiscovery(m_da.get(), this);
    // The static gateways connect on a worker; the run begins at its end.
    connect(m_discovery, &GatewayDiscovery::sigStaticConnected, this, [this](int) { update_page_begin_updating_fixtures(); });
    // The bar runs to 100 while searching and each round moves it by ten, so round 3 shows 30.
    connect(m_discovery, &GatewayDiscovery::sigRound, this,
            [this](int round) { update_total_progressBar->setValue(round * 10); });
    // The outcome is ignored on purpose of the flow: the run begins even if some gateways were not
    // found, and their fixtures then fall to the USB adapter.
    connect(m_discovery, &GatewayDiscovery::sigFinished, this, [this](bool) {
        m_discoveryAttempt = m_discovery->round();
        update_total_progressBar->setValue(m_discoveryAttempt * 10);
        update_page_begin_updating_fixtures();
    });

    switch (op) {
    case PushWizardOp::SYNC:
        setWindowTitle(tr("Sync Fixtures"));
        setTitle(tr("Sync Fixtures"));
        setSubTitle(tr("Applying map changes to fixtures."));
        break;
    case PushWizardOp::VERIFY:
        setWindowTitle(tr("Verify Fixtures"));
        setTitle(tr("Verify Fixtures"));
        setSubTitle(tr("Verifying fixtures against map."));
        break;
    default:
        setWindowTitle(tr("ERROR"));
        setSubTitle(tr("ERROR"));
        break;
    }
}

PushWUpdatePage::~PushWUpdatePage()
{
    // Discovery stops first, so that it cannot begin a run while the page is being taken down.
    m_discovery->stop();
    // Every worker is told first so that they end together.
    QList<PushWUpdateThread*> all = m_threads;
    if (m_usbThread)
        all.append(m_usbThread);
    for (PushWUpdateThread* w : std::as_const(all)) {
        // Disconnected before the cancel, so that a worker's last signals do not reach a page that
        // is going away.
        disconnect(w, nullptr, this, nullptr);
        w->cancel();
    }
    // A gateway is adopted only if it was taken off the discovery agent's list just before. The
    // USB adapter's gateway comes from GlobalGateway instead, so its worker does not adopt it
    // here.
    for (PushWUpdateThread* w : std::as_const(all)) {
        // None is waited for here: one still running ends on its own (its move has a deadline
        // of its own) with its gateway of the discovery, and then delivers its records.
        if (w->isRunning() && m_da && m_da->m_gateways.removeAll(w->m_gateway) > 0)
            w->adoptGateway();
        KXWorker::stopAndDelete(w, 0);
    }
    m_threads.clear();
    m_usbThread = nullptr;
    giveBackGateways();
}

// Puts back the gateway pointers saved before the run assigned its own, so that the records do not
// keep pointing at gateways of this page's agent. Emptying the hash makes a second call harmless
// and lets the next run save afresh.
void PushWUpdatePage::giveBackGateways()
{
    // The map's records outlive the modal wizard.
    for (auto it = m_gatewaysBefore.cbegin(); it != m_gatewaysBefore.cend(); ++it)
        it.key()->setGateway(it.value());
    m_gatewaysBefore.clear();
}

// Returns a copy, with the USB worker last, so a caller can loop over it while the page's own list
// changes.
QList<PushWUpdateThread*> PushWUpdatePage::workers() const
{
    QList<PushWUpdateThread*> all = m_threads;
    if (m_usbThread)
        all.append(m_usbThread);
    return all;
}

// Signals only on a real change; QWizard answers completeChanged by asking isComplete again and
// updating its Next and Finish buttons.
void PushWUpdatePage::setComplete(bool complete)
{
    if (m_complete == complete)
        return;
    m_complete = complete;
    emit completeChanged();
}

bool PushWUpdatePage::isComplete() const
{
    return m_complete;
}

void PushWUpdatePage::setRetryEnabled(bool on)
{
    // wizard() is null while the page belongs to no wizard. CustomButton1 is the Retry button.
    if (QWizard* w = wizard())
        if (QAbstractButton* b = w->button(QWizard::CustomButton1))
            b->setEnabled(on);
}

// Runs on entering the page and again on each Retry, which calls it directly after making the
// failed list the run list. So it must undo whatever the previous run left behind.
void PushWUpdatePage::initializePage()
{
    sortByNetwork(g_pushw_pmuList);
    update_total_label->setText(tr("Discovering Gateways"));
    update_total_progressBar->setRange(0, 100);
    update_total_progressBar->setValue(0);
    // The sample row built by the constructor goes on the first entry only; the flag keeps a Retry
    // from handling it again.
    if (!m_sampleRowDeleted) {
        delete update_exampleNetwork_label;
        delete update_exampleNetwork_progressBar;
        update_exampleNetwork_label = nullptr;
        update_exampleNetwork_progressBar = nullptr;
        m_sampleRowDeleted = true;
    }
    m_cancelled = false;
    m_closeAsked = false;
    setRetryEnabled(false);
    setComplete(false);
    // CustomButton3 is Auto Select, which acts only on the choose page.
    if (QWizard* w = wizard())
        if (QAbstractButton* b = w->button(QWizard::CustomButton3))
            b->hide();

    m_discoveryAttempt = 0;
    // The order matters: discovery is stopped, the records drop the gateways of the last run, and
    // only then are the agent's lists cleared. Clearing first would leave records pointing at
    // gateways that may be gone.
    m_discovery->stop();
    giveBackGateways();
    m_da->clearLists();
    m_usbGateway = nullptr;

    const GatewayDiscovery::Needs needs = GatewayDiscovery::neededGateways(m_model, g_pushw_pmuList);
    m_allStatic = needs.allStatic;
    m_gatewaySNs = needs.serials;
    if (!m_allStatic || !m_useGateways) {
        // The zero delay lets this method return before the search starts. With gateways switched
        // off the same path is taken even if they are static, and update_discover_gateways then
        // goes straight to the assignment.
        KXClock::current()->singleShot(0, this, [this] { update_discover_gateways(); });
        return;
    }
    printToLogBlack(tr("Connecting to static gateways"), false);
    KXDebug(100, s_fn) << "All gateways are static, so skip discovery";
    m_discovery->connectStaticThen(this, m_model, m_gatewaySNs);
}

void PushWUpdatePage::update_discover_gateways()
{
    setRetryEnabled(false);
    setComplete(false);
    // With gateways switched off, or none needed by serial number, there is nothing to search for
    // and the fixtures are assigned at once.
    if (!m_useGateways || m_gatewaySNs.isEmpty()) {
        update_page_begin_updating_fixtures();
        return;
    }
    m_discovery->start(m_gatewaySNs, s_discoveryRoundMs, s_discoveryRounds);
}

// Hands the new widgets back through the reference parameters. The page is their parent, but
// slotUpdateThreadFinished deletes them earlier, when their worker ends.
void PushWUpdatePage::addRow(int gridRow, QLabel*& label, QProgressBar*& bar)
{
    label = new QLabel(this);
    bar = new QProgressBar(this);
    bar->setValue(0);
    update_gridLayout->addWidget(label, gridRow, 0);
    update_gridLayout->addWidget(bar, gridRow, 1);
}

// Gives a worker its row and its fixtures and starts it. The list comes by value, so sorting it
// leaves the caller's order alone. The caller must store the returned pointer, because
// slotUpdateThreadFinished ignores a worker it does not find among the page's own.
PushWUpdateThread* PushWUpdatePage::startWorker(const QString& name, Gateway* gateway, int gridRow, QList<PMU*> pmus)
{
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    addRow(gridRow, label, bar);
    label->setObjectName(QStringLiteral("worker_label_%1").arg(name));
    label->setText(name);  // until the worker tells its count
    bar->setObjectName(QStringLiteral("worker_progressBar_%1").arg(name));
    sortByNetwork(pmus);
    auto* w = new PushWUpdateThread(name, gateway, label, bar, m_model, m_op, pmus, this);
    // The mark is made once and kept over retries, so the USB workers of successive runs share it
    // and the wizard can still fetch it on closing. It is set before start() so that the thread
    // has it from its first step.
    if (name == QLatin1String("USB")) {
        if (!m_adapterMark)
            m_adapterMark = std::make_shared<AdapterMark>();
        w->setAdapterMark(m_adapterMark);
    }
    w->start();
    return w;
}

void PushWUpdatePage::update_page_begin_updating_fixtures()
{
    m_lightBarCount = 0;
    m_lightBarSerials.clear();

    // Works in two passes: the first matches fixtures to gateways, the second collects those left
    // without one for the USB adapter. The hash, not the record's pointer, tells the passes apart.
    QHash<PMU*, Gateway*> assigned;
    QList<Gateway*> announced;
    for (PMU* p : std::as_const(g_pushw_pmuList)) {
        // Only the first pointer seen is saved; saving again would overwrite the map's own gateway
        // with one of this run. The record is then cleared, so that a fixture without a match does
        // not keep an old gateway.
        if (!m_gatewaysBefore.contains(p))
            m_gatewaysBefore.insert(p, p->m_gateway);
        p->setGateway(nullptr);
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
        // With gateways switched off the fixture stays unassigned, and so goes to the USB adapter
        // below.
        if (!m_useGateways)
            continue;
        Gateway* chosen = nullptr;
        // With discovery, the network names a gateway record in the map, and the discovered
        // gateway with the same serial number is taken. If either is missing, the fixture is left
        // for the adapter.
        if (!m_allStatic) {
            Gateway* record = m_model->getGatewaybyUUID(network->m_gatewayUuid);
            if (!record)
                continue;
            chosen = m_discovery->gatewayBySerial(record->m_sn);
            if (!chosen)
                continue;
            // The discovered gateway takes the network id the map holds for it. It is announced
            // once, however many fixtures use it.
            chosen->m_networkId = record->m_networkId;
            if (!announced.contains(chosen)) {
                announced.append(chosen);
                printToLogBlack(tr("Ethernet Gateway %1 at %2 on %3")
                                    .arg(hex8(chosen->getSN()), chosen->getAddress(), chosen->m_networkId),
                                false);
            }
        } else {
            // Static gateways are matched by network instead: the first TCP Ember gateway on the
            // zone's network wins.
            for (Gateway* g : std::as_const(m_da->m_gateways)) {
                if (g->m_type == Gateway::TypeTCPEmber && g->m_networkId == zone->m_networkId) {
                    chosen = g;
                    break;
                }
            }
        }
        if (chosen) {
            p->setGateway(chosen);
            assigned.insert(p, chosen);
        }
    }

    m_total = int(g_pushw_pmuList.size());
    m_succeeded = m_failed = 0;
    update_total_progressBar->setRange(0, m_total);
    update_total_progressBar->setValue(0);
    update_total_label->setText(tr("0/%1 Complete").arg(m_total));

    QList<PMU*> forAdapter;
    QStringList reported;
    for (PMU* p : std::as_const(g_pushw_pmuList)) {
        if (assigned.contains(p))
            continue;
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        if (!zone) {
            printToLogRed(tr("ERROR: Can't find zone for %1").arg(p->m_mapName), false);
            return;
        }
        forAdapter.append(p);
        // One message per network: ten fixtures on two networks without a gateway give two lines.
        // Nothing is reported if no gateway was expected.
        if (!m_gatewaySNs.isEmpty() && m_useGateways && !reported.contains(zone->m_networkId)) {
            reported.append(zone->m_networkId);
            printToLogRed(tr("No Ethernet Gateway found for %1 - searching for USB Wireless Adapter")
                              .arg(zone->m_networkId),
                          false);
            m_gatewayProblem = true;
        }
    }

    // The loops below go over forAdapter, a separate list, because moveToFailedList removes
    // entries from g_pushw_pmuList.
    if (!forAdapter.isEmpty()) {
        m_usbGateway = GlobalGateway::Instance()->getGateway(this, true);
        if (!m_usbGateway) {
            printToLogRed(tr("No USB Wireless Adapter found"), false);
            // Never reached, so not counted; the failed list gives them to Retry.
            for (PMU* p : std::as_const(forAdapter))
                moveToFailedList(p);
        } else {
            printToLogBlack(tr("USB Wireless Adapter found"), false);
            for (PMU* p : std::as_const(forAdapter))
                p->setGateway(m_usbGateway);
            // Gateway rows start at 2 and there is at most one per gateway, so the adapter's row
            // comes after them: with three gateways they can take rows 2 to 4 and USB gets row 5.
            m_usbThread = startWorker(QStringLiteral("USB"), m_usbGateway, int(m_da->m_gateways.size()) + 2, forAdapter);
        }
    }

    int row = 2;
    // A gateway that got no fixtures has neither a worker nor a row, and row advances only when a
    // worker starts.
    for (Gateway* g : std::as_const(m_da->m_gateways)) {
        QList<PMU*> mine;
        for (PMU* p : std::as_const(g_pushw_pmuList))
            if (assigned.value(p) == g)
                mine.append(p);
        if (mine.isEmpty())
            continue;
        m_threads.append(startWorker(g->getNetworkID(), g, row++, mine));
    }

    // Without a worker slotUpdateThreadFinished will not be called, so the run has to be closed
    // here, with Retry on for the fixtures just moved to the failed list.
    if (!m_usbThread && m_threads.isEmpty()) {
        setRetryEnabled(true);
        setComplete(true);
        printToLogRed(tr("ERROR - No appropriate wireless communication devices found"), false);
        printToLogBlack(tr("Finished"), false);
        if (m_gatewayProblem && !m_usbGateway) {
            printToLogRed(gatewayIPInstructionStr(), false);
            m_gatewayProblem = false;
        }
        return;
    }
    if (m_cancelled) {
        update_reset_ui();
        for (PushWUpdateThread* w : workers())
            w->cancel();
    }
}

void PushWUpdatePage::update_reset_ui()
{
    // QString::arg fills the lowest-numbered marker present, so the single count lands in %2. The
    // run list holds only unfinished fixtures: of 8, with 5 done and 1 failed, 2 remain.
    update_total_label->setText(tr("%2 Fixtures Remaining").arg(g_pushw_pmuList.size()));
    update_total_progressBar->setValue(0);
}

// Failed fixtures count as completed too: 7 successes and 2 failures out of 10 read "9/10 complete
// (2 failed)", with the bar at 9.
void PushWUpdatePage::showCounts()
{
    if (m_failed == 0)
        update_total_label->setText(tr("%1/%2 complete").arg(m_succeeded).arg(m_total));
    else
        update_total_label->setText(
            tr("%1/%2 complete (%3 failed)").arg(m_succeeded + m_failed).arg(m_total).arg(m_failed));
    update_total_progressBar->setValue(m_succeeded + m_failed);
}

void PushWUpdatePage::fixtureSucceeded(RecordKey fixture)
{
    emit sigMapChanged();
    ++m_succeeded;
    if (PMU* pmu = runRecord(fixture))
        g_pushw_pmuList.removeAll(pmu);
    showCounts();
    // The workers run side by side, so the longest remaining time is shown, not the sum. 3725
    // seconds read 1:02:05. showCounts has just rewritten the label, so the suffix does not pile
    // up.
    int seconds = 0;
    for (PushWUpdateThread* w : workers())
        seconds = qMax(seconds, w->m_secondsRemaining.load());
    if (seconds > 0)
        update_total_label->setText(update_total_label->text() +
                                    QStringLiteral(" [%1:%2:%3 remaining]")
                                        .arg(seconds / 3600)
                                        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                        .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

void PushWUpdatePage::fixtureFailed(RecordKey fixture)
{
    // The failure is counted even if the key no longer finds a record in the run. As m_failed is
    // now at least 1, the text always names the failures.
    ++m_failed;
    if (PMU* pmu = runRecord(fixture))
        moveToFailedList(pmu);
    update_total_label->setText(
        tr("%1/%2 complete (%3 failed)").arg(m_succeeded + m_failed).arg(m_total).arg(m_failed));
    update_total_progressBar->setValue(m_succeeded + m_failed);
}

// Clears away one ended worker and, after the last, decides how the run ends: close the wizard,
// report it finished, or stay open with Retry. A sender that is not among the current workers is
// ignored.
void PushWUpdatePage::slotUpdateThreadFinished()
{
    auto* w = qobject_cast<PushWUpdateThread*>(sender());
    if (!w || (w != m_usbThread && !m_threads.contains(w)))
        return;
    // A QThread must not be destroyed while it still runs, so its end is awaited before the
    // deletion is scheduled.
    w->wait();
    delete w->m_label;
    delete w->m_progressBar;
    w->m_label = nullptr;
    w->m_progressBar = nullptr;
    // Only a gateway's worker can raise the gateway problem; the adapter's says nothing about the
    // Ethernet gateways.
    if (w == m_usbThread) {
        m_usbThread = nullptr;
    } else {
        m_threads.removeAll(w);
        if (w->m_gatewayUnreachable)
            m_gatewayProblem = true;
    }
    w->deleteLater();
    // The rest is for the whole run and must wait until no worker is left.
    if (m_usbThread || !m_threads.isEmpty())
        return;

    setComplete(true);
    reportLightBarErrors();
    // A requested close comes before any Retry. QDialog::reject is called directly because the
    // wizard's own reject would lead back to handleClose on this page.
    if (m_closeAsked) {
        if (QWizard* wiz = wizard())
            wiz->QDialog::reject();
        return;
    }
    // The failed list also holds the fixtures nothing reached, which no worker counted.
    if (m_failed == 0 && g_pushw_failedPmuList.isEmpty()) {
        // With nothing failed, a completed run stays open to be read, while a cancelled one closes
        // the wizard.
        if (!m_cancelled) {
            setRetryEnabled(false);
            printToLogBlack(tr("Finished"), false);
        } else if (QWizard* wiz = wizard()) {
            wiz->QDialog::reject();
        }
        return;
    }
    // Failures keep the wizard open even after a cancel, so that they can be tried again.
    setRetryEnabled(true);
    update_reset_ui();
    if (!m_cancelled) {
        printToLogBlack(tr("Finished"), false);
        // The gateway advice appears only if the adapter was not there to stand in, and once per
        // problem, as the flag is then cleared.
        if (m_gatewayProblem && !m_usbGateway) {
            printToLogRed(gatewayIPInstructionStr(), false);
            m_gatewayProblem = false;
        }
    } else {
        m_cancelled = false;
        printToLogRed(tr("Canceled"), false);
    }
}

// sender() is valid only inside the slot the signal called, so the asking slots fetch the worker
// first, before a dialog runs its own event loop.
PushWUpdateThread* PushWUpdatePage::askingWorker() const
{
    return qobject_cast<PushWUpdateThread*>(sender());
}

void PushWUpdatePage::slotShowNeedCoordinationDialog(QString nwid)
{
    // The worker may be stopped and gone while the box is up.
    const QPointer<PushWUpdateThread> w = askingWorker();
    if (!w)
        return;
    int code = 0;
    // The answer is passed on only if ask() returns true; otherwise the worker pointer is not used
    // again.
    if (WorkerQuestion::ask(this, w, [&] { code = int(GlobalGateway::allowWirelessCoordinationDialog(nwid)); }))
        w->answer(code);
}

void PushWUpdatePage::slotShowBifurcatedNetworkDialog()
{
    const QPointer<PushWUpdateThread> w = askingWorker();
    if (!w)
        return;
    if (!qobject_cast<EmberGateway*>(w->m_gateway))
        return;
    // The segments the worker's own join found, whatever joins ran on the adapter since.
    const QStringList segments = w->m_split;
    QString choice;
    bool chosen = false;
    if (!WorkerQuestion::ask(this, w, [&] { chosen = GlobalGateway::askForBifurcatedJoin(segments, this, choice); }))
        return;
    if (!chosen) {
        w->answer(int(QMessageBox::Cancel));
        return;
    }
    // The second comma-separated field is read as hex: "x, 1A2B" gives 6699. With fewer than two
    // fields, or one that is not hex, ok stays false and the worker is told Cancel.
    bool ok = false;
    const QStringList fields = choice.split(QLatin1Char(','));
    const quint32 shortPanId = fields.size() > 1 ? fields.at(1).trimmed().toUInt(&ok, 16) : 0;
    if (!ok) {
        KXDebug(1, s_fn) << "Bug: Failed to convert BifurcationDialog str to short panid:" << choice;
        w->answer(int(QMessageBox::Cancel));
        return;
    }
    // Stored before the answer, so that the id is in place when the worker takes the Ok. A short
    // PAN id has 16 bits, and the mask drops anything above: 0x12345 becomes 0x2345.
    w->m_shortPanId = quint16(shortPanId & 0xFFFF);
    w->answer(int(QMessageBox::Ok));
}

void PushWUpdatePage::slotShowHappyHolidaysDialog(QDateTime clock)
{
    const QPointer<PushWUpdateThread> w = askingWorker();
    if (!w)
        return;
    QMessageBox::StandardButton b = QMessageBox::NoButton;
    const bool answered = WorkerQuestion::ask(this, w, [&] {
        b = Prompts::warning(this, tr("Warning"),
                             tr("The firmware on this fixture has a bug which does not allow its clock to be set to a "
                                "date in December.  To avoid this problem, its date will be set to %1.")
                                 .arg(clock.toString()),
                             QMessageBox::Ok);
    });
    if (answered)
        w->answer(int(b));
}

void PushWUpdatePage::slotFoundBadLightBar(unsigned long sn)
{
    // A fixture that reports several times counts once, so the final message gives fixtures and
    // not interruptions. The list and the count start anew with each run.
    if (m_lightBarSerials.contains(sn))
        return;
    m_lightBarSerials.append(sn);
    ++m_lightBarCount;
}

void PushWUpdatePage::reportLightBarErrors()
{
    if (m_lightBarCount < 1)
        return;
    // Called once the last worker has ended, when the count is final. The address is appended
    // after arg(), so its text is not searched for markers.
    const QString process = m_op == PushWizardOp::VERIFY ? tr("verification") : tr("syncing");
    const QString email = QLatin1String(kSupportEmail);
    if (m_lightBarCount == 1)
        printToLogRed(tr("A lightbar communications interruption occurred on 1 fixture during the %1 process. If you "
                         "see any light bar issues with this fixture, please contact ")
                              .arg(process) +
                          email + QLatin1Char('.'),
                      false);
    else
        printToLogRed(tr("A lightbar communications interruption occurred on %1 fixtures during the %2 process. If "
                         "you see any light bar issues with these fixtures, please contact ")
                              .arg(m_lightBarCount)
                              .arg(process) +
                          email + QLatin1Char('.'),
                      false);
}

// The flag is set before the cancel and makes the wizard close when the last worker ends, even if
// fixtures have failed. A plain handleCancel leaves the wizard open in that case.
void PushWUpdatePage::handleClose()
{
    m_closeAsked = true;
    handleCancel();
}

void PushWUpdatePage::handleCancel()
{
    const QList<PushWUpdateThread*> all = workers();
    // With no worker there is nothing to wait for: the search is stopped and the dialog closes at
    // once, past the wizard's reject, which would call back into here.
    if (all.isEmpty()) {
        m_discovery->stop();
        if (QWizard* w = wizard())
            w->QDialog::reject();
        return;
    }
    m_cancelled = true;
    update_reset_ui();
    bool moving = false;
    for (PushWUpdateThread* w : all) {
        // This only asks the workers to stop; the run ends later, in slotUpdateThreadFinished. One
        // worker in a network move is enough for the line to name the move.
        w->cancel();
        moving = moving || w->m_inMove.load();
    }
    // Until the workers end, the line says what they finish.
    update_total_label->setText(moving ? tr("Canceling: finishing the network move...")
                                       : tr("Canceling: finishing the fixture in hand..."));
}

void PushWUpdatePage::printToLog(const QString& text, bool logFileOnly, const QColor& color)
{
    // The colour applies to text added from now on, so it is set before append and put back to
    // black after it. The view then scrolls to the newest line. The debug log gets the text in
    // either case.
    if (!logFileOnly) {
        update_log_textEdit->setTextColor(color);
        update_log_textEdit->append(text);
        update_log_textEdit->setTextColor(Qt::black);
        update_log_textEdit->verticalScrollBar()->setValue(update_log_textEdit->verticalScrollBar()->maximum());
    }
    KXDebug(90, s_fn) << text;
}

void PushWUpdatePage::printToLogBlack(QString text, bool logFileOnly)
{
    printToLog(text, logFileOnly, Qt::black);
}

void PushWUpdatePage::printToLogGreen(QString text, bool logFileOnly)
{
    printToLog(text, logFileOnly, QColor(0, 128, 0));
}

void PushWUpdatePage::printToLogRed(QString text, bool logFileOnly)
{
    printToLog(text, logFileOnly, QColor(255, 0, 0));
}

void PushWUpdatePage::printToLogMagenta(QString text, bool logFileOnly)
{
    printToLog(text, logFileOnly, QColor(255, 0, 255));
}

void PushWUpdatePage::qLabelSetText(QLabel* label, QString text)
{
    // A null label is skipped, as a worker's label pointer is null once its row has been removed.
    if (label)
        label->setText(text);
}

void PushWUpdatePage::qProgressBarSetMaximum(QProgressBar* bar, int maximum)
{
    if (bar)
        bar->setMaximum(maximum);
}

void PushWUpdatePage::qProgressBarSetValue(QProgressBar* bar, int value)
{
    if (bar)
        bar->setValue(value);
}

void PushWUpdatePage::slotUseGateways(bool use)
{
    // Takes effect when the page is next initialised or assigns its fixtures, so the choose page's
    // signal has to arrive before that. The value is kept over a Retry.
    m_useGateways = use;
}
