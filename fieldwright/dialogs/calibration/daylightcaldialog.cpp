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

DaylightCalDialog::DaylightCalDialog(RVModel* model, const QList<QUuid>& uuids, QWidget* parent)
    : QDialog(parent), ui(new Ui_DaylightCalDialog), m_model(model), m_uuids(uuids),
      m_mark(std::make_shared<AdapterMark>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->target_nometer_horizontalSlider->m_owner = this;
    if (m_uuids.size() == 1)
        m_pmu = m_model->getPMUbyUUID(m_uuids.first());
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

DaylightCalDialog::~DaylightCalDialog()
{
    ++m_chain;
    QSettings settings;
    settings.setValue(QStringLiteral("daylightCalUnits"), ui->target_meter_ftc_radioButton->isChecked() ? 0 : 1);
    settings.setValue(QStringLiteral("targetTabIndex"), ui->target_tabWidget->currentIndex());
    for (PMU* p : m_previousGateways.keys())
        giveGatewayBack(p);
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
    auto out = std::make_shared<int>(0);
    for (const QPointer<QObject>& w : {m_cleanupAlive, m_droppedJoin})
        if (w) {
            ++*out;
            connect(w.data(), &QObject::destroyed, QCoreApplication::instance(), [out, mark, closed] {
                if (--*out == 0)
                    AdapterMark::leaveOffThread(mark, closed);
            });
        }
    if (*out == 0)
        AdapterMark::leaveOffThread(mark, closed);
}

QString DaylightCalDialog::serialOf(PMU* pmu) const
{
    return pmu ? pmu->getEESNStr() : QString();
}

void DaylightCalDialog::bindToAdapter(PMU* pmu)
{
    if (!m_previousGateways.contains(pmu))
        m_previousGateways.insert(pmu, pmu->m_gateway);
    pmu->setGateway(m_gateway);
}

void DaylightCalDialog::giveGatewayBack(PMU* pmu)
{
    const auto it = m_previousGateways.constFind(pmu);
    if (it == m_previousGateways.cend())
        return;
    Gateway* before = it.value();
    m_previousGateways.erase(it);
    pmu->setGateway(before == m_gateway ? nullptr : before);
}

void DaylightCalDialog::showPage(QWidget* page, const QString& title)
{
    ++m_chain;
    dropJoin();
    for (KXClockTimer* t : {m_meterTimer, m_noMeterTimer, m_target_nometer_continueTimer})
        if (t)
            t->stop();
    ui->topLevel_stackedWidget->setCurrentWidget(page);
    ui->scrollArea->verticalScrollBar()->setValue(0);
    ui->header_text_label->setText(title);
}

void DaylightCalDialog::later(int ms, void (DaylightCalDialog::*step)())
{
    const int chain = m_chain;
    KXClock::current()->singleShot(ms, this, [this, chain, step] {
        if (chain == m_chain)
            (this->*step)();
    });
}

void DaylightCalDialog::joinThen(const QString& networkId, std::function<void(KXResult)> then)
{
    if (m_joinWork)
        return;
    struct Join
    {
        std::shared_ptr<EmberGateway> adapter;
        std::shared_ptr<AdapterMark> mark;
        quint64 panid, chmask;
        KXResult result = KXResult::Failure;
    };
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
            if (m_joinWork != w)
                return;
            m_joinWork = nullptr;
            w->wait();
            // Deleted later: this call lives in it.
            w->deleteLater();
            if (chain != m_chain)
                return;
            if (join->result == KXResult::Success)
                m_joinedNetwork = networkId;
            then(join->result);
        },
        Qt::QueuedConnection);
    w->start();
}

void DaylightCalDialog::dropJoin()
{
    PressWork* w = std::exchange(m_joinWork, nullptr);
    if (!w)
        return;
    disconnect(w, nullptr, this, nullptr);
    m_droppedJoin = w;
    KXWorker::stopAndDelete(w, 0);
}

bool DaylightCalDialog::joinedTo(const QString& networkId) const
{
    // Another run's join or leave since this dialog's own takes the network it joined.
    return m_joinedNetwork == networkId && m_mark->isUnmoved(GlobalGateway::Instance()->holdGateway());
}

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
    table->setSortingEnabled(false);
    for (const QUuid& uuid : std::as_const(m_uuids)) {
        PMU* pmu = m_model->getPMUbyUUID(uuid);
        if (!pmu)
            continue;
        RVZone* zone = m_model->getRVZonebyID(pmu->m_zoneId);
        if (!zone)
            continue;
        const int row = table->rowCount();
        table->insertRow(row);
        auto* name = new QTableWidgetItem(pmu->m_mapName);
        name->setData(Qt::UserRole, uuid);
        QTableWidgetItem* cells[3] = {name, new QTableWidgetItem(pmu->getEESNStr()), new QTableWidgetItem(zone->m_name)};
        for (int c = 0; c < 3; ++c) {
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
    const int row = selected.isEmpty() ? table->currentRow() : selected.first()->row();
    QTableWidgetItem* cell = row >= 0 ? table->item(row, 0) : nullptr;
    if (!cell)
        return;
    m_pmu = m_model->getPMUbyUUID(cell->data(Qt::UserRole).toUuid());
    if (m_pmu)
        intro_page_start();
}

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
    ui->intro_progressBar->setRange(0, 11);
}

void DaylightCalDialog::intro_page_start()
{
    showPage(ui->intro_page, tr("Current State"));
    for (QLabel* l : {ui->intro_selected_name_label, ui->intro_selected_serial_label, ui->intro_selected_zone_label,
                      ui->intro_selected_room_label})
        l->clear();
    ui->intro_progressBar->reset();
    setColor(ui->intro_progress_label, Qt::black);
    ui->intro_progress_label->setText(tr("Reading current configuration"));
    ui->intro_next_pushButton->setText(tr("Next >"));
    ui->intro_next_pushButton->setEnabled(false);
    if (!m_pmu)
        return;
    const QString serial = serialOf(m_pmu);
    m_applyBegun = false;
    m_applied = m_appliedSerials.contains(serial);
    m_oldMode = m_oldModes.value(serial);
    ui->intro_selected_name_label->setText(m_pmu->m_mapName);
    ui->intro_selected_serial_label->setText(serial);
    ui->intro_selected_zone_label->setText(tr("ERROR: Bad zone pointer"));
    ui->intro_selected_room_label->setText(tr("ERROR: Bad room pointer"));
    m_zone = m_model->getRVZonebyID(m_pmu->m_zoneId);
    if (!m_zone)
        return;
    ui->intro_selected_zone_label->setText(m_zone->m_name);
    m_networkId = m_pmu->m_networkId;
    m_extPanId = RVNetwork::panidFromNwid(m_networkId);
    m_chMask = RVNetwork::chmaskFromNwid(m_networkId);
    m_rule = m_model->getRVRulebyUUID(m_zone->m_ruleUuid);
    if (!m_rule)
        return;
    m_roomUuid = m_zone->m_roomUuid;
    RVRoom* room = m_model->getRVRoombyUUID(m_roomUuid);
    if (!room)
        return;
    ui->intro_selected_room_label->setText(room->m_name);
    QComboBox* scope = ui->disableSensors_scope_comboBox;
    scope->setItemText(1, tr("Zone: %1").arg(m_zone->m_name));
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

void DaylightCalDialog::intro_page_update()
{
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
        if (chain != m_chain)
            return;
        if (m_gateway) {
            m_heldGateway = GlobalGateway::Instance()->holdGateway();
            m_gateway = m_heldGateway.get();
            // Another adapter than before: the records bound so far follow it.
            for (PMU* p : m_previousGateways.keys())
                if (m_gateway && p->m_gateway != m_gateway)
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
            if (r == KXResult::UsbDisconnected) {
                m_introStep = 1;
                later(0, &DaylightCalDialog::intro_page_update);
                return;
            }
            ui->intro_progress_label->setText(tr("Connecting to fixture"));
            ++m_introStep;
            later(r == KXResult::Success ? 0 : 500, &DaylightCalDialog::intro_page_update);
        });
        return;
    case 3:
        bindToAdapter(m_pmu);
        if (m_pmu->hasPowerFW()) {
            unsigned long v = 0;
            if (m_pmu->getPowerRegister(0, v) != KXResult::Success)
                error = tr("Error connecting to fixture");
            else if (v == 0)
                error = tr("Error communicating with power board.") + QLatin1Char('\n')
                        + tr("This fixture must be powered via AC, not USB.");
        }
        ok = tr("Fetching minimum dimming level");
        break;
    case 4: {
        unsigned long v = 0;
        if (m_pmu->getRegister(PMU_MINIMUM_DIMMING_VALUE, v) != KXResult::Success)
            error = tr("Error fetching minimum dimming level");
        else
            m_pmu->m_EEminDim = v;
        ok = tr("Fetching daylight harvesting mode");
        break;
    }
    case 5: {
        QString mode;
        if (m_pmu->getRegister(PMU_ANALOG_DIMMING_MODE, mode) != KXResult::Success) {
            error = tr("Error fetching daylight harvesting mode");
            break;
        }
        // A retry after the switch-off keeps the mode the fixture had before it.
        const QString serial = serialOf(m_pmu);
        if (!m_modeSwitchedOff.contains(serial))
            m_oldModes.insert(serial, mode);
        m_oldMode = m_oldModes.value(serial);
        ui->intro_config_mode_label->setText(mode == QLatin1String("05") ? tr("Enabled") : tr("Disabled"));
        ok = tr("Fetching daylight harvesting off hysteresis");
        break;
    }
    case 6: {
        unsigned long v = 0;
        if (m_pmu->getRegister(PMU_AMBIENT_OFF_HYSTERESIS, v) != KXResult::Success) {
            error = tr("Error fetching daylight harvesting off hysteresis");
            break;
        }
        m_offHysteresis = v;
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
            m_dimToOff = v != 0xFFFFFF && v != 1000000;
            ui->intro_config_dimToOff_label->setText(m_dimToOff ? tr("Enabled") : tr("Disabled"));
            ui->intro_config_HW_offHysteresis_label->setText(m_dimToOff ? decimal(v) : tr("N/A"));
        }
        ok = tr("Fetching daylight harvesting gain");
        break;
    }
    case 7:
    case 8:
    case 9:
    case 10: {
        struct Read
        {
            unsigned long reg;
            quint64* into;
            QLabel* label;
            quint64 notAvailable;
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
        if (m_pmu->getRegister(r.reg, v) != KXResult::Success) {
            error = tr(r.error);
            break;
        }
        *r.into = v;
        if (m_calibrated)
            r.label->setText(v == r.notAvailable ? tr("N/A") : decimal(v));
        ok = tr(r.next);
        break;
    }
    case 11: {
        if (m_pmu->setRegister(PMU_ANALOG_DIMMING_MODE, QStringLiteral("00")) != KXResult::Success) {
            error = tr("Error temporarily disabling daylight harvesting mode");
            break;
        }
        m_readCalibration = {m_offHysteresis, m_gain, m_ambientActiveLevel, m_ambientInactiveLevel, m_onHysteresis};
        // Off again: a calibration applied earlier no longer holds on the device.
        m_modeSwitchedOff.insert(serialOf(m_pmu));
        m_appliedSerials.remove(serialOf(m_pmu));
        m_applied = false;
        m_pmu->setEEDaylightHarvestingEnabled(false);
        if (m_pmu->supportsDimRamp()) {
            m_oldRampUp = m_pmu->m_EErampUpSpeed;
            m_oldRampDown = m_pmu->m_EErampDownSpeed;
            m_rampsSwitchedOff.insert(serialOf(m_pmu));
            if (m_pmu->setRegister(PMU_MAX_RAMP_UP_SPEED, 0, false) != KXResult::Success) {
                error = tr("Error temporarily disabling ramp up");
                break;
            }
            if (m_pmu->setRegister(PMU_MAX_RAMP_DOWN_SPEED, 0, false) != KXResult::Success) {
                error = tr("Error temporarily disabling ramp down");
                break;
            }
        }
        if (m_calibrated) {
            const QString units = m_pmu->m_dhMeterUnits;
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
                ui->intro_config_meter100_label->setText(withUnits(m_pmu->m_dhMeter100));
                ui->intro_config_meter1_label->setText(withUnits(m_pmu->m_dhMeter1));
            }
            ui->intro_config_activeTargetLevel_label->setText(withUnits(m_pmu->m_EEDhActiveTargetLevel));
            ui->intro_config_inactiveTargetLevel_label->setText(withUnits(m_pmu->m_EEDhInactiveTargetLevel));
            ui->intro_config_HW_ambient0_label->setText(decimal(m_pmu->m_dhAmb0));
            ui->intro_config_HW_ambient1_label->setText(decimal(m_pmu->m_dhAmb1));
            ui->intro_config_HW_ambient100_label->setText(decimal(m_pmu->m_dhAmb100));
        }
        done = true;
        break;
    }
    default:
        return;
    }
    if (chain != m_chain)
        return;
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
    showPage(ui->cleanup_page, tr("Cleanup"));
    ui->cleanup_text_label->setText(tr("Re-enabling disabled fixtures."));
    // Every fixture the pass wrote to, whatever its step's outcome, and those not reached yet.
    m_disabledList.append(m_failedList);
    m_failedList.clear();
    m_disabledList.append(m_disableQueue);
    m_disableQueue.clear();
    m_cleanupIndex = -2;
    m_cleanupCount = int(m_disabledList.size());
    ui->cleanup_progressBar->setMaximum(m_cleanupCount);
    ui->cleanup_progress_label->setText(tr("Setting temporary override timeout to 0"));
    later(0, &DaylightCalDialog::cleanup_page_update);
}
