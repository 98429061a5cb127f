/*
 * Leads the user through the manual calibration of one fixture, page by page, from the choice of
 * fixture and the reading of its present state to the cleanup. Register exchanges and network
 * joins run on workers. A device step is a function that runs again from its top after each
 * answer, with the earlier answers replayed, until it meets no unanswered exchange. Two counters
 * make late results harmless: m_chain moves at a page change and covers timers and joins,
 * m_stepSerial covers exchanges. Records are bound to the dialog's adapter for the run and get
 * their earlier gateway back. Cancel, Escape and the loss of the fixture's record all lead to the
 * one cleanup, which first gathers every fixture the disable pass had in its lists.
 */
#include "daylightcaldialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include "closework.h"
#include "daylightcaldialog_form.h"
#include "daylightcalregisters.h"
#include "dialogpatterns.h"
#include "embergateway.h"
#include "fixtureunitcopy.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxqslider.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvrule.h"
#include "rvzone.h"

// A single uuid skips the choice page: its record is held, copied and watched here, as
// choose_page_finish does for a chosen row. The page setups run before either start function,
// because showPage and the pages' start functions use the widgets and timers.
DaylightCalDialog::DaylightCalDialog(RVModel* model, const QList<QUuid>& uuids, QWidget* parent)
    : QDialog(parent), ui(new Ui_DaylightCalDialog), m_model(model), m_uuids(uuids),
      m_mark(std::make_shared<AdapterMark>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->target_nometer_horizontalSlider->m_owner = this;
    // Told before a record it holds is freed: the calibration ends in its cleanup there.
    m_watch = new HeldRecordWatch(m_model, this);
    connect(m_watch, &HeldRecordWatch::recordGone, this, &DaylightCalDialog::recordGone);
    if (m_uuids.size() == 1)
        if (PMU* p = m_model->getPMUbyUUID(m_uuids.first())) {
            m_pmu = HeldRecord<PMU>(m_model, p);
            // Copied with no gateway, while the record is known to exist: the copy still has the
            // fixture's values after the record is deleted.
            m_pmuUnit = std::make_shared<FixtureUnitCopy>(*p, nullptr);
            m_watch->watch(m_pmu);
        }
    choose_page_setup();
    intro_page_setup();
    disableSensors_page_setup();
    target_page_setup();
    review_page_setup();
    edit_page_setup();
    apply_page_setup();
    cleanup_page_setup();
    QMetaObject::connectSlotsByName(this);
    if (m_uuids.size() == 1)
        intro_page_start();
    else
        choose_page_start();
}

// The order matters: pending callbacks are made stale first, then the exchange is dropped, then
// the records get their gateways back, and the adapter leaves its network last, when no worker of
// this dialog talks through it any more.
DaylightCalDialog::~DaylightCalDialog()
{
    // Timers and join results still queued carry the old number and so do nothing.
    ++m_chain;
    QSettings settings;
    settings.setValue(QStringLiteral("daylightCalUnits"), ui->target_meter_ftc_radioButton->isChecked() ? 0 : 1);
    settings.setValue(QStringLiteral("targetTabIndex"), ui->target_tabWidget->currentIndex());
    PressWork::drop(m_exchange);
    giveGatewaysBack();
    // Child widgets are deleted by the base class after this body, so the slider must forget its
    // owner before that.
    ui->target_nometer_horizontalSlider->m_owner = nullptr;
    delete ui;
    ui = nullptr;
    // A cleanup still under way finishes its fixture on its own, and the rest is left.
    handOffCleanup(0);
    dropJoin();
    // Only the network this dialog joined, unless another run moved the adapter since; on a
    // thread of its own, so that a silent adapter never holds the window; and not while the
    // cleanup's worker or a join let go still talks through it.
    // Within the bound of the close the cleanup is stopped by.
    const std::shared_ptr<AdapterMark> mark = m_mark;
    const qint64 closed = CloseWork::closedAt({m_cleanupAlive, m_droppedJoin});
    // Counts the workers still alive, shared by the lambdas below. With both the cleanup and a
    // dropped join alive it is 2; the first one destroyed makes it 1, the second 0, and only then
    // does the adapter leave.
    auto out = std::make_shared<int>(0);
    for (const QPointer<QObject>& w : {m_cleanupAlive, m_droppedJoin})
        if (w) {
            ++*out;
            // The application is the context and nothing of the dialog is captured, since the
            // dialog is gone by the time the worker is destroyed.
            connect(w.data(), &QObject::destroyed, QCoreApplication::instance(), [out, mark, closed] {
                if (--*out == 0)
                    AdapterMark::leaveOffThread(mark, closed);
            });
        }
    // No worker was left, so no destroyed signal will come and the leave starts now.
    if (*out == 0)
        AdapterMark::leaveOffThread(mark, closed);
}

QString DaylightCalDialog::serialOf(const PMU* pmu) const
{
    return pmu ? pmu->getEESNStr() : QString();
}

// The held record, or null. Finding it deleted starts the cleanup from here, before any notice has
// come, so a caller must return at once on null and touch no page state.
PMU* DaylightCalDialog::fixture()
{
    PMU* p = m_pmu.get();
    if (!p && m_pmu.isGone())
        recordGone(m_pmu.uuid());
    return p;
}

// Looked up by id at each call; no zone or rule pointer is kept across an event loop, where the
// record could be deleted.
RVZone* DaylightCalDialog::zone() const
{
    return m_model->getRVZonebyID(m_zoneId);
}

RVRule* DaylightCalDialog::rule() const
{
    return m_model->getRVRulebyUUID(m_ruleUuid);
}

// Takes plain values and a copy beside the held record, so that the entry can still be named and
// restored from when the record has left the map.
pmuInfo DaylightCalDialog::infoOf(PMU* pmu) const
{
    pmuInfo info;
    info.pmu = HeldRecord<PMU>(m_model, pmu);
    info.unit = std::make_shared<FixtureUnitCopy>(*pmu, nullptr);
    info.serial = serialOf(pmu);
    info.name = pmu->m_EEname;
    info.networkId = pmu->m_networkId;
    return info;
}

// Called by the watch for any watched record, and by fixture() when it finds the calibrated one
// deleted. Another fixture only loses its gateway entry; the calibrated one ends the run.
void DaylightCalDialog::recordGone(const QUuid& uuid)
{
    const bool calibrated = uuid == m_pmu.uuid();
    m_previousGateways.remove(uuid);
    // Both callers can report the same loss; the flag lets the first report act and the second do
    // nothing.
    if (!calibrated || m_recordGone)
        return;
    m_recordGone = true;
    KXDebug(1, Q_FUNC_INFO) << "The calibrated fixture's record left the map";
    // Nothing more goes to it but the cleanup's restores, from its copy.
    ++m_stepSerial;
    PressWork::drop(m_exchange);
    // A cleanup already under way goes on as it is: starting it again would restart its index and
    // page.
    if (m_cleanupStarted)
        return;
    ++m_chain;
    cleanup_page_start();
    // Set after cleanup_page_start, which writes its own text into this label.
    ui->cleanup_text_label->setText(heldRecordGoneText(tr("fixture")));
}

// Starts a step with no answers. The step returns whenever an exchange gives nullopt and is run
// again once that answer is in, so whatever it does before its last exchange happens several times
// and must bear repeating. A step with three exchanges runs four times: three runs each send one
// and return, the fourth finds all three answered and goes through to its end.
void DaylightCalDialog::deviceStep(std::function<void()> step)
{
    PressWork::drop(m_exchange);
    ++m_stepSerial;
    m_step = std::move(step);
    m_answers.clear();
    runStepAgain();
}

// One pass through the current step. Nothing runs once the calibrated record is gone.
void DaylightCalDialog::runStepAgain()
{
    if (m_recordGone || !fixture())
        return;
    // Replay begins at the first answer; exchangeOn moves this index on.
    m_answered = 0;
    // A copy, because the step may itself call deviceStep, which replaces m_step while the old
    // function is still running.
    const std::function<void()> step = m_step;
    const bool outer = std::exchange(m_inStep, true);
    // The step may end in this dialog's deletion; the flag is a member and is put back only if the
    // dialog still exists.
    const QPointer<DaylightCalDialog> alive(this);
    step();
    if (alive)
        m_inStep = outer;
}

bool DaylightCalDialog::stepWaits() const
{
    return PressWork::isRunning(m_exchange);
}

// Gives the recorded answer when this run has one for this position, else sends the exchange to a
// worker and returns nullopt, on which the step must return. Answers are matched by position and
// not by register, so a step has to ask for the same exchanges in the same order on every run.
std::optional<DaylightCalDialog::Answer> DaylightCalDialog::exchangeOn(
    PMU* pmu, std::function<KXResult(PMU& unit, Answer& answer)> exchange)
{
    // Answered already in an earlier run of this step.
    if (m_answered < m_answers.size())
        return m_answers.at(m_answered++);
    // Outside a step nobody would run the caller again with the answer, so the exchange is
    // refused.
    if (!m_inStep) {
        KXDebug(1, Q_FUNC_INFO) << "An exchange outside a device step: not sent";
        return std::nullopt;
    }
    // The adapter is declared before the unit: members are destroyed in reverse order, so the copy
    // goes before the gateway it talks through.
    struct Exchange
    {
        Exchange(const PMU& from, std::shared_ptr<EmberGateway> held, std::function<KXResult(PMU&, Answer&)> f)
            : adapter(std::move(held)), unit(from, from.m_gateway), exchange(std::move(f))
        {
        }
        std::shared_ptr<EmberGateway> adapter;  // kept open while the copy talks through it
        FixtureUnitCopy unit;
        std::function<KXResult(PMU&, Answer&)> exchange;
        Answer answer;
    };
    auto run = std::make_shared<Exchange>(*pmu, m_heldGateway, std::move(exchange));
    // Held and not a bare pointer: the record may be deleted while the exchange is out.
    const HeldRecord<PMU> record(m_model, pmu);
    const int chain = m_chain;
    const int serial = m_stepSerial;
    PressWork::drop(m_exchange);
    m_exchange = PressWork::startThen(
        this, QStringLiteral("daylight calibration exchange"),
        [run] { run->answer.result = run->exchange(run->unit, run->answer); },
        [this, run, record, chain, serial] {
            // The page was left or another step began meanwhile. Appending this answer would shift
            // the positions of the new step's answers.
            if (chain != m_chain || serial != m_stepSerial)
                return;
            // The worker talked through a copy, so the record learns here whether its fixture
            // answered. Values read are not put into the record here; the step takes them from the
            // answer.
            if (PMU* p = record.get())
                p->m_lastCommandState = run->unit.m_lastCommandState;
            m_answers.append(run->answer);
            runStepAgain();
        },
        run);
    return std::nullopt;
}

std::optional<KXResult> DaylightCalDialog::onDevice(PMU* pmu, std::function<KXResult(PMU& unit)> exchange)
{
    const std::optional<Answer> a =
        exchangeOn(pmu, [exchange = std::move(exchange)](PMU& u, Answer&) { return exchange(u); });
    if (!a)
        return std::nullopt;
    return a->result;
}

// On nullopt value is left alone. On any answer it is overwritten, a failed one included, so the
// result has to be checked before value is used.
std::optional<KXResult> DaylightCalDialog::deviceGet(PMU* pmu, unsigned long reg, unsigned long& value)
{
    const std::optional<Answer> a =
        exchangeOn(pmu, [reg](PMU& u, Answer& out) { return u.getRegister(reg, out.value); });
    if (!a)
        return std::nullopt;
    value = a->value;
    return a->result;
}

std::optional<KXResult> DaylightCalDialog::deviceGet(PMU* pmu, unsigned long reg, QString& value)
{
    const std::optional<Answer> a =
        exchangeOn(pmu, [reg](PMU& u, Answer& out) { return u.getRegister(reg, out.text); });
    if (!a)
        return std::nullopt;
    value = a->text;
    return a->result;
}

std::optional<KXResult> DaylightCalDialog::deviceSet(PMU* pmu, unsigned long reg, const QString& value)
{
    return onDevice(pmu, [reg, value](PMU& u) { return u.setRegister(reg, value); });
}

std::optional<KXResult> DaylightCalDialog::deviceSet(PMU* pmu, unsigned long reg, unsigned long value, bool wide)
{
    return onDevice(pmu, [reg, value, wide](PMU& u) { return u.setRegister(reg, value, wide); });
}

// Makes the record talk through the dialog's adapter. It can be called again for the same fixture,
// as happens when a step is replayed.
void DaylightCalDialog::bindToAdapter(PMU* pmu)
{
    // Only the first binding saves the gateway. A second one would save the dialog's own adapter
    // as the earlier one and lose the real one.
    if (!m_previousGateways.contains(pmu->m_uuid)) {
        m_previousGateways.insert(pmu->m_uuid, pmu->m_gateway);
        // Watched so that recordGone removes the entry when the record is deleted.
        m_watch->watch(pmu->m_uuid);
    }
    pmu->setGateway(m_gateway);
}

void DaylightCalDialog::giveGatewayBack(const QUuid& uuid)
{
    const auto it = m_previousGateways.constFind(uuid);
    if (it == m_previousGateways.cend())
        return;
    Gateway* before = it.value();
    m_previousGateways.erase(it);
    // A record that was on this same gateway before gets none, so it is not left pointing at the
    // dialog's adapter after the run.
    if (PMU* pmu = m_model->getPMUbyUUID(uuid))
        pmu->setGateway(before == m_gateway ? nullptr : before);
}

void DaylightCalDialog::giveGatewaysBack()
{
    // keys() returns a list of its own, so the entries can be erased from the hash during the
    // loop.
    for (const QUuid& uuid : m_previousGateways.keys())
        giveGatewayBack(uuid);
}

// The way onto a page. It ends everything the former page had pending: timers by the new chain
// number, the join, the exchange, and the running clocks. A function that calls it must take its
// copy of m_chain afterwards.
void DaylightCalDialog::showPage(QWidget* page, const QString& title)
{
    ++m_chain;
    dropJoin();
    // The exchange of the page left stops: nothing more of it goes out.
    ++m_stepSerial;
    PressWork::drop(m_exchange);
    for (KXClockTimer* t : {m_meterTimer, m_noMeterTimer, m_target_nometer_continueTimer})
        if (t)
            t->stop();
    ui->topLevel_stackedWidget->setCurrentWidget(page);
    ui->scrollArea->verticalScrollBar()->setValue(0);
    ui->header_text_label->setText(title);
}

// Calls step after ms unless the page has changed by then. A call made at chain 4 does nothing if
// showPage has raised the chain to 5 before the timer fires.
void DaylightCalDialog::later(int ms, void (DaylightCalDialog::*step)())
{
    const int chain = m_chain;
    KXClock::current()->singleShot(ms, this, [this, chain, step] {
        if (chain == m_chain)
            (this->*step)();
    });
}

// Joins on a worker and calls then on the GUI thread with the result, success or not. If the page
// was left meanwhile, or the join dropped, then is not called at all.
void DaylightCalDialog::joinThen(const QString& networkId, std::function<void(KXResult)> then)
{
    // One join at a time; a second request is ignored and its then is discarded.
    if (m_joinWork)
        return;
    struct Join
    {
        std::shared_ptr<EmberGateway> adapter;
        std::shared_ptr<AdapterMark> mark;
        quint64 panid, chmask;
        KXResult result = KXResult::Failure;
    };
    // The ids are worked out and the adapter is held here, on the GUI thread; the worker's
    // function captures this block only and so does not depend on the dialog's life.
    auto join = std::make_shared<Join>(Join {GlobalGateway::Instance()->holdGateway(), m_mark,
                                             RVNetwork::panidFromNwid(networkId),
                                             RVNetwork::chmaskFromNwid(networkId)});
    auto* w = new PressWork(QStringLiteral("daylight calibration join"), [join] {
        join->result = join->mark->markOwn(join->adapter, [&join] {
            return GlobalGateway::Instance()->joinNetwork(join->panid, join->chmask, true, true, true, 0, false);
        });
    });
    m_joinWork = w;
    const int chain = m_chain;
    connect(
        w, &QThread::finished, this,
        [this, w, join, chain, networkId, then = std::move(then)] {
            // A finish already queued when its join was dropped, or replaced by a newer one, is
            // not this dialog's any more.
            if (m_joinWork != w)
                return;
            m_joinWork = nullptr;
            // finished is emitted from the thread just before it ends; a QThread must have ended
            // before it is deleted.
            w->wait();
            // Deleted later: this call lives in it.
            w->deleteLater();
            if (chain != m_chain)
                return;
            // Noted only for a join of the current page that succeeded; joinedTo compares against
            // it.
            if (join->result == KXResult::Success)
                m_joinedNetwork = networkId;
            then(join->result);
        },
        Qt::QueuedConnection);
    w->start();
}

// Lets the join under way go without waiting for its result. Without a join it does nothing.
void DaylightCalDialog::dropJoin()
{
    PressWork* w = std::exchange(m_joinWork, nullptr);
    if (!w)
        return;
    disconnect(w, nullptr, this, nullptr);
    // Remembered so that the destructor can put off the adapter's leave until this worker is
    // destroyed.
    m_droppedJoin = w;
    KXWorker::stopAndDelete(w, 0);
}

bool DaylightCalDialog::joinedTo(const QString& networkId) const
{
    // Another run's join or leave since this dialog's own takes the network it joined.
    return m_joinedNetwork == networkId && m_mark->isUnmoved(GlobalGateway::Instance()->holdGateway());
}

// Escape and the window's close button come here. The first time they open the cleanup page and
// the dialog stays; with the cleanup's worker running they close it. Between the two,
// cleanup_page_start finds itself already started and the request changes nothing.
void DaylightCalDialog::reject()
{
    if (m_cleanup) {
        // Closed while the cleanup runs: it finishes the fixture under way on its own and
        // leaves the rest; the window waits for none of it.
        KXDebug(100, Q_FUNC_INFO) << "Closed during the cleanup";
        ++m_chain;
        handOffCleanup(0);
        QDialog::reject();
        return;
    }
    cleanup_page_start();
}

// Fixture choice.

void DaylightCalDialog::choose_page_setup()
{
    QTableWidget* table = ui->choose_light_tableWidget;
    // With sorting on, setting the name cell could move the row at once, and the cells set after
    // it would land in another fixture's row.
    table->setSortingEnabled(false);
    for (const QUuid& uuid : std::as_const(m_uuids)) {
        PMU* pmu = m_model->getPMUbyUUID(uuid);
        // A fixture without a record or a zone gets no row.
        if (!pmu)
            continue;
        RVZone* zone = m_model->getRVZonebyID(pmu->m_zoneId);
        if (!zone)
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        auto* name = new QTableWidgetItem(pmu->m_mapName);
        // The uuid travels with the cell, so a row is still matched to its fixture after the user
        // sorts the table.
        name->setData(Qt::UserRole, uuid);
        QTableWidgetItem* cells[3] = {name, new QTableWidgetItem(pmu->getEESNStr()), new QTableWidgetItem(zone->m_name)};
        for (int c = 0; c < 3; ++c) {
            // Shown but not selectable: such a fixture cannot be calibrated, yet the user sees
            // that it takes part in the disabling.
            if (!pmu->supportsDaylightHarvesting()) {
                cells[c]->setFlags(cells[c]->flags() & ~Qt::ItemIsSelectable);
                QFont italic = cells[c]->font();
                italic.setItalic(true);
                cells[c]->setFont(italic);
                cells[c]->setForeground(QColor(Qt::lightGray));
                cells[c]->setToolTip(tr("This fixture does not support Daylight Harvesting, but will still be "
                                        "disabled during calibration to prevent its interference."));
            }
            table->setItem(row, c, cells[c]);
        }
        table->setRowHeight(row, 22);
    }
    table->verticalHeader()->hide();
    table->sortItems(0, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    table->resizeColumnToContents(0);
    table->resizeColumnToContents(1);
    table->horizontalHeader()->setStretchLastSection(true);
    connect(ui->choose_cancel_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::cleanup_page_start);
    connect(ui->choose_next_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::choose_page_finish);
    if (table->rowCount() > 0)
        table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 2), true);
    // Called by hand because an empty table makes no selection change, and Next has to be disabled
    // then too.
    on_choose_light_tableWidget_itemSelectionChanged();
    table->setFocus();
}

void DaylightCalDialog::choose_page_start()
{
    showPage(ui->choose_page, tr("Select a fixture to calibrate"));
}

void DaylightCalDialog::on_choose_light_tableWidget_itemSelectionChanged()
{
    ui->choose_next_pushButton->setEnabled(!ui->choose_light_tableWidget->selectedItems().isEmpty());
}

void DaylightCalDialog::choose_page_finish()
{
    QTableWidget* table = ui->choose_light_tableWidget;
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    // With nothing selected the current row counts; it is -1 when there is none, and then no cell
    // is found and the page stays.
    const int row = selected.isEmpty() ? table->currentRow() : selected.first()->row();
    QTableWidgetItem* cell = row >= 0 ? table->item(row, 0) : nullptr;
    if (!cell)
        return;
    // The record may have been deleted since the table was filled.
    PMU* p = m_model->getPMUbyUUID(cell->data(Qt::UserRole).toUuid());
    if (!p)
        return;
    // Hold, copy and watch belong together and are replaced together when another fixture is
    // chosen, so that a later loss is reported for the right one.
    m_pmu = HeldRecord<PMU>(m_model, p);
    m_pmuUnit = std::make_shared<FixtureUnitCopy>(*p, nullptr);
    m_watch->watch(m_pmu);
    intro_page_start();
}

// Greys the row of a calibrated fixture. Its flags stay as they are, so it can be chosen again;
// the cleared selection disables Next until the user picks a row.
void DaylightCalDialog::choose_page_itemCalibrated(PMU* pmu)
{
    QTableWidget* table = ui->choose_light_tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* cell = table->item(row, 0);
        if (!cell || cell->data(Qt::UserRole).toUuid() != pmu->m_uuid)
            continue;
        for (int c = 0; c < 3; ++c)
            if (QTableWidgetItem* item = table->item(row, c))
                item->setForeground(QColor(Qt::lightGray));
        break;
    }
    table->clearSelection();
    on_choose_light_tableWidget_itemSelectionChanged();
}

// Current state.

void DaylightCalDialog::intro_page_setup()
{
    connect(ui->intro_cancel_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::cleanup_page_start);
    connect(ui->intro_next_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::intro_page_finish);
    // 11 is the number of the last step in intro_page_update.
    ui->intro_progressBar->setRange(0, 11);
}

// Resets the page and starts the reading from step 0, for a first visit as for Retry. A missing
// zone, rule or room ends it before the first step, with Next still disabled.
void DaylightCalDialog::intro_page_start()
{
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    showPage(ui->intro_page, tr("Current State"));
    for (QLabel* l : {ui->intro_selected_name_label, ui->intro_selected_serial_label, ui->intro_selected_zone_label,
                      ui->intro_selected_room_label})
        l->clear();
    ui->intro_progressBar->reset();
    setColor(ui->intro_progress_label, Qt::black);
    ui->intro_progress_label->setText(tr("Reading current configuration"));
    ui->intro_next_pushButton->setText(tr("Next >"));
    ui->intro_next_pushButton->setEnabled(false);
    if (!pmu)
        return;
    const QString serial = serialOf(pmu);
    m_applyBegun = false;
    // What is known of the fixture from an earlier round in this dialog, found by its serial
    // number; an unknown serial gives false and an empty mode.
    m_applied = m_appliedSerials.contains(serial);
    m_oldMode = m_oldModes.value(serial);
    ui->intro_selected_name_label->setText(pmu->m_mapName);
    ui->intro_selected_serial_label->setText(serial);
    // The error texts stand until the zone and the room are really found below.
    ui->intro_selected_zone_label->setText(tr("ERROR: Bad zone pointer"));
    ui->intro_selected_room_label->setText(tr("ERROR: Bad room pointer"));
    // From here on ids are kept, and zone() and rule() look the records up.
    m_zoneId = pmu->m_zoneId;
    RVZone* zone = this->zone();
    if (!zone)
        return;
    ui->intro_selected_zone_label->setText(zone->m_name);
    m_networkId = pmu->m_networkId;
    m_extPanId = RVNetwork::panidFromNwid(m_networkId);
    m_chMask = RVNetwork::chmaskFromNwid(m_networkId);
    m_ruleUuid = zone->m_ruleUuid;
    if (!rule())
        return;
    m_roomUuid = zone->m_roomUuid;
    RVRoom* room = m_model->getRVRoombyUUID(m_roomUuid);
    if (!room)
        return;
    ui->intro_selected_room_label->setText(room->m_name);
    QComboBox* scope = ui->disableSensors_scope_comboBox;
    scope->setItemText(1, tr("Zone: %1").arg(zone->m_name));
    scope->setItemText(2, tr("Room: %1").arg(room->m_name));
    scope->setItemText(3, tr("Network: %1").arg(m_networkId));
    m_introStep = 0;
    later(0, &DaylightCalDialog::intro_page_update);
}

namespace {

QString decimal(quint64 v)
{
    return QString::number(v);
}

}  // namespace

// One numbered step of the reading per call. A case does its exchange and sets either error or ok,
// where ok is the text for the step that comes next: step 4 reads the minimum dimming level, shows
// that the harvesting mode is being fetched, and goes on to step 5. m_introStep moves only in the
// common end or in the join's callback, so a replay lands in the same case.
void DaylightCalDialog::intro_page_update()
{
    // Its exchanges on workers; it runs again at each one's end (deviceStep).
    if (!m_inStep) {
        // A call from the timer comes from outside a step; it starts one whose function is this
        // same method.
        deviceStep([this] { intro_page_update(); });
        return;
    }
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    const int chain = m_chain;
    ui->intro_progressBar->setValue(m_introStep);
    QString ok;
    QString error;
    bool done = false;
    switch (m_introStep) {
    case 0:
        ok = tr("Looking for USB Wireless Adapter");
        break;
    case 1:
        m_gateway = GlobalGateway::Instance()->getGateway(this, true);
        // Getting the adapter can let the user act; if the page changed in that time, nothing of
        // it may be touched.
        if (chain != m_chain)
            return;
        if (m_gateway) {
            m_heldGateway = GlobalGateway::Instance()->holdGateway();
            // The pointer is taken from the held adapter, so that it stays valid as long as
            // m_heldGateway does.
            m_gateway = m_heldGateway.get();
            // Another adapter than before: the records bound so far follow it.
            for (const QUuid& uuid : m_previousGateways.keys())
                if (PMU* p = m_model->getPMUbyUUID(uuid); p && m_gateway && p->m_gateway != m_gateway)
                    p->setGateway(m_gateway);
        }
        if (!m_gateway) {
            cleanup_page_start();
            return;
        }
        ok = tr("Joining Network %1").arg(m_networkId);
        break;
    case 2:
        // The join waits on its worker; its end goes on from here.
        joinThen(m_networkId, [this](KXResult r) {
            // An adapter unplugged during the join sends the reading back to step 1, which looks
            // for one again. Any other failure goes on after half a second: the fixture may still
            // be reachable, and if not, a read that follows reports it.
            if (r == KXResult::UsbDisconnected) {
                m_introStep = 1;
                later(0, &DaylightCalDialog::intro_page_update);
                return;
            }
            ui->intro_progress_label->setText(tr("Connecting to fixture"));
            ++m_introStep;
            later(r == KXResult::Success ? 0 : 500, &DaylightCalDialog::intro_page_update);
        });
        // The callback moves the step on, so the common end must not do so as well.
        return;
    case 3:
        bindToAdapter(pmu);
        if (pmu->hasPowerFW()) {
            const std::optional<Answer> r =
                exchangeOn(pmu, [](PMU& u, Answer& out) { return u.getPowerRegister(0, out.value); });
            if (!r)
                return;
            // Two failures are told apart: no answer from the fixture at all, and an answer whose
            // power register 0 reads 0, which is reported as a power board fault.
            if (r->result != KXResult::Success)
                error = tr("Error connecting to fixture");
            else if (r->value == 0)
                error = tr("Error communicating with power board.") + QLatin1Char('\n')
                        + tr("This fixture must be powered via AC, not USB.");
        }
        ok = tr("Fetching minimum dimming level");
        break;
    case 4: {
        unsigned long v = 0;
        const std::optional<KXResult> r = deviceGet(pmu, PMU_MINIMUM_DIMMING_VALUE, v);
        if (!r)
            return;
        if (*r != KXResult::Success)
            error = tr("Error fetching minimum dimming level");
        else
            pmu->m_EEminDim = v;
        ok = tr("Fetching daylight harvesting mode");
        break;
    }
    case 5: {
        QString mode;
        const std::optional<KXResult> r = deviceGet(pmu, PMU_ANALOG_DIMMING_MODE, mode);
        if (!r)
            return;
        if (*r != KXResult::Success) {
            error = tr("Error fetching daylight harvesting mode");
            break;
        }
        // A retry after the switch-off keeps the mode the fixture had before it.
        const QString serial = serialOf(pmu);
        if (!m_modeSwitchedOff.contains(serial))
            m_oldModes.insert(serial, mode);
        // Say the fixture had mode 05 and step 11 wrote 00 before a ramp write failed. Retry reads
        // 00 and the label says Disabled, but the saved mode is still 05, and that is what
        // m_oldMode gets.
        m_oldMode = m_oldModes.value(serial);
        ui->intro_config_mode_label->setText(mode == QLatin1String("05") ? tr("Enabled") : tr("Disabled"));
        ok = tr("Fetching daylight harvesting off hysteresis");
        break;
    }
    case 6: {
        unsigned long v = 0;
        const std::optional<KXResult> r = deviceGet(pmu, PMU_AMBIENT_OFF_HYSTERESIS, v);
        if (!r)
            return;
        if (*r != KXResult::Success) {
            error = tr("Error fetching daylight harvesting off hysteresis");
            break;
        }
        m_offHysteresis = v;
        // An off hysteresis of 0 is taken as never calibrated; the steps after this one use the
        // flag to decide whether their labels get numbers.
        m_calibrated = v != 0;
        if (!m_calibrated) {
            for (QLabel* l : {ui->intro_config_meter100_label, ui->intro_config_meter1_label,
                              ui->intro_config_activeTargetLevel_label, ui->intro_config_inactiveTargetLevel_label,
                              ui->intro_config_dimToOff_label, ui->intro_config_HW_gain_label,
                              ui->intro_config_HW_ambient100_label, ui->intro_config_HW_ambient1_label,
                              ui->intro_config_HW_ambient0_label, ui->intro_config_HW_activeTarget_label,
                              ui->intro_config_HW_inactiveTarget_label, ui->intro_config_HW_onHysteresis_label,
                              ui->intro_config_HW_offHysteresis_label})
                l->setText(tr("uncalibrated"));
        } else {
            // Two values stand for no dimming to off: 0xFFFFFF (16777215) and 1000000. A reading
            // of 4200 shows Enabled and 4200, a reading of 1000000 shows Disabled and N/A.
            m_dimToOff = v != 0xFFFFFF && v != 1000000;
            ui->intro_config_dimToOff_label->setText(m_dimToOff ? tr("Enabled") : tr("Disabled"));
            ui->intro_config_HW_offHysteresis_label->setText(m_dimToOff ? decimal(v) : tr("N/A"));
        }
        ok = tr("Fetching daylight harvesting gain");
        break;
    }
    // Four reads of the same form share one case; the step number less 7 picks the row, so step 8
    // takes row 1, the active target. The rows must stay in step order, as each one's last text
    // announces the row after it.
    case 7:
    case 8:
    case 9:
    case 10: {
        struct Read
        {
            unsigned long reg;
            quint64* into;
            QLabel* label;
            // The reading shown as N/A; a row with all bits set has no such reading.
            quint64 notAvailable;
            // The texts are only marked for translation in the table and are translated where they
            // are used, by tr(r.error) and tr(r.next).
            const char* error;
            const char* next;
        };
        const Read reads[4] = {
            {PMU_AMBIENT_ENVIRONMENT_GAIN, &m_gain, ui->intro_config_HW_gain_label, 0x7FFF,
             QT_TR_NOOP("Error fetching daylight harvesting gain"),
             QT_TR_NOOP("Fetching daylight harvesting active target")},
            {PMU_AMBIENT_ACTIVE_LEVEL, &m_ambientActiveLevel, ui->intro_config_HW_activeTarget_label, 0xFFFFFF,
             QT_TR_NOOP("Error fetching daylight harvesting active target"),
             QT_TR_NOOP("Fetching daylight harvesting inactive target")},
            {PMU_AMBIENT_INACTIVE_LEVEL, &m_ambientInactiveLevel, ui->intro_config_HW_inactiveTarget_label, 0xFFFFFF,
             QT_TR_NOOP("Error fetching daylight harvesting inactive target"),
             QT_TR_NOOP("Fetching daylight harvesting on hysteresis")},
            {PMU_AMBIENT_ON_HYSTERESIS, &m_onHysteresis, ui->intro_config_HW_onHysteresis_label, ~0ull,
             QT_TR_NOOP("Error fetching daylight harvesting on hysteresis"),
             QT_TR_NOOP("Temporarily disabling daylight harvesting mode")},
        };
        const Read& r = reads[m_introStep - 7];
        unsigned long v = 0;
        const std::optional<KXResult> read = deviceGet(pmu, r.reg, v);
        if (!read)
            return;
        if (*read != KXResult::Success) {
            error = tr(r.error);
            break;
        }
        *r.into = v;
        // An uncalibrated fixture keeps the text set in step 6, though the value read is stored
        // all the same.
        if (m_calibrated)
            r.label->setText(v == r.notAvailable ? tr("N/A") : decimal(v));
        ok = tr(r.next);
        break;
    }
    // The first step that changes the fixture. With ramps it has three exchanges, so the lines
    // between them run up to four times; they only store the same values again or add to sets.
    case 11: {
        const std::optional<KXResult> off = deviceSet(pmu, PMU_ANALOG_DIMMING_MODE, QStringLiteral("00"));
        if (!off)
            return;
        if (*off != KXResult::Success) {
            error = tr("Error temporarily disabling daylight harvesting mode");
            break;
        }
        // The calibration as read, kept together before later pages can change the single members.
        m_readCalibration = {m_offHysteresis, m_gain, m_ambientActiveLevel, m_ambientInactiveLevel, m_onHysteresis};
        // Off again: a calibration applied earlier no longer holds on the device.
        m_modeSwitchedOff.insert(serialOf(pmu));
        m_appliedSerials.remove(serialOf(pmu));
        m_applied = false;
        pmu->setEEDaylightHarvestingEnabled(false);
        if (pmu->supportsDimRamp()) {
            // The old speeds come from the map's record, which the two writes below do not change,
            // so a replay or a retry finds the same values.
            m_oldRampUp = pmu->m_EErampUpSpeed;
            m_oldRampDown = pmu->m_EErampDownSpeed;
            // Noted before either write goes out, so it stands even if one of them fails or the
            // page is left between them.
            m_rampsSwitchedOff.insert(serialOf(pmu));
            const std::optional<KXResult> up = deviceSet(pmu, PMU_MAX_RAMP_UP_SPEED, 0, false);
            if (!up)
                return;
            if (*up != KXResult::Success) {
                error = tr("Error temporarily disabling ramp up");
                break;
            }
            const std::optional<KXResult> down = deviceSet(pmu, PMU_MAX_RAMP_DOWN_SPEED, 0, false);
            if (!down)
                return;
            if (*down != KXResult::Success) {
                error = tr("Error temporarily disabling ramp down");
                break;
            }
        }
        if (m_calibrated) {
            const QString units = pmu->m_dhMeterUnits;
            // Calibrated without a meter: the two meter rows are hidden and the targets are shown
            // as bare numbers. A target of 50 reads "50 lux" with the unit lux and "50" with none.
            const bool none = units == QLatin1String("none");
            for (QWidget* w : {static_cast<QWidget*>(ui->_intro_config_meter100_label),
                               static_cast<QWidget*>(ui->intro_config_meter100_label),
                               static_cast<QWidget*>(ui->_intro_config_meter1_label),
                               static_cast<QWidget*>(ui->intro_config_meter1_label)})
                w->setVisible(!none);
            const auto withUnits = [&](quint32 v) {
                return none ? decimal(v) : QStringLiteral("%1 %2").arg(v).arg(units);
            };
            if (!none) {
                ui->intro_config_meter100_label->setText(withUnits(pmu->m_dhMeter100));
                ui->intro_config_meter1_label->setText(withUnits(pmu->m_dhMeter1));
            }
            ui->intro_config_activeTargetLevel_label->setText(withUnits(pmu->m_EEDhActiveTargetLevel));
            ui->intro_config_inactiveTargetLevel_label->setText(withUnits(pmu->m_EEDhInactiveTargetLevel));
            ui->intro_config_HW_ambient0_label->setText(decimal(pmu->m_dhAmb0));
            ui->intro_config_HW_ambient1_label->setText(decimal(pmu->m_dhAmb1));
            ui->intro_config_HW_ambient100_label->setText(decimal(pmu->m_dhAmb100));
        }
        done = true;
        break;
    }
    default:
        return;
    }
    // Catches a step that changed the page itself; the labels and the step number then belong to
    // another run.
    if (chain != m_chain)
        return;
    // The step number is not moved and no timer is set, so the reading rests here until the user
    // presses Retry.
    if (!error.isEmpty()) {
        setColor(ui->intro_progress_label, Qt::red);
        ui->intro_progress_label->setText(error);
        ui->intro_next_pushButton->setText(tr("Retry"));
        ui->intro_next_pushButton->setEnabled(true);
        ui->intro_next_pushButton->setFocus();
        return;
    }
    if (done) {
        ui->intro_progressBar->setValue(11);
        setColor(ui->intro_progress_label, Qt::black);
        ui->intro_progress_label->setText(tr("Ready"));
        ui->intro_next_pushButton->setText(tr("Next >"));
        ui->intro_next_pushButton->setEnabled(true);
        ui->intro_next_pushButton->setFocus();
        return;
    }
    ui->intro_progress_label->setText(ok);
    ++m_introStep;
    later(0, &DaylightCalDialog::intro_page_update);
}

void DaylightCalDialog::intro_page_finish()
{
    // The button's text is the state: the error end of the reading sets Retry, which starts again
    // from step 0, and only the good end sets Next.
    if (ui->intro_next_pushButton->text() == tr("Retry"))
        intro_page_start();
    else
        disableSensors_page_start();
}

// Cleanup entry.

void DaylightCalDialog::cleanup_page_setup()
{
    ui->cleanup_progressBar->setMinimum(0);
    ui->cleanup_progress_label->setAlignment(Qt::AlignCenter);
}

// The only way into the cleanup, whether by a Cancel button, Escape, a missing adapter or a lost
// record. It gathers what has to be restored and leaves the work to cleanup_page_update.
void DaylightCalDialog::cleanup_page_start()
{
    KXDebug(1, Q_FUNC_INFO);
    // One cleanup run: Escape or a second Cancel meanwhile changes nothing.
    if (m_cleanupStarted)
        return;
    m_cleanupStarted = true;
    m_meterTimer->stop();
    m_noMeterTimer->stop();
    m_target_nometer_continueTimer->stop();
    m_disableRunning = false;
    // Also drops the join and the exchange of the page left, so nothing of the calibration goes
    // out after this.
    showPage(ui->cleanup_page, tr("Cleanup"));
    ui->cleanup_text_label->setText(tr("Re-enabling disabled fixtures."));
    // The disable exchange under way sends nothing more; what it read before its writes is put
    // back with its fixture.
    if (const std::shared_ptr<DisableLearnt> learnt = std::exchange(m_disableLearnt, nullptr)) {
        PressWork::drop(m_exchange);
        if (!m_disableQueue.isEmpty())
            takeLearnt(*learnt, m_disableQueue.first());
    }
    // Every fixture the pass wrote to, whatever its step's outcome, and those not reached yet.
    m_disabledList.append(m_failedList);
    m_failedList.clear();
    m_disabledList.append(m_disableQueue);
    m_disableQueue.clear();
    m_cleanupIndex = -2;
    // Counted after the lists are joined: 3 disabled, 1 failed and 2 still queued make 6.
    m_cleanupCount = int(m_disabledList.size());
    // With no fixture to restore, minimum and maximum are both 0, which Qt shows as a busy bar.
    ui->cleanup_progressBar->setMaximum(m_cleanupCount);
    ui->cleanup_progress_label->setText(tr("Setting temporary override timeout to 0"));
    // Started by the timer and with the chain number of the new page, so showPage has to come
    // before it.
    later(0, &DaylightCalDialog::cleanup_page_update);
}
