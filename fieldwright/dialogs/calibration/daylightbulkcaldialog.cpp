/*
 * Drives a wizard from the choice of fixtures to the start of a calibration run, and tears the run
 * down again. Whichever way the user chooses, by table, zone or network, one rebuild step turns
 * the choice into the target list; leaving the choose page derives the neighbours from the map
 * positions, and the review page then sums up the settings. Fixture records can vanish from the
 * map at any event, so they are held by uuid, and a watch prunes lists, table rows and workers
 * when one goes. Closing during a run first cancels it and waits a bounded time for the workers.
 */
#include "daylightbulkcaldialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

#include "appnapsuspender.h"
#include "daylightbulkcaldialog_form.h"
#include "daylightbulkcalthread.h"
#include "discoveryagent.h"
#include "gatewaydiscovery.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "mapgraphicsscene.h"
#include "mapitemfixture.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

constexpr const char* s_fn = "DaylightBulkCalDialog";
constexpr const char* s_nearbyFn = "QList<PMU*> DaylightBulkCalDialog::pmusNearby(QList<PMU*>, QList<PMU*>)";

}  // namespace

DaylightBulkCalDialog::DaylightBulkCalDialog(RVModel* model, const QList<QUuid>& selectedUuids,
                                             MapGraphicsScene* scene, double bulkDHCalDisableRadius, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui_DaylightBulkCalDialog>()),
      m_model(model),
      m_selectedUuids(selectedUuids),
      m_scene(scene),
      m_bulkDHCalDisableRadius(bulkDHCalDisableRadius),
      m_discoveryAgent(std::make_unique<DiscoveryAgent>()),
      m_appNap(std::make_unique<AppNapSuspender>())
{
    // The widgets must exist before the page setups touch them, and the watch before
    // choose_page_setup, which registers every table row with it. connectSlotsByName comes after
    // the setups, so filling the widgets does not fire the on_... slots;
    // choose_page_prepareDefaults makes the first target list itself.
    ui->setupUi(this);
    // Told before a held record is freed, whatever road frees it.
    m_watch = new HeldRecordWatch(m_model, this);
    connect(m_watch, &HeldRecordWatch::recordGone, this, &DaylightBulkCalDialog::recordGone);
    // CustomizeWindowHint with no close button hint leaves the title bar without a close button;
    // Escape still arrives in reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    ui->update_total_label->clear();
    ui->update_exampleNetwork_label->clear();
    choose_page_setup();
    review_page_setup();
    update_page_setup();
    cleanup_page_setup();
    QMetaObject::connectSlotsByName(this);
    // Paired with the resume() at the end of the destructor.
    m_appNap->suspend();
    const bool support = QSettings().value(QStringLiteral("supportModeEnabled"), false).toBool();
    // Outside support mode the box is hidden and unchecked, so the option cannot be left on
    // unseen.
    ui->choose_skipDisable_checkBox->setVisible(support);
    ui->choose_skipDisable_checkBox->setChecked(false);
    choose_page_start();
}

DaylightBulkCalDialog::~DaylightBulkCalDialog()
{
    // Discovery stops first so that no further gateway turns up while the workers go. The fixtures
    // are unbound only after the workers have been deleted or handed off, and before the members
    // that own the discovery objects are destroyed.
    m_discovery->stop();
    // Handed off past the workers' grace: one still in a device exchange ends on its own.
    deleteAllWorkers(KXWorker::s_graceMs);
    unbindFixtures();
    m_appNap->resume();
}

void DaylightBulkCalDialog::deleteAllWorkers(int ms)
{
    // Every flag first, so that they end together.
    for (DaylightBulkCalThread* w : std::as_const(m_workers)) {
        // Cuts the worker's signals to the dialog before it is canceled, so that its last messages
        // do not drive pages that are being torn down.
        disconnect(w, nullptr, this, nullptr);
        w->cancel();
    }
    // One deadline is shared by all: with 1000 ms, if the first worker takes 700, the second gets
    // at most 300, and those after the deadline get 0. The clamp matters because QDeadlineTimer
    // reads -1 as no limit at all.
    QDeadlineTimer deadline(std::max(0, ms));
    for (DaylightBulkCalThread* w : std::as_const(m_workers)) {
        if (w->stop(int(deadline.remainingTime()))) {
            delete w;
            continue;
        }
        // Still in a device exchange (or its leave): it keeps its gateway and its copies and
        // ends on its own, handed off so that the map's close waits for it. It talks through
        // its copies only: the map's records let go of its gateway now.
        QList<PMU*> bound = m_bound.present();
        // Erasing yields the next valid iterator, so the loop advances by hand only when it keeps
        // an entry. What remains in the list is held again below as m_bound.
        for (auto it = bound.begin(); it != bound.end();) {
            if ((*it)->m_gateway == w->m_gateway) {
                (*it)->setGateway(nullptr);
                it = bound.erase(it);
            } else {
                ++it;
            }
        }
        m_bound = HeldRecords<PMU>(m_model, bound);
        // The worker goes on using this gateway by itself, so it leaves both lists through which
        // the dialog could still reach it.
        m_discoveryAgent->m_gateways.removeAll(w->m_gateway);
        m_foundGatewayList.removeAll(w->m_gateway);
        w->adoptGateway();
        KXWorker::stopAndDelete(w, 0);
    }
    m_workers.clear();
}

void DaylightBulkCalDialog::reject()
{
    // Workers alone do not make a run: m_job starts at 4, and only jobs 1 to 3 hold the dialog
    // open. Otherwise it closes at once.
    const bool running = !m_workers.isEmpty() && m_job >= 1 && m_job <= 3;
    if (!running) {
        m_discovery->stop();
        QDialog::reject();
        return;
    }
    // A second Escape while the first is still being served changes nothing; in particular it
    // starts no second timer.
    if (m_closing)
        return;
    m_closing = true;
    // Job 3 is left to finish, and a run that is already canceled is not canceled again.
    if (m_job != 3 && !m_canceled)
        on_update_cancel_pushButton_clicked();
    // The sensors come back within the workers' bound, or the dialog closes without them.
    KXClock::current()->singleShot(KXWorker::s_stopMs, this, [this] {
        // closeAfterRestoring clears the flag, so when the workers finish before the time limit
        // this late call finds nothing to do.
        if (!m_closing)
            return;
        KXDebug(1, s_fn) << "Closing before every worker re-enabled its sensors";
        closeAfterRestoring();
    });
}

void DaylightBulkCalDialog::closeAfterRestoring()
{
    // The flag goes down first to disarm the timer set in reject(). The base class is called
    // directly because the override would see the workers still listed and begin waiting again.
    m_closing = false;
    QDialog::reject();
}

void DaylightBulkCalDialog::watchHeld()
{
    // Serial number and name are copied now because recordGone runs when the record can no longer
    // be looked up. Call this after each change to m_targets or m_neighbours.
    for (PMU* p : targetsAndNeighbours()) {
        m_heldNames.insert(p->m_uuid, {p->m_EEsn, p->m_mapName});
        m_watch->watch(p->m_uuid);
    }
}

void DaylightBulkCalDialog::recordGone(const QUuid& uuid)
{
    // Off the map already: what is still on it is held again, the gone record left out.
    const bool held = m_targets.uuids().contains(uuid) || m_neighbours.uuids().contains(uuid);
    // Rebuilding each list from present() keeps only records still on the map. Whether the record
    // was held has to be asked before this, since afterwards its uuid is in neither list.
    m_targets = HeldRecords<PMU>(m_model, m_targets.present());
    m_neighbours = HeldRecords<PMU>(m_model, m_neighbours.present());
    m_calibrated = HeldRecords<PMU>(m_model, m_calibrated.present());
    m_bound = HeldRecords<PMU>(m_model, m_bound.present());
    QTableWidget* table = ui->choose_light_tableWidget;
    // The choice is rebuilt below, and only on the choose page.
    const QSignalBlocker quiet(table);
    // Runs from the last row up, so that removing a row does not shift those still to be visited.
    for (int r = table->rowCount() - 1; r >= 0; --r)
        if (QTableWidgetItem* item = table->item(r, 0); item && item->data(Qt::UserRole).toUuid() == uuid) {
            // removeRow deletes the item, so the remembered pointer must not outlive it.
            if (item == m_firstDefaultItem)
                m_firstDefaultItem = nullptr;
            table->removeRow(r);
        }
    // A record that was only a table row, neither target nor neighbour, ends here: its row is gone
    // and the user is not told.
    const HeldName gone = m_heldNames.take(uuid);
    if (!held)
        return;
    // Every worker is told, not just the one that has the fixture; the serial number is the key
    // because the record itself is going away.
    for (DaylightBulkCalThread* w : std::as_const(m_workers))
        w->dropFixture(gone.sn);
    const QString text = heldRecordGoneText(tr("fixture %1").arg(gone.name));
    KXDebug(1, s_fn) << "Record left the map:" << gone.name;
    QWidget* page = ui->topLevel_stackedWidget->currentWidget();
    // During the run and the cleanup the news goes to the log, so no message box interrupts them.
    if (page == ui->update_page || page == ui->cleanup_page) {
        printToLogRed(text, false);
        return;
    }
    if (page == ui->choose_page) {
        choose_page_rebuildTargetList();
    } else if (page == ui->review_page) {
        // Refreshes the count in the text. It also enables Next unconditionally, so the line that
        // disables Next for an empty target list has to follow it.
        review_page_start();
        ui->review_next_pushButton->setEnabled(!m_targets.isEmpty());
    }
    // Out of the map's road: the box runs events.
    KXClock::current()->singleShot(0, this, [this, text] { tellHeldRecordGone(this, text); });
}

void DaylightBulkCalDialog::showPage(QWidget* page, const QString& title)
{
    ui->topLevel_stackedWidget->setCurrentWidget(page);
    ui->header_text_label->setText(title);
}

// ---- choose page ----

void DaylightBulkCalDialog::choose_page_setup()
{
    connect(ui->choose_cancel_pushButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->choose_next_pushButton, &QPushButton::clicked, this, &DaylightBulkCalDialog::choose_page_finish);
    ui->choose_zone_comboBox->clear();
    ui->choose_network_comboBox->clear();

    QTableWidget* table = ui->choose_light_tableWidget;
    // With sorting on, setting the first cell could move the row at once, and the other two cells
    // would land in a different row. Sorting is turned on again once all rows are in.
    table->setSortingEnabled(false);
    QStringList networks;
    for (PMU* p : std::as_const(m_model->m_pmus)) {
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        // Fixtures without a known zone or without daylight support get no row, and their zone and
        // network enter the combo boxes only through other fixtures.
        if (!zone || !p->supportsDaylightHarvesting())
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        auto* name = new QTableWidgetItem(p->m_mapName);
        // The uuid in column 0 is the one link from a row back to its fixture; row numbers change
        // with sorting and removal.
        name->setData(Qt::UserRole, p->m_uuid);
        // Its row goes with the record.
        m_watch->watch(p->m_uuid);
        QTableWidgetItem* cells[3] = {name, new QTableWidgetItem(p->getEESNStr()),
                                      new QTableWidgetItem(zone->m_name)};
        for (int c = 0; c < 3; ++c) {
            cells[c]->setFlags(cells[c]->flags() & ~Qt::ItemIsEditable);
            // The fixture still carries another network than its zone does, so its row is shown
            // for information but cannot be selected in the table.
            if (p->m_networkId != zone->m_networkId) {
                cells[c]->setFlags(cells[c]->flags() & ~Qt::ItemIsSelectable);
                QFont f = cells[c]->font();
                f.setItalic(true);
                cells[c]->setFont(f);
                cells[c]->setForeground(Qt::lightGray);
                cells[c]->setToolTip(tr("Sync this item to its new Network before calibrating Daylight Harvesting"));
            }
            table->setItem(row, c, cells[c]);
        }
        QComboBox* zones = ui->choose_zone_comboBox;
        if (zones->findText(zone->m_name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            KXDebug(500, s_fn) << "Inserting zone" << zone->m_name;
            int at = 0;
            // Keeps the zones in name order as they arrive: with "Hall" and "Office" present,
            // "Lobby" goes in at 1. The comparison is by character code, so "Zoo" comes before
            // "annex". The uuid stored with the item is what the rebuild looks the zone up by.
            while (at < zones->count() && zones->itemText(at) < zone->m_name)
                ++at;
            zones->insertItem(at, zone->m_name, zone->m_uuid.toString(QUuid::WithBraces));
            KXDebug(500, s_fn) << "    at index" << at;
        }
        if (!networks.contains(zone->m_networkId)) {
            KXDebug(500, s_fn) << "Adding network" << zone->m_networkId;
            networks << zone->m_networkId;
        }
    }
    for (int r = 0; r < table->rowCount(); ++r)
        table->setRowHeight(r, 22);
    networks.sort(Qt::CaseSensitive);
    networks.removeDuplicates();
    ui->choose_network_comboBox->addItems(networks);
    table->setSortingEnabled(true);
    table->sortItems(0, Qt::AscendingOrder);

    ui->choose_zone_comboBox->setCurrentIndex(0);
    ui->choose_network_comboBox->setCurrentIndex(0);
    ui->choose_light_radioButton->setChecked(true);
    table->resizeColumnToContents(0);
    table->resizeColumnToContents(1);
    table->setEnabled(ui->choose_light_radioButton->isChecked());
    ui->choose_zone_comboBox->setEnabled(ui->choose_zone_radioButton->isChecked());
    ui->choose_network_comboBox->setEnabled(ui->choose_network_radioButton->isChecked());
    choose_page_prepareDefaults();
}

void DaylightBulkCalDialog::choose_page_start()
{
    showPage(ui->choose_page, tr("Choose Fixtures"));
}

void DaylightBulkCalDialog::choose_page_prepareDefaults()
{
    if (ui->choose_zone_comboBox->count() == 0) {
        KXDebug(1, s_fn) << "BUG! It's illegal to have an empty zone_comboBox in this wizard page.";
        return;
    }
    // The first fixture selected on the map decides the preset zone and network; all selected
    // fixtures are then marked in the table.
    if (!m_selectedUuids.isEmpty()) {
        PMU* first = m_model->getPMUbyUUID(m_selectedUuids.first());
        RVZone* zone = first ? m_model->getRVZonebyID(first->m_zoneId) : nullptr;
        if (!zone)
            return;
        // Here -1 means no match, and the first entry is taken instead.
        const int n = ui->choose_network_comboBox->findText(zone->m_networkId, Qt::MatchFixedString);
        ui->choose_network_comboBox->setCurrentIndex(n < 0 ? 0 : n);
        const int z = ui->choose_zone_comboBox->findText(zone->m_name, Qt::MatchFixedString);
        ui->choose_zone_comboBox->setCurrentIndex(z < 0 ? 0 : z);
        QTableWidget* table = ui->choose_light_tableWidget;
        // Each setSelected would otherwise announce a changed selection and rebuild the targets;
        // the single rebuild at the end covers them all.
        const QSignalBlocker quiet(table);
        for (int r = 0; r < table->rowCount(); ++r) {
            QTableWidgetItem* item = table->item(r, 0);
            if (!m_selectedUuids.contains(item->data(Qt::UserRole).toUuid()))
                continue;
            for (int c = 0; c < 3; ++c)
                if (table->item(r, c)->flags() & Qt::ItemIsSelectable)
                    table->item(r, c)->setSelected(true);
            // Remembers the first matching row from the top, whether or not its cells could be
            // selected, as the place to scroll to.
            if (!m_firstDefaultItem)
                m_firstDefaultItem = item;
        }
        if (m_firstDefaultItem)
            table->scrollToItem(m_firstDefaultItem, QAbstractItemView::PositionAtBottom);
    }
    choose_page_rebuildTargetList();
}

void DaylightBulkCalDialog::choose_page_rebuildTargetList()
{
    // Starts from an empty list each time and replaces m_targets as a whole, so nothing from an
    // earlier mode or selection lingers.
    QList<PMU*> targets;
    if (ui->choose_light_radioButton->isChecked()) {
        QTableWidget* table = ui->choose_light_tableWidget;
        for (int r = 0; r < table->rowCount(); ++r) {
            QTableWidgetItem* item = table->item(r, 0);
            // Only the cell in column 0 decides whether a row counts, which also keeps a row with
            // several selected cells from being added more than once.
            if (!item || !item->isSelected())
                continue;
            const QUuid uuid = item->data(Qt::UserRole).toUuid();
            if (PMU* p = m_model->getPMUbyUUID(uuid))
                targets << p;
            else
                KXDebug(1, s_fn) << "Bug: Can't find PMU from table row:" << r << "  uuid:" << uuid;
        }
    } else if (ui->choose_zone_radioButton->isChecked()) {
        // The uuid finds the zone, but fixtures refer to their zone by m_zoneId, so the match
        // below uses that id.
        const QUuid uuid(ui->choose_zone_comboBox->currentData().toString());
        RVZone* zone = m_model->getRVZonebyUUID(uuid);
        if (!zone) {
            KXDebug(1, s_fn) << "Bug: Can't find Zone from combo" << uuid;
        } else {
            for (PMU* p : std::as_const(m_model->m_pmus))
                if (p->m_zoneId == zone->m_zoneId)
                    targets << p;
        }
    } else if (ui->choose_network_radioButton->isChecked()) {
        const QString nwid = ui->choose_network_comboBox->currentText();
        for (PMU* p : std::as_const(m_model->m_pmus)) {
            RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
            if (!zone) {
                KXDebug(1, s_fn) << "Bug: Can't find Zone for network from combo" << nwid;
                continue;
            }
            // Compares the network of the fixture's zone, the same value the combo box was filled
            // from.
            if (zone->m_networkId == nwid)
                targets << p;
        }
    }
    // Held by uuid from here on and watched at once, so a deletion is noticed even while the user
    // is still choosing.
    m_targets = HeldRecords<PMU>(m_model, targets);
    watchHeld();
    const int n = int(targets.size());
    ui->choose_summary_label->setText(n == 1 ? tr("%1 Fixture selected").arg(n) : tr("%1 Fixtures selected").arg(n));
    // Keeps the review page from being entered without a target.
    ui->choose_next_pushButton->setEnabled(n > 0);
}

void DaylightBulkCalDialog::choose_page_finish()
{
    // Neighbours are computed on leaving the page, with every fixture on the map as a candidate.
    // Going back and choosing anew therefore replaces them on the next pass.
    m_neighbours = HeldRecords<PMU>(m_model, pmusNearby(m_targets.present(), m_model->m_pmus));
    watchHeld();
    review_page_start();
}

void DaylightBulkCalDialog::on_choose_light_radioButton_toggled(bool on)
{
    // Switching modes turns one radio button off and another on, so two of these slots may run and
    // each rebuilds. That does no harm, since the rebuild reads the buttons afresh and the last
    // pass stands.
    ui->choose_light_tableWidget->setEnabled(on);
    choose_page_rebuildTargetList();
}

void DaylightBulkCalDialog::on_choose_zone_radioButton_toggled(bool on)
{
    ui->choose_zone_comboBox->setEnabled(on);
    choose_page_rebuildTargetList();
}

void DaylightBulkCalDialog::on_choose_network_radioButton_toggled(bool on)
{
    ui->choose_network_comboBox->setEnabled(on);
    choose_page_rebuildTargetList();
}

void DaylightBulkCalDialog::on_choose_light_tableWidget_itemSelectionChanged()
{
    choose_page_rebuildTargetList();
}

void DaylightBulkCalDialog::on_choose_zone_comboBox_activated(int)
{
    // The activated signal comes only from the user's own pick, not from setCurrentIndex, so
    // presetting the boxes in code does not lead here.
    choose_page_rebuildTargetList();
}

void DaylightBulkCalDialog::on_choose_network_comboBox_activated(int)
{
    choose_page_rebuildTargetList();
}

// ---- review page ----

void DaylightBulkCalDialog::review_page_setup()
{
    connect(ui->review_back_pushButton, &QPushButton::clicked, this, &DaylightBulkCalDialog::choose_page_start);
    connect(ui->review_cancel_pushButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->review_next_pushButton, &QPushButton::clicked, this, &DaylightBulkCalDialog::review_page_finish);
}

void DaylightBulkCalDialog::review_page_start()
{
    showPage(ui->review_page, tr("Review Settings"));
    ui->review_next_pushButton->setEnabled(true);
    // Counts the targets still on the map at this moment, so recordGone can call this again to
    // bring the text up to date.
    const int n = int(m_targets.present().size());
    ui->review_calibrate_label->setText(n == 1 ? tr("About to calibrate Daylight Harvesting for %1 fixture.").arg(n)
                                               : tr("About to calibrate Daylight Harvesting for %1 fixtures.").arg(n));
    ui->review_dim_label->setText(ui->choose_dimToOff_checkBox->isChecked()
                                      ? tr("Fixtures will be allowed to Dim To Off.")
                                      : tr("Fixtures will be allowed to dim to their minimum dimming levels."));
    ui->review_enable_label->setText(ui->choose_enableDH_checkBox->isChecked()
                                         ? tr("Daylight Harvesting will be enabled once calibration is complete.")
                                         : tr("Daylight Harvesting will be disabled once calibration is complete."));
}

void DaylightBulkCalDialog::review_page_finish()
{
    update_page_start();
}

// ---- neighbours ----

QList<PMU*> DaylightBulkCalDialog::pmusNearby(QList<PMU*> targets, QList<PMU*> candidates)
{
    // Estimates the usual spacing between fixtures from the whole map, scales it by
    // m_bulkDHCalDisableRadius and collects the candidates within that reach of a target. The
    // spacing comes from all fixtures, not just the targets, so it does not depend on the choice
    // made.
    if (targets.isEmpty() || candidates.isEmpty())
        return {};
    const QList<PMU*>& all = m_model->m_pmus;
    // One fixture or none: nothing stands near anything, and no spacing can be estimated.
    if (all.size() <= 1)
        return {};
    const auto itemOf = [](PMU* p) -> QGraphicsItem* { return p->mapItem(); };
    if (!itemOf(all.first()))
        return {};
    double minX = itemOf(all.first())->pos().x();
    double maxX = minX;
    double minY = itemOf(all.first())->pos().y();
    double maxY = minY;
    KXDebug(800, s_nearbyFn) << "Init X,Y =" << minX << "," << minY;
    for (PMU* p : all) {
        QGraphicsItem* item = itemOf(p);
        // A single fixture without a map item ends the search with an empty result, since the
        // extent would be incomplete.
        if (!item)
            return {};
        const double x = item->pos().x();
        const double y = item->pos().y();
        KXDebug d(800, s_nearbyFn);
        d << p->m_mapName << "X,Y =" << x << "," << y;
        // The assignment sits inside the trace expression, here and in the three tests below, so
        // removing the trace would also stop the extent from growing.
        if (x < minX)
            d << "New minX =" << (minX = x);
        if (y < minY)
            d << "New minY =" << (minY = y);
        if (x > maxX)
            d << "New maxX =" << (maxX = x);
        if (y > maxY)
            d << "New maxY =" << (maxY = y);
    }
    const double lenX = maxX - minX;
    const double lenY = maxY - minY;
    const double area = lenX * lenY;
    const double numFixtures = double(all.size());
    // Treats the fixtures as a square grid. 25 fixtures give 5 per side and 4 gaps; other counts
    // give fractions, and with at least 2 fixtures the gaps stay above 0 (about 0.41 for 2), so
    // the division below is sound.
    const double numFixturesPerSide = std::sqrt(numFixtures);
    const double numGapsPerSide = numFixturesPerSide - 1;
    double interFixtureDistance = 0;
    QSet<PMU*> found;
    // Without any extent the spacing would be 0, so this case skips the estimate and the scene
    // search altogether.
    if (lenX == 0 && lenY == 0) {
        // Every fixture at one point: each is as near as any.
        KXDebug(800, s_nearbyFn) << "All fixtures at one point";
        for (PMU* c : std::as_const(candidates))
            if (!targets.contains(c))
                found.insert(c);
    } else {
        // One of the two lengths is 0, so their sum is the length of the row: 5 fixtures from 0 to
        // 40 give 40 / 4 = 10.
        if (lenX == 0 || lenY == 0) {
            // A single row: its length over its gaps.
            interFixtureDistance = (lenX + lenY) / (numFixtures - 1);
        } else {
            // 25 fixtures spread over 40 by 40 give 1600 / 16 = 100 per cell, hence a spacing of
            // 10.
            const double areaPerFixture = area / (numGapsPerSide * numGapsPerSide);
            interFixtureDistance = std::sqrt(areaPerFixture);
            KXDebug(800, s_nearbyFn) << "areaPerFixture =" << areaPerFixture;
        }
        // Half the side of the search square, in scene units: a spacing of 10 with a radius of 2.0
        // reaches 20 to each side.
        const double m = interFixtureDistance * m_bulkDHCalDisableRadius;
        KXDebug(800, s_nearbyFn) << "lenX =" << lenX << "lenY =" << lenY << "area =" << area
                                 << "numFixtures =" << numFixtures << "numFixturesPerSide =" << numFixturesPerSide
                                 << "numGapsPerSide =" << numGapsPerSide
                                 << "interFixtureDistance =" << interFixtureDistance << "m_bulkDHCalDisableRadius"
                                 << m_bulkDHCalDisableRadius << "safeFixtureMarginOfInfluence =" << m;
        if (!m_scene)
            return {};
        for (PMU* t : std::as_const(targets)) {
            QGraphicsItem* item = itemOf(t);
            if (!item)
                return {};
            const double x = item->pos().x();
            const double y = item->pos().y();
            KXDebug(800, s_nearbyFn) << "Influencers of" << t->m_mapName << "within" << m << "of" << x << "," << y;
            // The area is a square, and touching it is enough. With a reach of 20, a fixture 15
            // across and 15 down is found although it is about 21 away.
            const QList<QGraphicsItem*> hits =
                m_scene->items(QRectF(x - m, y - m, 2 * m, 2 * m), Qt::IntersectsItemShape);
            for (QGraphicsItem* hit : hits) {
                // The scene returns items of other kinds too; this test is what makes the
                // static_cast below valid.
                if (hit->type() != MapItemFixture::Type)
                    continue;
                PMU* p = static_cast<MapItemFixture*>(hit)->pmu();
                // Drops targets as well as fixtures that are not candidates. Squares of adjacent
                // targets overlap, and the set absorbs fixtures that are hit more than once.
                if (!p || !candidates.contains(p) || targets.contains(p))
                    continue;
                KXDebug(800, s_nearbyFn) << "Added" << p->m_mapName << "at" << hit->pos().x() << "," << hit->pos().y();
                found.insert(p);
            }
        }
    }
    KXDebug(800, s_nearbyFn) << "-----------------------------";
    QList<PMU*> out;
    // Map order, so that runs repeat alike.
    for (PMU* p : all)
        if (found.contains(p)) {
            out << p;
            KXDebug(800, s_nearbyFn) << p->m_mapName << p->x() << p->y();
        }
    return out;
}
