// Review, edit, apply and the cleanup run of the manual daylight calibration.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <optional>

#include "daylightcalcleanup.h"
#include "daylightcaldialog.h"
#include "daylightcaldialog_form.h"
#include "daylightcalregisters.h"
#include "dialogpatterns.h"
#include "globalgateway.h"
#include "kxdebug.h"
#include "pmu.h"
#include "prompts.h"
#include "rvzone.h"
#include "workerquestion.h"

namespace {

// Six lower-case hexadecimal digits, as the 3-byte daylight registers take them.
QString hex6(quint64 v)
{
    // The mask keeps the low 24 bits, so a larger value loses its upper digits instead of growing
    // past six. For example 300 becomes "00012c" and 0x1000001 becomes "000001".
    return QStringLiteral("%1").arg(v & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// An unsigned decimal number up to max; none for anything else.
std::optional<quint64> parseField(const QString& text, quint64 min, quint64 max)
{
    // Spaces around the number are tolerated, while an empty text or a leading sign is refused
    // before the conversion. That also refuses the lone "-" which edit_page_start puts into the
    // off hysteresis field.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        return std::nullopt;
    bool ok = false;
    const quint64 v = t.toULongLong(&ok, 10);
    // Both limits are inclusive, and a number too large for 64 bits ends here too because ok stays
    // false. With the gain's limits of 1 and 65535, "65535" is taken while "0" and "65536" give
    // none.
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// Tells whether putting this mode back means that the record has to show daylight harvesting as
// enabled. An empty mode, one that was never read, gives false, so the callers leave the record's
// flag alone.
bool isOnMode(const QString& mode)
{
    return mode == QLatin1String("05") || mode == QLatin1String("01");
}

}  // namespace

// Review.

void DaylightCalDialog::review_page_setup()
{
    connect(ui->review_cancel_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::cleanup_page_start);
    connect(ui->review_next_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::review_page_finish);
    connect(ui->review_edit_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::edit_page_start);
}

// Fills the page from the results held in the dialog's members and from the target page's widgets.
// Nothing is stored here, so the page can be shown again after the values change.
void DaylightCalDialog::review_page_start()
{
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    showPage(ui->review_page, tr("Review"));
    ui->review_instruction_label->setText(
        tr("These are the new settings for %1 (%2):").arg(pmu->m_mapName, serialOf(pmu)));
    // The tab that is current on the target page decides where the target levels come from: the
    // meter tab's spin boxes with their unit, or the two level members without one.
    const bool meter = ui->target_tabWidget->currentWidget() == ui->target_meter_tab;
    const QString units = ui->target_meter_ftc_radioButton->isChecked() ? tr("ft-c") : tr("lux");
    const auto withUnits = [&](int v) { return QStringLiteral("%1 %2").arg(v).arg(units); };
    ui->review_config_mode_label->setText(tr("Enabled"));
    // The meter rows are hidden together with their captions when no meter was used. Their texts
    // are still set below, which does no harm while they are invisible.
    for (QWidget* w : std::initializer_list<QWidget*> {ui->_review_config_meter100_label, ui->review_config_meter100_label,
                                                       ui->_review_config_meter1_label, ui->review_config_meter1_label})
        w->setVisible(meter);
    ui->review_config_meter100_label->setText(withUnits(ui->target_meter_meterAtMax_spinBox->value()));
    ui->review_config_meter1_label->setText(withUnits(ui->target_meter_meterAtMin_spinBox->value()));
    ui->review_config_activeTargetLevel_label->setText(
        meter ? withUnits(ui->target_meter_activeTargetLevel_spinBox->value()) : QString::number(m_activeTargetLevel));
    ui->review_config_inactiveTargetLevel_label->setText(meter ? withUnits(ui->target_meter_inactiveTargetLevel_spinBox->value())
                                                               : QString::number(m_inactiveTargetLevel));
    ui->review_config_dimToOff_label->setText(m_dimToOff ? tr("Enabled") : tr("Disabled"));
    // A gain of exactly 32767 is shown as not applicable, but the member keeps the number. The
    // edit page shows it as 32767 and the apply writes it like other gains.
    ui->review_config_HW_gain_label->setText(m_gain == 32767 ? tr("N/A") : QString::number(m_gain));
    ui->review_config_HW_ambient0_label->setText(QString::number(m_ambientAt0));
    ui->review_config_HW_ambient1_label->setText(QString::number(m_ambientAt1));
    ui->review_config_HW_ambient100_label->setText(QString::number(m_ambientAt100));
    // A target with all 24 bits set, 16777215, is shown as not applicable. This affects the label
    // alone: hex6 turns the same member into "ffffff" when it is applied.
    const auto target = [](quint64 v) { return v == 0xFFFFFF ? tr("N/A") : QString::number(v); };
    ui->review_config_HW_activeTarget_label->setText(target(m_ambientActiveLevel));
    ui->review_config_HW_inactiveTarget_label->setText(target(m_ambientInactiveLevel));
    // Both hysteresis values are shown when dimming to off is enabled. Otherwise the labels read
    // not applicable although the members still hold numbers, and steps 4 and 5 of the apply write
    // those.
    ui->review_config_HW_onHysteresis_label->setText(m_dimToOff ? QString::number(m_onHysteresis) : tr("N/A"));
    ui->review_config_HW_offHysteresis_label->setText(m_dimToOff ? QString::number(m_offHysteresis) : tr("N/A"));
}

void DaylightCalDialog::review_page_finish()
{
    apply_page_start();
}

// Edit.

void DaylightCalDialog::edit_page_setup()
{
    connect(ui->edit_cancel_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::cleanup_page_start);
    connect(ui->edit_next_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::edit_page_finish);
    connect(ui->edit_revert_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::edit_page_start);
    // Each of the five fields triggers a check of the whole form, since the Next button depends on
    // the fields together and not on the one just typed in.
    for (QLineEdit* e : {ui->edit_config_gain_lineEdit, ui->edit_config_activeTarget_lineEdit,
                         ui->edit_config_inactiveTarget_lineEdit, ui->edit_config_onHysteresis_lineEdit,
                         ui->edit_config_offHysteresis_lineEdit})
        connect(e, &QLineEdit::textChanged, this, &DaylightCalDialog::edit_page_evaluate);
}

// Loads the fields from the members and serves as the revert action as well. That works because
// typing changes the line edits alone: the members keep the earlier results until edit_page_finish
// takes the new ones over.
void DaylightCalDialog::edit_page_start()
{
    showPage(ui->edit_page, tr("Edit Results"));
    ui->edit_config_gain_lineEdit->setText(QString::number(m_gain));
    ui->edit_config_activeTarget_lineEdit->setText(QString::number(m_ambientActiveLevel));
    ui->edit_config_inactiveTarget_lineEdit->setText(QString::number(m_ambientInactiveLevel));
    ui->edit_config_onHysteresis_lineEdit->setText(QString::number(m_onHysteresis));
    // Without dimming to off the field holds a dash, which does not parse as a number.
    // edit_page_evaluate and edit_page_finish therefore both have to leave this field out under
    // the same condition, or Next could not be enabled.
    ui->edit_config_offHysteresis_lineEdit->setText(m_dimToOff ? QString::number(m_offHysteresis)
                                                               : QStringLiteral("-"));
    ui->edit_config_offHysteresis_lineEdit->setEnabled(m_dimToOff);
    ui->_edit_config_offHysteresis_label->setEnabled(m_dimToOff);
    // An explicit check is needed because textChanged is not emitted when a field is given the
    // text it already has. Reopening the page with the same values would otherwise leave the
    // button and the message as they were.
    edit_page_evaluate();
}

// Checks the fields in the order of the list and reports the first one that fails. It changes no
// calibration value, so it can run on each keystroke.
void DaylightCalDialog::edit_page_evaluate()
{
    // The page starts out as illegal and is released at the end. The early return in the loop then
    // needs no cleaning up of its own.
    ui->edit_next_pushButton->setEnabled(false);
    ui->edit_illegalValue_label->show();
    struct Field
    {
        QLineEdit* edit;
        quint64 min;
        quint64 max;
        const char* message;
    };
    // These limits have to match the ones in edit_page_finish. If they were wider here, Next would
    // be enabled for a value that edit_page_finish then drops without a message. The texts are
    // only marked for translation here and are looked up by tr() when shown.
    QList<Field> fields = {
        {ui->edit_config_gain_lineEdit, 1, 65535, QT_TR_NOOP("Please enter a legal value for Gain.")},
        {ui->edit_config_activeTarget_lineEdit, 0, 0xFFFFFF, QT_TR_NOOP("Please enter a legal value for Active Target.")},
        {ui->edit_config_inactiveTarget_lineEdit, 0, 0xFFFFFF,
         QT_TR_NOOP("Please enter a legal value for Inactive Target.")},
        {ui->edit_config_onHysteresis_lineEdit, 0, 0xFFFFFF, QT_TR_NOOP("Please enter a legal value for On Hysteresis.")},
    };
    if (m_dimToOff)
        fields.append({ui->edit_config_offHysteresis_lineEdit, 0, 0xFFFFFF,
                       QT_TR_NOOP("Please enter a legal value for Off Hysteresis.")});
    for (const Field& f : std::as_const(fields)) {
        if (!parseField(f.edit->text(), f.min, f.max)) {
            ui->edit_illegalValue_label->setText(tr(f.message));
            return;
        }
    }
    ui->edit_illegalValue_label->hide();
    ui->edit_next_pushButton->setEnabled(true);
}

void DaylightCalDialog::edit_page_finish()
{
    // A text that does not parse leaves the member at its earlier value. Next is enabled only
    // after edit_page_evaluate has accepted the fields, so in the normal course each value is
    // taken.
    const auto take = [](QLineEdit* e, quint64 min, quint64 max, quint64& into) {
        if (auto v = parseField(e->text(), min, max))
            into = *v;
    };
    take(ui->edit_config_gain_lineEdit, 1, 65535, m_gain);
    take(ui->edit_config_activeTarget_lineEdit, 0, 0xFFFFFF, m_ambientActiveLevel);
    take(ui->edit_config_inactiveTarget_lineEdit, 0, 0xFFFFFF, m_ambientInactiveLevel);
    take(ui->edit_config_onHysteresis_lineEdit, 0, 0xFFFFFF, m_onHysteresis);
    // The disabled field holds a dash in this case, and m_offHysteresis keeps its calculated
    // value.
    if (m_dimToOff)
        take(ui->edit_config_offHysteresis_lineEdit, 0, 0xFFFFFF, m_offHysteresis);
    apply_page_start();
}

// Apply.

void DaylightCalDialog::apply_page_setup()
{
    connect(ui->apply_done_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::apply_page_finish);
    connect(ui->apply_calibrateMore_pushButton, &QPushButton::clicked, this, &DaylightCalDialog::apply_page_more);
    // The range follows the step numbers 0 to 6 of apply_page_update, which passes m_applyStep
    // straight to the bar. A step added there needs a larger maximum here.
    ui->apply_progressBar->setRange(0, 6);
}

// Starts the write sequence from its first step, both for a first attempt and for a retry. A retry
// does not resume at the step that failed: it clears the off hysteresis again and rewrites
// everything after it.
void DaylightCalDialog::apply_page_start()
{
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    showPage(ui->apply_page, tr("Apply Results"));
    ui->apply_progressBar->reset();
    ui->apply_progress_label->clear();
    setColor(ui->apply_progress_label, Qt::black);
    // The button's caption is also its state: apply_page_finish reads it to tell a retry from a
    // normal end. It has to be set back here after a failed attempt.
    ui->apply_done_pushButton->setText(tr("Done"));
    ui->apply_done_pushButton->setEnabled(false);
    ui->apply_calibrateMore_pushButton->setEnabled(false);
    ui->apply_instruction_label->setText(tr("Applying new settings to %1 (%2)").arg(pmu->m_mapName, serialOf(pmu)));
    ui->apply_progress_label->setText(tr("Clearing daylight harvesting off hysteresis"));
    // The record's values are saved on the first attempt only. If step 3 fails, steps 0 to 2 have
    // already changed the record, and saving again on the retry would replace the original values
    // with the new ones.
    if (!m_applyBegun) {
        PMU* p = pmu;
        // The ten values are stored by position, each map value followed by its EE counterpart.
        // putRecordCalibration writes them back in this same order, so the two lists have to be
        // changed together.
        m_recordCalibration = {{p->m_mapAmbOffHyst, p->m_EEAmbOffHyst, p->m_mapAmbEnvGain, p->m_EEAmbientEnvironmentGain,
                                p->m_mapAmbActLev, p->m_EEAmbActLev, p->m_mapAmbInactLev, p->m_EEAmbInactLev,
                                p->m_mapAmbOnHyst, p->m_EEAmbOnHyst},
                               p->ambientSensorCalibrated(), p->useAmbientSensor(),
                               p->getEEDaylightHarvestingEnabled(), p->m_mapDaylight};
        m_applyBegun = true;
    }
    m_applyStep = 0;
    apply_page_update();
}

// Writes the registers in one chain that stops at the first failure and then returns false. If the
// active level fails, for example, the inactive level and both hysteresis values are not sent
// after it, and the off hysteresis stays at the zero written first.
bool DaylightCalDialog::writeReadCalibration(PMU& unit, const ReadCalibration& c)
{
    // Off hysteresis last, as the apply writes it: the fixture is never half calibrated.
    return unit.setRegister(PMU_AMBIENT_OFF_HYSTERESIS, QStringLiteral("000000")) == KXResult::Success
           && unit.setRegister(PMU_AMBIENT_ENVIRONMENT_GAIN, static_cast<unsigned long>(c.gain), false)
                  == KXResult::Success
           && unit.setRegister(PMU_AMBIENT_ACTIVE_LEVEL, hex6(c.active)) == KXResult::Success
           && unit.setRegister(PMU_AMBIENT_INACTIVE_LEVEL, hex6(c.inactive)) == KXResult::Success
           && unit.setRegister(PMU_AMBIENT_ON_HYSTERESIS, hex6(c.onHysteresis)) == KXResult::Success
           && unit.setRegister(PMU_AMBIENT_OFF_HYSTERESIS, hex6(c.offHysteresis)) == KXResult::Success;
}

// Puts back what apply_page_start saved, in the record alone. The device gets its registers
// through writeReadCalibration, and the callers use both because either side may have been changed
// by a partial apply.
void DaylightCalDialog::putRecordCalibration(PMU& p, const RecordCalibration& r)
{
    // The order has to be that of the saved list in apply_page_start. The compiler cannot notice a
    // swap, since all ten fields have the same type.
    quint32* fields[10] = {&p.m_mapAmbOffHyst, &p.m_EEAmbOffHyst, &p.m_mapAmbEnvGain, &p.m_EEAmbientEnvironmentGain,
                           &p.m_mapAmbActLev, &p.m_EEAmbActLev, &p.m_mapAmbInactLev, &p.m_EEAmbInactLev,
                           &p.m_mapAmbOnHyst, &p.m_EEAmbOnHyst};
    for (int i = 0; i < 10; ++i)
        *fields[i] = r.values[i];
    p.setAmbientSensorCalibrated(r.calibrated);
    p.setUseAmbientSensor(r.useSensor);
    p.setEEDaylightHarvestingEnabled(r.harvesting);
    p.m_mapDaylight = r.mapDaylight;
}

// Runs one step of the apply per pass. A step sends its register, updates the record once the
// device has confirmed it, and names the next step; on an error the step number stays and the page
// offers a retry.
void DaylightCalDialog::apply_page_update()
{
    // Its exchanges on workers; it runs again at each one's end (deviceStep).
    if (!m_inStep) {
        deviceStep([this] { apply_page_update(); });
        return;
    }
    // The record is looked up afresh on each pass because it may have left the map while an
    // exchange was running.
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    ui->apply_progressBar->setValue(m_applyStep);
    PMU* p = pmu;
    QString error;
    QString next;
    switch (m_applyStep) {
    case 0:
        // An empty optional means there is no answer to act on in this pass, so the function
        // leaves without touching the record or the step. This holds for each deviceSet call
        // below.
        if (const std::optional<KXResult> r = deviceSet(p, PMU_AMBIENT_OFF_HYSTERESIS, QStringLiteral("000000")); !r) {
            return;
        } else if (*r != KXResult::Success) {
            error = tr("Error clearing daylight harvesting off hysteresis");
            break;
        }
        // The calibrated flag falls together with the off hysteresis and rises again in step 5. If
        // a step between them fails, the record shows the fixture as not calibrated, in line with
        // the zero in its register.
        p->setAmbientSensorCalibrated(false);
        p->m_mapAmbOffHyst = p->m_EEAmbOffHyst = 0;
        emit sigMapChanged();
        next = tr("Applying daylight harvesting gain");
        break;
    case 1:
        // Zero is raised to 1, the lower limit the edit page enforces as well. The member itself
        // is changed, so the register, the record and a later review agree.
        if (m_gain == 0)
            m_gain = 1;
        if (const std::optional<KXResult> r =
                deviceSet(p, PMU_AMBIENT_ENVIRONMENT_GAIN, static_cast<unsigned long>(m_gain), false);
            !r) {
            return;
        } else if (*r != KXResult::Success) {
            error = tr("Error applying daylight harvesting gain");
            break;
        }
        p->m_mapAmbEnvGain = p->m_EEAmbientEnvironmentGain = quint32(m_gain);
        next = tr("Applying daylight harvesting active target");
        break;
    case 2:
        // The register takes a six-digit text while the record takes the number: 70000 goes out as
        // "011170" and is stored as 70000.
        if (const std::optional<KXResult> r = deviceSet(p, PMU_AMBIENT_ACTIVE_LEVEL, hex6(m_ambientActiveLevel)); !r) {
            return;
        } else if (*r != KXResult::Success) {
            error = tr("Error applying daylight harvesting active target");
            break;
        }
        p->m_mapAmbActLev = p->m_EEAmbActLev = quint32(m_ambientActiveLevel);
        next = tr("Applying daylight harvesting inactive target");
        break;
    case 3:
        if (const std::optional<KXResult> r =
                deviceSet(p, PMU_AMBIENT_INACTIVE_LEVEL, hex6(m_ambientInactiveLevel));
            !r) {
            return;
        } else if (*r != KXResult::Success) {
            error = tr("Error applying daylight harvesting inactive target");
            break;
        }
        p->m_mapAmbInactLev = p->m_EEAmbInactLev = quint32(m_ambientInactiveLevel);
        next = tr("Applying daylight harvesting on hysteresis");
        break;
    case 4:
        if (const std::optional<KXResult> r = deviceSet(p, PMU_AMBIENT_ON_HYSTERESIS, hex6(m_onHysteresis)); !r) {
            return;
        } else if (*r != KXResult::Success) {
            error = tr("Error applying daylight harvesting on hysteresis");
            break;
        }
        p->m_mapAmbOnHyst = p->m_EEAmbOnHyst = quint32(m_onHysteresis);
        next = tr("Applying daylight harvesting off hysteresis");
        break;
    case 5:
        // This write replaces the zero from step 0 and completes the set. Only after it succeeds
        // do the flags below declare the fixture calibrated and its sensor in use.
        if (const std::optional<KXResult> r = deviceSet(p, PMU_AMBIENT_OFF_HYSTERESIS, hex6(m_offHysteresis)); !r) {
            return;
        } else if (*r != KXResult::Success) {
            error = tr("Error applying daylight harvesting off hysteresis");
            break;
        }
        p->m_mapAmbOffHyst = p->m_EEAmbOffHyst = quint32(m_offHysteresis);
        p->setAmbientSensorCalibrated(true);
        p->setUseAmbientSensor(true);
        next = tr("Enabling daylight harvesting mode");
        break;
    case 6: {
        // Harvesting is switched on last, when gain, targets and both hysteresis values are
        // already in place. The fixture thus does not start to regulate on a mix of old and new
        // settings.
        if (const std::optional<KXResult> r = deviceSet(p, PMU_ANALOG_DIMMING_MODE, QStringLiteral("05")); !r) {
            return;
        } else if (*r != KXResult::Success) {
            error = tr("Error enabling daylight harvesting mode");
            break;
        }
        p->setEEDaylightHarvestingEnabled(true);
        p->m_mapDaylight = true;
        // This step can take up to three exchanges, and the function runs from its top after each.
        // The record assignments above are therefore repeated, which is harmless because they set
        // the same values each time.
        if (p->supportsDimRamp()) {
            if (const std::optional<KXResult> r = deviceSet(p, PMU_MAX_RAMP_UP_SPEED, m_oldRampUp, false); !r) {
                return;
            } else if (*r != KXResult::Success) {
                error = tr("Error restoring ramp up");
                break;
            }
            if (const std::optional<KXResult> r = deviceSet(p, PMU_MAX_RAMP_DOWN_SPEED, m_oldRampDown, false); !r) {
                return;
            } else if (*r != KXResult::Success) {
                error = tr("Error restoring ramp down");
                break;
            }
            // Reached when both ramps have been written. If one fails, the serial stays in the
            // set, and that is how apply_page_more and makeCleanup know that the ramps still have
            // to be given back.
            m_rampsSwitchedOff.remove(serialOf(p));
        }
        // The meter readings are kept in the record with their unit. Without a meter the unit is
        // "none" and both readings are cleared, so that values from an earlier calibration do not
        // remain.
        if (ui->target_tabWidget->currentWidget() == ui->target_meter_tab) {
            p->m_dhMeterUnits = ui->target_meter_ftc_radioButton->isChecked() ? QStringLiteral("ftc")
                                                                               : QStringLiteral("lux");
            p->m_dhMeter1 = quint32(ui->target_meter_meterAtMin_spinBox->value());
            p->m_dhMeter100 = quint32(ui->target_meter_meterAtMax_spinBox->value());
        } else {
            p->m_dhMeterUnits = QStringLiteral("none");
            p->m_dhMeter1 = 0;
            p->m_dhMeter100 = 0;
        }
        p->m_dhAmb0 = quint32(m_ambientAt0);
        p->m_dhAmb1 = quint32(m_ambientAt1);
        p->m_dhAmb100 = quint32(m_ambientAt100);
        p->m_mapDhActiveTargetLevel = p->m_EEDhActiveTargetLevel = quint32(m_activeTargetLevel);
        p->m_mapDhInactiveTargetLevel = p->m_EEDhInactiveTargetLevel = quint32(m_inactiveTargetLevel);
        // Its own entry goes back into the queue as daylight harvesting, so that
        // a later run and the cleanup keep it on.
        for (int i = 0; i < m_disabledList.size(); ++i) {
            if (m_disabledList[i].pmu.uuid() != p->m_uuid)
                continue;
            // The entry is taken out of the list being walked, so the loop has to end right after
            // it. Going on with the same index would skip the entry that moved into its place.
            pmuInfo own = m_disabledList.takeAt(i);
            own.oldMode = QStringLiteral("05");
            m_disableQueue.append(own);
            break;
        }
        // Covers an entry that was already waiting in the queue as well as the one just appended.
        // disableSensors_page_disable fills in an old mode only where it is empty, so "05"
        // survives when the fixture is switched off again for a neighbour's calibration.
        for (pmuInfo& queued : m_disableQueue)
            if (queued.pmu.uuid() == p->m_uuid)
                queued.oldMode = QStringLiteral("05");
        // Its mode from now on is daylight harvesting: that is what a later
        // switch-off of it has to give back.
        m_applied = true;
        m_appliedSerials.insert(serialOf(p));
        m_oldModes.insert(serialOf(p), QStringLiteral("05"));
        m_modeSwitchedOff.remove(serialOf(p));
        choose_page_itemCalibrated(p);
        setColor(ui->apply_progress_label, Qt::black);
        ui->apply_progress_label->setText(tr("Done"));
        ui->apply_progressBar->setValue(6);
        ui->apply_done_pushButton->setEnabled(true);
        ui->apply_calibrateMore_pushButton->setEnabled(true);
        ui->apply_done_pushButton->setFocus();
        // The last step returns here because no step follows. Falling through to the end would
        // raise the counter to 7 and schedule another pass.
        return;
    }
    default:
        return;
    }
    // On an error both buttons are released: one retries the sequence, the other gives the fixture
    // its former settings back through apply_page_more. No further pass is scheduled, so the
    // sequence rests until one is pressed.
    if (!error.isEmpty()) {
        setColor(ui->apply_progress_label, Qt::red);
        ui->apply_progress_label->setText(error);
        ui->apply_done_pushButton->setText(tr("Retry"));
        ui->apply_done_pushButton->setEnabled(true);
        ui->apply_calibrateMore_pushButton->setEnabled(true);
        ui->apply_done_pushButton->setFocus();
        return;
    }
    ui->apply_progress_label->setText(next);
    // The counter moves only after a success, and the label already names the step about to run.
    // After step 2, for instance, the text announces the on hysteresis's predecessor, the inactive
    // target, and the counter becomes 3.
    ++m_applyStep;
    later(0, &DaylightCalDialog::apply_page_update);
}

void DaylightCalDialog::apply_page_checkZone()
{
    RVZone* zone = this->zone();
    // Nothing is asked when the fixture has no zone or its zone already allows harvesting. Once
    // the user has agreed, the flag is set and later calls for the same zone pass through
    // silently.
    if (!zone || (zone->m_flags & RVZone::DaylightHarvesting))
        return;
    const QMessageBox::StandardButton answer =
        Prompts::warning(this, tr("Zone DH Disabled"),
                          tr("Daylight Harvesting is disabled for this fixture's zone. Would you like to enable it "
                             "now?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
        zone->m_flags |= RVZone::DaylightHarvesting;
        // The zone's flags belong to the map too.
        emit sigMapChanged();
    }
}

void DaylightCalDialog::apply_page_finish()
{
    apply_page_checkZone();
    // Both texts go through tr(), so the comparison holds in a translated interface too. The
    // wording has to stay the same as in apply_page_update, or a failed apply would end in the
    // cleanup instead of a retry.
    if (ui->apply_done_pushButton->text() == tr("Retry"))
        apply_page_start();
    else
        cleanup_page_start();
}

// Leads on to another fixture. After a successful apply that is immediate; otherwise this one is
// first put back, and the choice page opens once that exchange has ended, whether or not each
// write succeeded.
void DaylightCalDialog::apply_page_more()
{
    PMU* const pmu = fixture();
    if (!pmu)
        return;
    apply_page_checkZone();
    if (m_applied) {
        choose_page_start();
        return;
    }
    // Left unapplied: the fixture goes back to what it had before its intro, in one exchange on
    // a worker: an apply that began gives back the daylight registers the intro read, then the
    // override ends and, once it has, its own mode and the ramps the intro switched off.
    struct Restore
    {
        // The first six members are filled in by the dialog before the exchange. The flags after
        // them are set on the worker and tell the dialog how far the restore came.
        bool calibration = false;
        ReadCalibration read;
        QString mode;
        bool ramps = false;
        quint32 up = 0;
        quint32 down = 0;
        bool calibrationWritten = false;
        bool ended = false;
        bool modeWritten = false;
        bool upWritten = false;
        bool downWritten = false;
    };
    // Shared ownership keeps the values alive for the lambda, which can run more than once and
    // outlives this function call.
    auto r = std::make_shared<Restore>();
    r->calibration = m_applyBegun;
    r->read = m_readCalibration;
    r->mode = m_oldMode;
    r->ramps = m_rampsSwitchedOff.contains(serialOf(pmu)) && pmu->supportsDimRamp();
    r->up = m_oldRampUp;
    r->down = m_oldRampDown;
    // Cleared once its value has been taken over. The cleanup then does not restore the
    // calibration a second time, and the next apply saves its own record values instead of relying
    // on these.
    m_applyBegun = false;
    deviceStep([this, r] {
        PMU* const pmu = fixture();
        const std::optional<Answer> a = exchangeOn(pmu, [r](PMU& u, Answer& out) {
            // The worker fills a copy of its own and hands it back through the answer. The dialog
            // and the worker thus do not write to the same object.
            auto done = std::make_shared<Restore>(*r);
            out.keep = done;
            if (done->calibration)
                done->calibrationWritten = writeReadCalibration(u, done->read);
            done->ended = u.setRegister(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 0, true) == KXResult::Success;
            // While the override cannot be ended, mode and ramps are not attempted. The exchange
            // still reports success, since the details travel in the flags and not in its result.
            if (!done->ended)
                return KXResult(KXResult::Success);
            if (!done->mode.isEmpty())
                done->modeWritten = u.setRegister(PMU_ANALOG_DIMMING_MODE, done->mode) == KXResult::Success;
            if (done->ramps) {
                done->upWritten = u.setRegister(PMU_MAX_RAMP_UP_SPEED, done->up, false) == KXResult::Success;
                // Ramp down is tried only after ramp up was accepted. If ramp up fails, both flags
                // are false and the serial stays listed as having its ramps switched off.
                done->downWritten = done->upWritten
                                    && u.setRegister(PMU_MAX_RAMP_DOWN_SPEED, done->down, false) == KXResult::Success;
            }
            return KXResult(KXResult::Success);
        });
        if (!a)
            return;
        const auto done = std::static_pointer_cast<const Restore>(a->keep);
        if (!done) {
            choose_page_start();
            return;
        }
        const QString serial = serialOf(pmu);
        if (done->calibration) {
            if (!done->calibrationWritten)
                KXDebug(100, Q_FUNC_INFO) << "daylight registers not put back for" << serial;
            // The record gets its saved values back even when a register write failed, so it shows
            // the state from before the apply and the failure appears in the log alone.
            putRecordCalibration(*pmu, m_recordCalibration);
            emit sigMapChanged();
        }
        // Starts from the override's result and falls to false if the mode or a ramp fails. A mode
        // that was never read leaves it true, because there is nothing to give back. With the mode
        // "05" written and ramp up refused, it ends as false.
        bool restored = done->ended;
        if (done->ended) {
            if (done->mode.isEmpty()) {
                KXDebug(100, Q_FUNC_INFO) << "mode never read, not restored for" << serial;
            } else if (done->modeWritten) {
                if (isOnMode(done->mode))
                    pmu->setEEDaylightHarvestingEnabled(true);
            } else {
                restored = false;
                emit sigMapChanged();
            }
            // The ramps the intro switched off come back with the mode.
            if (done->ramps) {
                if (done->upWritten && done->downWritten) {
                    m_rampsSwitchedOff.remove(serial);
                } else {
                    restored = false;
                    emit sigMapChanged();
                }
            }
        }
        // After a failure the serial stays in the set, so the fixture remains marked as switched
        // off.
        if (restored)
            m_modeSwitchedOff.remove(serial);
        choose_page_start();
    });
}

// The cleanup run.

DaylightCalCleanup* DaylightCalDialog::makeCleanup()
{
    // The record, or its copy once it left the map: the device gets back what was changed.
    const PMU* const pmu = m_pmu.get() ? static_cast<const PMU*>(m_pmu.get()) : m_pmuUnit.get();
    using Outcome = DaylightCalCleanup::Outcome;
    // The worker gets the gateway, the joined network and the map change object here, while the
    // parts below carry the writes. It is returned unstarted, so the caller can connect its
    // signals first.
    auto* w = new DaylightCalCleanup(m_heldGateway, m_mark, m_joinedNetwork,
                                     MapNodeChange(m_model, MapNodeChange::Announce::Later));
    if (pmu) {
        const QString serial = serialOf(pmu);
        QList<DaylightCalCleanup::Part> own;
        // Its override ended (whatever the answer); an apply that began and did not finish
        // gives back the daylight registers the intro read, its record the values it had.
        const bool calibration = m_applyBegun && !m_applied;
        m_applyBegun = false;
        // The lambda holds copies and no pointer to the dialog, because it runs on the worker and
        // may outlive the window. The -2 has no label of its own in cleanup_page_update, and the
        // progress bar shows it as 0.
        own.append({-2, [calibration, c = m_readCalibration, r = m_recordCalibration, serial](PMU& u) {
                         u.setRegister(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 0, true);
                         if (!calibration)
                             return Outcome {};
                         if (!writeReadCalibration(u, c))
                             KXDebug(100, "DaylightCalDialog::makeCleanup") << "daylight registers not put back for"
                                                                           << serial;
                         // The change to the record is returned as a function and not made here: u
                         // is the worker's copy, and the map's record has to be changed
                         // separately.
                         return Outcome {true, [r](PMU& p) { putRecordCalibration(p, r); }, true};
                     }});
        // Unless applied, its own mode and ramps from before its intro.
        if (!m_applied) {
            own.append({-1, [mode = m_oldMode, ramps = m_rampsSwitchedOff.contains(serial), up = m_oldRampUp,
                             down = m_oldRampDown, serial](PMU& u) {
                            Outcome o;
                            bool on = false;
                            if (mode.isEmpty())
                                KXDebug(100, "DaylightCalDialog::makeCleanup") << "mode never read, not restored for"
                                                                              << serial;
                            else if (u.setRegister(PMU_ANALOG_DIMMING_MODE, mode) == KXResult::Success)
                                on = isOnMode(mode);
                            else
                                o.restored = false;
                            // The alternatives are tried from left to right, so ramp down is not
                            // sent once ramp up has failed. Either failure marks the part as not
                            // restored, though the mode may have been written.
                            if (ramps && u.supportsDimRamp()
                                && (u.setRegister(PMU_MAX_RAMP_UP_SPEED, up, false) != KXResult::Success
                                    || u.setRegister(PMU_MAX_RAMP_DOWN_SPEED, down, false) != KXResult::Success))
                                o.restored = false;
                            if (on)
                                o.record = [](PMU& p) { p.setEEDaylightHarvestingEnabled(true); };
                            return o;
                        }});
        }
        w->add(*pmu, QString(), own);
    }
    for (int i = 0; i < m_disabledList.size(); ++i) {
        const pmuInfo& e = m_disabledList[i];
        // The record as it is now, or its copy once it left the map.
        const PMU* const live = e.pmu.get();
        // Without a live record the entry's own copy is used, and it is dereferenced unchecked. An
        // entry in this list therefore has to carry that copy.
        const PMU& fixture = live ? *live : *e.unit;
        const QString serial = e.serial;
        // The label belongs to the part with the same index i, and cleanup_page_update looks it up
        // by that number. For i = 1 and a count of 5 it reads "2/5".
        m_cleanupLabels << tr("Re-enabling fixture %1/%2 - %3 (%4)")
                               .arg(i + 1)
                               .arg(m_cleanupCount)
                               .arg(live ? live->m_EEname : e.name, serial);
        // The restore is built from copied values, so later changes to the list do not reach it.
        // It follows a fixed order: the override ends, then the mode returns, then the ramps. It
        // stops at the first failure.
        const auto restore = [mode = e.oldMode, rampUp = e.oldRampUp, rampDown = e.oldRampDown, serial](PMU& u) {
            const char* const fn = "DaylightCalDialog::makeCleanup";
            Outcome failed {false, {}, false};
            if (u.setRegister(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 0, true) != KXResult::Success)
                return failed;
            if (mode.isEmpty())
                KXDebug(100, fn) << "mode never read, not restored for" << serial;
            else if (u.setRegister(PMU_ANALOG_DIMMING_MODE, mode) != KXResult::Success)
                return failed;
            bool rampsRestored = false;
            quint32 up = 0;
            quint32 down = 0;
            if (u.supportsDimRamp()) {
                // Both ramps have to be known. If just one was read, neither is written and the
                // log notes it, but the part does not count as failed.
                if (rampUp.isEmpty() || rampDown.isEmpty()) {
                    KXDebug(100, fn) << "ramps never read, not restored for" << serial;
                } else {
                    bool okUp = false;
                    bool okDown = false;
                    // The old ramps are kept as hexadecimal text, as read from the register or
                    // made by hex4. "0BB8", for example, is written as 3000. A text that does not
                    // convert or exceeds 32 bits fails before anything is sent for it.
                    const qulonglong pu = rampUp.toULongLong(&okUp, 16);
                    const qulonglong pd = rampDown.toULongLong(&okDown, 16);
                    if (!okUp || pu > 0xFFFFFFFFull
                        || u.setRegister(PMU_MAX_RAMP_UP_SPEED, pu, false) != KXResult::Success)
                        return failed;
                    if (!okDown || pd > 0xFFFFFFFFull
                        || u.setRegister(PMU_MAX_RAMP_DOWN_SPEED, pd, false) != KXResult::Success)
                        return failed;
                    up = quint32(pu);
                    down = quint32(pd);
                    rampsRestored = true;
                }
            }
            const bool on = isOnMode(mode);
            Outcome o;
            // A record change is handed over only when there is something to change. It carries
            // the numbers that the device has accepted, so the record follows the device and not
            // the other way round.
            if (on || rampsRestored)
                o.record = [on, rampsRestored, up, down](PMU& p) {
                    if (on)
                        p.setEEDaylightHarvestingEnabled(true);
                    if (rampsRestored) {
                        p.m_EErampUpSpeed = up;
                        p.m_EErampDownSpeed = down;
                    }
                };
            return o;
        };
        w->add(fixture, live ? live->m_networkId : e.networkId, {{i, restore}});
    }
    return w;
}

// Builds the worker, connects its signals and only then starts it, so that its first step or
// question is not missed. The dialog stays open until the worker's end leads to
// cleanup_page_finish.
void DaylightCalDialog::cleanup_page_update()
{
    if (!m_gateway) {
        cleanup_page_finish();
        return;
    }
    // The restores run on a worker, through copies of the records: the window answers however
    // long a silent adapter takes, and a close need not wait for them.
    DaylightCalCleanup* w = makeCleanup();
    connect(w, &DaylightCalCleanup::sigStep, this, [this](int index) {
        m_cleanupIndex = index;
        // The negative numbers of the fixture's own parts are shown as 0, as the bar counts only
        // the neighbouring fixtures.
        ui->cleanup_progressBar->setValue(std::max(0, index));
        if (index == -1)
            ui->cleanup_progress_label->setText(tr("Restoring old daylight harvesting mode"));
        else if (index >= 0 && index < m_cleanupLabels.size())
            ui->cleanup_progress_label->setText(m_cleanupLabels[index]);
    });
    connect(w, &DaylightCalCleanup::sigAskCoordination, this, [this, w](const QString& networkId) {
        // Not asked, or closed with the dialog or the worker: the answer goes nowhere.
        int code = 0;
        if (WorkerQuestion::ask(this, w, [&] { code = GlobalGateway::allowWirelessCoordinationDialog(networkId); }))
            w->answer(code);
    });
    connect(w, &DaylightCalCleanup::sigAskSegment, this, [this, w] {
        const std::shared_ptr<EmberGateway> adapter = m_heldGateway;
        // The segments the run's own join found, whatever joins ran on the adapter since.
        const QStringList segments = w->splitSegments();
        QString choice;
        bool chosen = false;
        if (!WorkerQuestion::ask(this, w, [&] {
                chosen = adapter && GlobalGateway::askForBifurcatedJoin(segments, this, choice);
            }))
            return;
        // The choice is a comma-separated text whose second field is read as hexadecimal: "x,1A2B"
        // gives 6699. No choice, a missing field, a bad digit or a value above 16 bits leads to
        // the Cancel answer.
        const QStringList fields = choice.split(QLatin1Char(','));
        bool ok = false;
        const uint panId = chosen && fields.size() > 1 ? fields.at(1).toUInt(&ok, 16) : 0;
        if (!ok || panId > 0xFFFF) {
            w->answer(QMessageBox::Cancel);
            return;
        }
        // The segment before the answer: the worker reads it once answered.
        w->setSegment(quint16(panId));
        w->answer(QMessageBox::Ok);
    });
    // The queued connection lets the dialog close from its own event loop, not from within the
    // signal of the ending thread.
    connect(w, &QThread::finished, this, &DaylightCalDialog::cleanup_page_finish, Qt::QueuedConnection);
    // The records no longer talk to the adapter: they get back the gateways they had.
    giveGatewaysBack();
    m_cleanup = w;
    m_cleanupAlive = w;
    w->start();
}

void DaylightCalDialog::handOffCleanup(int ms)
{
    // The member is emptied before anything else, so a second call finds nothing and returns. The
    // same happens when the cleanup ends without ever having had a worker.
    DaylightCalCleanup* w = std::exchange(m_cleanup, nullptr);
    if (!w)
        return;
    // Its questions and its end are the dialog's no more.
    disconnect(w, nullptr, this, nullptr);
    KXWorker::stopAndDelete(w, ms);
}

void DaylightCalDialog::cleanup_page_finish()
{
    ++m_chain;
    // Ended: gone at once (its thread is only leaving run()).
    handOffCleanup(KXWorker::s_graceMs);
    giveGatewaysBack();
    // The qualified call goes directly to the base class and does not pass through an override in
    // this class. The dialog thus ends as rejected, also after a successful apply.
    QDialog::reject();
}
