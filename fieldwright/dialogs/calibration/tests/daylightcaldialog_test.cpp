/*
 * Drives the daylight calibration dialog page by page against a scripted fixture and adapter peer,
 * and checks what the user sees, which register commands go out and what the records and registers
 * hold afterwards. A test opens the dialog, clicks through intro, disable, target, review and
 * apply as far as it needs, and pumps events until a label, button or page shows that a step has
 * ended. Units and the peer keep their request history for the whole test, so a test notes the
 * history's length first and compares just what came after. Registers keep their values between
 * table rows too, so rows set again what an earlier dialog changed.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include "bodyworker.h"
#include "daylightcalsite.h"
#include "platformmap.h"
#include "testhome.h"

namespace {

using fwtest::DialogDriver;

// Helpers that bring a dialog to a given page, so that each test starts at the step it is about.
// Clicks start work that goes on asynchronously, so the helpers pump events until the dialog shows
// the result instead of checking straight after the click.
class DaylightCal : public fwtest::DaylightCalSite
{
protected:
    // Opened on the calibrated fixture and through the intro page.
    std::unique_ptr<DaylightCalDialog> openReady()
    {
        // The dialog gets a single fixture here. Tests that pass several have to go through the
        // choose page before the intro runs.
        auto d = open({s_target});
        EXPECT_TRUE(ready(*d));
        EXPECT_EQ(text(*d, "intro_progress_label"), QStringLiteral("Ready"));
        return d;
    }
    // Through the disable page with the given scope, then onto the target page.
    void disableAndGoOn(DaylightCalDialog& d, int scope)
    {
        // Ends with the Next button enabled but not clicked, so a caller can run a further scope
        // first or click Next itself. The button is enabled after a partly failed run as well, so
        // this wait alone doesn't prove that the fixtures were disabled.
        DialogDriver drive(&d);
        drive.click(QStringLiteral("intro_next_pushButton"));
        d.ui->disableSensors_scope_comboBox->setCurrentIndex(scope);
        drive.click(QStringLiteral("disableSensors_disable_pushButton"));
        EXPECT_TRUE(runUntil([&] { return d.ui->disableSensors_next_pushButton->isEnabled(); }));
    }
    // True means that the label has the text, or that the meter progress label turned red.
    // Stopping on red keeps a failed step from running into the timeout, but it makes the result
    // ambiguous: a caller that must know which of the two happened compares the text afterwards.
    bool waitFor(DaylightCalDialog& d, const char* label, const QString& t)
    {
        return runUntil([&] {
            return text(d, label) == t
                   || d.ui->target_meter_progress_label->palette().color(QPalette::Active, QPalette::WindowText)
                          == QColor(Qt::red);
        });
    }
    // The light-meter road up to the Next button, with the two readings and targets.
    void meterRoad(DaylightCalDialog& d, int at100Reading, int at1Reading, int active, int inactive)
    {
        // The same button serves as Begin and as Continue, so each click has to wait for the
        // prompt of the stage before; an early click would act on the wrong stage. The ASSERT
        // macros return from this helper alone, so after a failure here the calling test still
        // runs on.
        DialogDriver drive(&d);
        const QString enter = QStringLiteral("Enter light meter reading then click Continue");
        drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
        ASSERT_TRUE(waitFor(d, "target_meter_progress_label", enter)) << qPrintable(text(d, "target_meter_progress_label"));
        d.ui->target_meter_meterAtMax_spinBox->setValue(at100Reading);
        drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
        // Two endings are possible after the reading at maximum: the field for the minimum opens,
        // or an error resets the button to "Begin". Waiting for either one avoids a timeout on the
        // error, and the text check that follows tells them apart.
        ASSERT_TRUE(runUntil([&] { return d.ui->target_meter_meterAtMin_spinBox->isEnabled()
                                          || d.ui->target_meter_beginContinue_pushButton->text() == "Begin"; }));
        ASSERT_EQ(text(d, "target_meter_progress_label"), enter);
        d.ui->target_meter_meterAtMin_spinBox->setValue(at1Reading);
        drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
        ASSERT_TRUE(waitFor(d, "target_meter_progress_label", "Enter target active value then click Continue"));
        d.ui->target_meter_activeTargetLevel_spinBox->setValue(active);
        drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
        ASSERT_TRUE(waitFor(d, "target_meter_progress_label", "Enter target inactive value then click Continue"));
        d.ui->target_meter_inactiveTargetLevel_spinBox->setValue(inactive);
        drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
        ASSERT_TRUE(waitFor(d, "target_meter_progress_label", "Choose Dim To Off setting then click Next"));
        EXPECT_TRUE(d.ui->target_next_pushButton->isEnabled());
    }
};

// The fixture's daylight state read: an off hysteresis of 0 shows every
// value but the mode as uncalibrated and the reads and the switch-off
// still go on; 1000000 and 0xFFFFFF mean dim to off is not allowed.
TEST_F(DaylightCal, IntroReadsTheStateAndSwitchesDaylightOff)
{
    const struct
    {
        const char* offHysteresis;
        const char* dimToOff;
        // The label shows the register's hex digits as a decimal number: 000150 is 0x150, 256 + 80
        // = 336.
        const char* offLabel;
    } rows[] = {{"000000", "uncalibrated", "uncalibrated"},
                {"0F4240", "Disabled", "N/A"},
                {"FFFFFF", "Disabled", "N/A"},
                {"000150", "Enabled", "336"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offHysteresis);
        unit(s_target).setRegister(0x5D, QString::fromLatin1(row.offHysteresis));
        // The intro itself writes 00 to this register, and the dialog of the previous row is
        // destroyed without its cleanup page. Without this line the second row would read 00 as
        // the fixture's mode, and the checks for "Enabled" and for an old mode of 05 would fail.
        unit(s_target).setRegister(0x48, QStringLiteral("05"));
        const int from = int(unit(s_target).requests().size());
        auto d = openReady();
        DialogDriver drive(d.get());
        EXPECT_EQ(drive.text("intro_config_mode_label"), QStringLiteral("Enabled"));
        EXPECT_EQ(drive.text("intro_config_dimToOff_label"), QString::fromLatin1(row.dimToOff));
        EXPECT_EQ(drive.text("intro_config_HW_offHysteresis_label"), QString::fromLatin1(row.offLabel));
        if (row.offHysteresis == QLatin1String("000000")) {
            for (const char* name :
                 {"intro_config_meter100_label", "intro_config_meter1_label", "intro_config_activeTargetLevel_label",
                  "intro_config_inactiveTargetLevel_label", "intro_config_HW_gain_label",
                  "intro_config_HW_ambient100_label", "intro_config_HW_ambient1_label", "intro_config_HW_ambient0_label",
                  "intro_config_HW_activeTarget_label", "intro_config_HW_inactiveTarget_label",
                  "intro_config_HW_onHysteresis_label"})
                EXPECT_EQ(drive.text(name), QStringLiteral("uncalibrated")) << name;
            // An off hysteresis of 0 alone decides this: the gain and target registers still hold
            // values in this row, yet their labels read "uncalibrated".
            EXPECT_FALSE(d->m_calibrated);
        } else {
            EXPECT_EQ(drive.text("intro_config_HW_gain_label"), QStringLiteral("3"));
            EXPECT_EQ(drive.text("intro_config_HW_activeTarget_label"), QStringLiteral("512"));
        }
        // Steps 7 to 11 ran in every case.
        const QStringList sent = requests(s_target, from);
        for (const char* r : {"G005C", "G005A", "G005B", "G005E", "S0048 00", "S0071 0000", "S0072 0000"})
            EXPECT_TRUE(sent.contains(QString::fromLatin1(r))) << r;
        // The mode is read before the intro writes S0048 00, and that first reading is kept. It is
        // the value the cleanup later writes back, so taking it after the switch-off would leave
        // the fixture out of daylight harvesting.
        EXPECT_EQ(d->m_oldMode, QStringLiteral("05"));
        EXPECT_TRUE(drive.isEnabled("intro_next_pushButton"));
        if (row.offHysteresis == QLatin1String("000000"))
            drive.screenshot(QStringLiteral("daylightcal-intro-uncalibrated"));
    }
}

// A calibrated fixture: the record's last calibration fills the user
// inputs, with its units or bare without a meter; gain 0x7FFF and targets
// 0xFFFFFF read "N/A".
TEST_F(DaylightCal, IntroShowsTheLastCalibration)
{
    // These values stand in the record, not in the fixture's registers. The labels for meter
    // readings, target levels and ambient readings are therefore the same kind of check in both
    // rows, while gain and hardware targets come from the registers set inside the loop.
    PMU* t = record(s_target);
    t->m_dhMeter100 = 120;
    t->m_dhMeter1 = 12;
    t->m_EEDhActiveTargetLevel = 60;
    t->m_EEDhInactiveTargetLevel = 25;
    t->m_dhAmb0 = 90;
    t->m_dhAmb1 = 310;
    t->m_dhAmb100 = 1400;
    const struct
    {
        const char* units;
        const char* gain;
        const char* active;
        bool meterRows;
        const char* meter100;
        const char* activeLevel;
        const char* gainLabel;
        const char* activeLabel;
    } rows[] = {
        {"lux", "0003", "000200", true, "120 lux", "60 lux", "3", "512"},
        {"none", "7FFF", "FFFFFF", false, "", "60", "N/A", "N/A"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.units);
        t->m_dhMeterUnits = QString::fromLatin1(row.units);
        unit(s_target).setRegister(0x5C, QString::fromLatin1(row.gain));
        unit(s_target).setRegister(0x5A, QString::fromLatin1(row.active));
        auto d = openReady();
        DialogDriver drive(d.get());
        // isVisibleTo asks whether the widget would show if the dialog did, so the answer depends
        // on the row having been hidden and not on the window being on screen. With units "none"
        // the two meter rows go away, while the target level stays and loses its unit: "60 lux"
        // becomes "60".
        EXPECT_EQ(d->ui->intro_config_meter100_label->isVisibleTo(d.get()), row.meterRows);
        EXPECT_EQ(d->ui->_intro_config_meter1_label->isVisibleTo(d.get()), row.meterRows);
        if (row.meterRows) {
            EXPECT_EQ(drive.text("intro_config_meter100_label"), QString::fromLatin1(row.meter100));
            EXPECT_EQ(drive.text("intro_config_meter1_label"), QStringLiteral("12 lux"));
        }
        EXPECT_EQ(drive.text("intro_config_activeTargetLevel_label"), QString::fromLatin1(row.activeLevel));
        EXPECT_EQ(drive.text("intro_config_HW_gain_label"), QString::fromLatin1(row.gainLabel));
        EXPECT_EQ(drive.text("intro_config_HW_activeTarget_label"), QString::fromLatin1(row.activeLabel));
        // Just register 5A changes between the rows, so the inactive target keeps its number even
        // where the active one reads "N/A"; each target is judged by its own register.
        EXPECT_EQ(drive.text("intro_config_HW_inactiveTarget_label"), QStringLiteral("256"));
        EXPECT_EQ(drive.text("intro_config_HW_ambient1_label"), QStringLiteral("310"));
        EXPECT_EQ(drive.text("intro_config_HW_onHysteresis_label"), QStringLiteral("80"));
        EXPECT_EQ(drive.text("intro_config_dimToOff_label"), QStringLiteral("Enabled"));
        if (!row.meterRows)
            drive.screenshot(QStringLiteral("daylightcal-intro-calibrated"));
        unit(s_target).setRegister(0x48, QStringLiteral("05"));
    }
}

// No adapter: the prompt is cancelled, the cleanup page runs and closes the
// dialog as rejected, and the fixture hears nothing.
TEST_F(DaylightCal, NoAdapterRunsTheCleanupWithoutACommand)
{
    listed = false;
    QTimer cancel;
    // Started before the dialog is opened, so the prompt gets its answer whenever it comes up. The
    // timer polls, and cancels just when the adapter object reports a prompt.
    QObject::connect(&cancel, &QTimer::timeout, [this] {
        if (gg->prompt())
            gg->slot_cancelDialog();
    });
    cancel.start(5);
    auto d = open({s_target});
    bool sawCleanup = false;
    // The cleanup page is shown on the way to closing, so it can't be looked for once the dialog
    // is gone. The flag stays set after the first sighting, whatever page changes follow.
    QObject::connect(d->ui->topLevel_stackedWidget, &QStackedWidget::currentChanged,
                     [&](int index) { sawCleanup = sawCleanup || index == 7; });
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    EXPECT_TRUE(sawCleanup);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(d->m_gateway, nullptr);
    EXPECT_TRUE(peer.core().requests().isEmpty());
    EXPECT_TRUE(unit(s_target).requests().isEmpty());
}

// Cancel while the intro steps go on: the chain stops, and after the
// cleanup starts only the cleanup's own writes reach the fixture.
TEST_F(DaylightCal, CancelDuringTheIntroStopsItsChain)
{
    auto d = open({s_target});
    // The clock jumps on while step 7 runs, so step 8 waits for it.
    QObject::connect(d->ui->intro_progressBar, &QProgressBar::valueChanged, [this](int step) {
        if (step == 7)
            dlgClock.pause(0);
    });
    // The condition takes step 8 or anything later, so overshooting ends the wait at once; the
    // assert after it then insists on exactly 8. That is the state under test: G005C has gone out
    // for step 7, and step 8 is due but has not yet sent G005A.
    ASSERT_TRUE(fwtest::pumpUntil([&] {
        fwtest::moveClock(dlgClock, 0);
        return d->m_introStep >= 8;
    }, 20000));
    ASSERT_EQ(d->m_introStep, 8);
    EXPECT_TRUE(requests(s_target).contains(QStringLiteral("G005C")));
    EXPECT_FALSE(requests(s_target).contains(QStringLiteral("G005A")));
    const int from = int(unit(s_target).requests().size());
    DialogDriver(d.get()).click(QStringLiteral("intro_cancel_pushButton"));
    EXPECT_TRUE(onPage(*d, d->ui->cleanup_page));
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    // The step that was waiting when Cancel was clicked didn't run, even though the event loop and
    // the clock went on until the dialog closed.
    EXPECT_EQ(d->m_introStep, 8);
    // The comparison is over requests and not writes, so a leftover read of the intro would fail
    // it as well. The cleanup ends the override first and then puts back the mode.
    EXPECT_EQ(requests(s_target, from), (QStringList {"S0029 00000000", "S0048 05"}));
}

// Scope "Zone" then "Room": the second run takes only the room's fixtures
// outside the zone. A failed override is retried alone and keeps the mode
// read the first time.
TEST_F(DaylightCal, DisableScopesAndRetryOfTheFailed)
{
    auto d = openReady();
    DialogDriver drive(d.get());
    drive.click(QStringLiteral("intro_next_pushButton"));
    ASSERT_TRUE(onPage(*d, d->ui->disableSensors_page));
    EXPECT_EQ(drive.text("disableSensors_instruction_label"),
              QStringLiteral("Before starting the calibration process on Desk 1 (0A5B0001), occupancy and daylight "
                             "sensors on all nearby fixtures must be temporarily disabled"));
    d->ui->disableSensors_scope_comboBox->setCurrentIndex(1);
    EXPECT_EQ(d->ui->disableSensors_scope_comboBox->currentText(), QStringLiteral("Zone: Zone A"));
    drive.click(QStringLiteral("disableSensors_disable_pushButton"));
    // Checked without pumping events: the click itself has to lock Next, or the user could go on
    // while neighbours are still being switched off.
    EXPECT_FALSE(drive.isEnabled("disableSensors_next_pushButton"));
    ASSERT_TRUE(runUntil([&] { return drive.text("disableSensors_progress_label") == "Disabled fixtures"; }));
    ASSERT_EQ(d->m_disabledList.size(), 2);
    EXPECT_EQ(d->m_disabledList[0].pmu.get(), record(s_target));
    EXPECT_EQ(d->m_disabledList[0].oldMode, QStringLiteral("05"));  // from before the intro's switch-off
    EXPECT_EQ(d->m_disabledList[0].oldRampUp, QStringLiteral("0100"));
    // The order matters here: the daylight mode and both ramps are switched off before the
    // override commands S0029, S0026 and S0027 go out.
    EXPECT_EQ(writes(s_sameZone),
              (QStringList {"S0048 00", "S0071 0000", "S0072 0000", "S0029 00000E10", "S0026 0000", "S0027 0000"}));

    // The room's other fixture fails at the override once.
    scriptFor(s_sameRoom)->reply(QStringLiteral("S0026"), {QStringLiteral("ERROR: 02")}, 1);
    d->ui->disableSensors_scope_comboBox->setCurrentIndex(2);
    EXPECT_EQ(d->ui->disableSensors_scope_comboBox->currentText(), QStringLiteral("Room: Lab"));
    const int zoneFrom = int(unit(s_sameZone).requests().size());
    drive.click(QStringLiteral("disableSensors_disable_pushButton"));
    // The room holds three of the fixtures, and two of them are in m_disabledList from the zone
    // run, so one is left to do. Counting those two again would send them a second set of commands
    // and replace their saved modes with the 00 that they now hold.
    EXPECT_EQ(d->m_disableCount, 1);
    ASSERT_TRUE(runUntil([&] { return drive.isEnabled("disableSensors_next_pushButton"); }));
    EXPECT_EQ(drive.text("disableSensors_progress_label"), QStringLiteral("Unable to disable 1 fixtures"));
    EXPECT_EQ(d->ui->disableSensors_progress_label->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(d->ui->disableSensors_retry_pushButton->isVisibleTo(d.get()));
    drive.screenshot(QStringLiteral("daylightcal-disable-failed"));
    // The failed fixture stays in the queue together with the values read from it. Retry works
    // from this queue, which is how the original mode survives a second attempt.
    ASSERT_EQ(d->m_disableQueue.size(), 1);
    EXPECT_EQ(d->m_disableQueue[0].pmu.get(), record(s_sameRoom));
    EXPECT_EQ(d->m_disableQueue[0].oldMode, QStringLiteral("05"));

    const int roomFrom = int(unit(s_sameRoom).requests().size());
    drive.click(QStringLiteral("disableSensors_retry_pushButton"));
    EXPECT_FALSE(drive.isEnabled("disableSensors_retry_pushButton"));  // one run at a time
    ASSERT_TRUE(runUntil([&] { return drive.text("disableSensors_progress_label") == "Disabled fixtures"; }));
    // The retry reads the mode again and finds 00 from the first attempt, so no S0048 is needed.
    // The ramps are neither read nor written again. The override is sent from its first command,
    // although just its second one was refused before.
    EXPECT_EQ(requests(s_sameRoom, roomFrom),
              (QStringList {"G0048", "S0029 00000E10", "S0026 0000", "S0027 0000"}));
    ASSERT_EQ(d->m_disabledList.size(), 3);
    EXPECT_EQ(d->m_disabledList[2].oldMode, QStringLiteral("05"));  // not the "00" read again
    // No ramp is read during the retry, so this value can have come from the first attempt alone.
    EXPECT_EQ(d->m_disabledList[2].oldRampDown, QStringLiteral("0080"));
    EXPECT_TRUE(requests(s_sameZone, zoneFrom).isEmpty());
    EXPECT_TRUE(requests(s_otherRoom).isEmpty());
}

// What a neighbour needs to count as switched off before its override goes
// out: the mode or a ramp, each read, written where not off already.
TEST_F(DaylightCal, DisableNeedsTheModeOrARampOff)
{
    const QString err = QStringLiteral("ERROR: 02");
    // One thing known to be off is enough. In the first row the mode write fails but the ramp up
    // write succeeds, so the fixture counts. In the third nothing is written at all: ramp down
    // reads 0000, and that suffices. In the second and fourth each candidate is refused, so the
    // override must stay away.
    const struct
    {
        const char* name;
        bool ramps;
        QList<const char*> failing;  // requests refused once
        const char* downValue;
        bool disabled;
    } rows[] = {
        {"mode write refused, ramp up written", true, {"S0048"}, "0080", true},
        {"no ramps, mode read refused", false, {"G0048"}, "0080", false},
        {"mode and ramp up unread, ramp down already zero", true, {"G0048", "G0071"}, "0000", true},
        {"mode unread, ramp down write refused", true, {"G0048", "G0071", "S0072"},
         "0080", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int from = int(unit(s_sameZone).requests().size());
        // Earlier rows may have left 00 in the mode register, which would count as off already and
        // hide the refusals. Register 71 needs no such reset: after the first row it is either not
        // used or its read is refused.
        unit(s_sameZone).setRegister(0x48, QStringLiteral("05"));
        unit(s_sameZone).setRegister(0x72, QString::fromLatin1(row.downValue));
        // The second value is a firmware revision for which supportsDimRamp() is false, so for
        // that row the mode is the one way left to switch the fixture off.
        record(s_sameZone)->m_EEfwRevDate = row.ramps ? s_fw : 0x020000170C01ull;
        auto script = scriptFor(s_sameZone);
        for (const char* prefix : row.failing)
            script->reply(QString::fromLatin1(prefix), {err}, 1);
        auto d = open({s_target, s_sameZone});
        DialogDriver drive(d.get());
        drive.click(QStringLiteral("choose_next_pushButton"));
        ASSERT_TRUE(ready(*d));
        // Two fixtures were passed in, so the choose page came first. No row was picked, and the
        // other fixture has to be the neighbour for the rest of the row to test anything.
        ASSERT_EQ(d->m_pmu.get(), record(s_target));
        drive.click(QStringLiteral("intro_next_pushButton"));
        drive.click(QStringLiteral("disableSensors_disable_pushButton"));
        ASSERT_TRUE(runUntil([&] { return drive.isEnabled("disableSensors_next_pushButton"); }));
        const QStringList sent = requests(s_sameZone, from);
        EXPECT_EQ(sent.contains(QStringLiteral("S0029 00000E10")), row.disabled) << qPrintable(sent.join(", "));
        EXPECT_EQ(drive.text("disableSensors_progress_label"),
                  row.disabled ? QStringLiteral("Disabled fixtures") : QStringLiteral("Unable to disable 1 fixtures"));
        // "007" matches reads and writes of registers 71 and 72 alike, so the fixture without
        // ramps must not even be asked for them.
        if (!row.ramps) {
            EXPECT_TRUE(sent.filter(QStringLiteral("007")).isEmpty()) << qPrintable(sent.join(", "));
        }
        if (row.disabled) {
            // The same scope again: nothing new to disable.
            drive.click(QStringLiteral("disableSensors_disable_pushButton"));
            // Read directly after the click, with no waiting: with nothing left to disable the
            // dialog answers within the click and starts no run.
            EXPECT_EQ(drive.text("disableSensors_progress_label"), QStringLiteral("All selected fixtures disabled"));
            EXPECT_TRUE(drive.isEnabled("disableSensors_next_pushButton"));
        }
        d.reset();
        script->clear();
    }
}

// Fixtures on two networks: the adapter joins at each change of network
// along the queue, and not for a fixture on the network already joined;
// the cleanup does the same.
TEST_F(DaylightCal, DisableJoinsAtEachChangeOfNetwork)
{
    // The channel number is the position of the lowest set bit in the network's channel mask: a
    // mask of 1 << 15 gives 15. The peer needs this network before the dialog tries to join it.
    const QString b08 = QStringLiteral("B08");
    peer.core().addNetwork({RVNetwork::panidFromNwid(b08), 0x0200,
                            quint8(std::countr_zero(RVNetwork::chmaskFromNwid(b08))), -50});
    record(s_otherRoom)->m_networkId = b08;
    auto d = open({s_otherRoom, s_sameZone, s_target, s_sameRoom});
    DialogDriver drive(d.get());
    // The table has its own order, not the one passed to open(): the fixture to calibrate was
    // third in the list and is on row 1. The text check below guards that assumption.
    d->ui->choose_light_tableWidget->selectRow(1);
    ASSERT_EQ(d->ui->choose_light_tableWidget->item(1, 0)->text(), QStringLiteral("Desk 1"));
    drive.click(QStringLiteral("choose_next_pushButton"));
    ASSERT_TRUE(ready(*d));
    ASSERT_EQ(d->m_joinedNetwork, QStringLiteral("B07"));
    drive.click(QStringLiteral("intro_next_pushButton"));
    // Counts the join frames (EZSP id 0x1F) that the adapter received from a given position on, so
    // the intro's own join is left out.
    const auto joins = [this](int from) { return int(peer.core().frameIds().mid(from).count(0x1F)); };
    const int runFrom = int(peer.core().frameIds().size());
    // The scope box is left at its first entry, the selection, so this run takes the four fixtures
    // that the dialog was opened with.
    drive.click(QStringLiteral("disableSensors_disable_pushButton"));
    ASSERT_TRUE(runUntil([&] { return drive.isEnabled("disableSensors_next_pushButton"); }));
    EXPECT_EQ(drive.text("disableSensors_progress_label"), QStringLiteral("Disabled fixtures"));
    // Door (B08), then Desk 2 (B07) again; Desk 1 and Bench need none.
    EXPECT_EQ(joins(runFrom), 2);
    EXPECT_EQ(d->m_joinedNetwork, QStringLiteral("B07"));
    EXPECT_TRUE(requests(s_otherRoom).contains(QStringLiteral("S0029 00000E10")));

    const int cleanupFrom = int(peer.core().frameIds().size());
    // The cleanup's joins pause on a worker's thread, in steps of the adapter's clock: they
    // move it on (the waits for an answer do not), so that the pauses take no real time.
    gwClock.setStepAnswerWaits(false);
    gwClock.setStepPerPause(50);
    drive.click(QStringLiteral("disableSensors_cancel_pushButton"));
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    // The adapter stands on B07 when the cleanup begins, so it needs one join to reach the fixture
    // on B08 and one to come back, for four fixtures in all.
    EXPECT_EQ(joins(cleanupFrom), 2);
    EXPECT_EQ(unit(s_otherRoom).registerValue(0x48), QStringLiteral("05"));
    EXPECT_EQ(unit(s_otherRoom).registerValue(0x29), QStringLiteral("00000000"));
}

// Another holder moves the adapter (a modeless dialog, a worker handed off) after the dialog's
// own join: the network it joined is no longer its own, and the next step joins it again.
TEST_F(DaylightCal, AJoinReusedOnlyWhileTheAdapterWasNotMovedSince)
{
    const QString c02 = QStringLiteral("C02");
    peer.core().addNetwork({RVNetwork::panidFromNwid(c02), 0x0300,
                            quint8(std::countr_zero(RVNetwork::chmaskFromNwid(c02))), -50});
    auto d = openReady();
    DialogDriver drive(d.get());
    drive.click(QStringLiteral("intro_next_pushButton"));
    d->ui->disableSensors_scope_comboBox->setCurrentIndex(0);
    drive.click(QStringLiteral("disableSensors_disable_pushButton"));
    ASSERT_TRUE(runUntil([&] { return d->ui->disableSensors_next_pushButton->isEnabled(); }));
    ASSERT_EQ(d->m_joinedNetwork, QStringLiteral("B07"));
    KXResult otherJoined = KXResult::Failure;
    // The join goes straight to the adapter, not through the dialog. The dialog last joined B07
    // and its next step needs B07 as well, so comparing network names alone would find nothing to
    // do and the commands would go out while the adapter is on C02.
    fwtest::runOnAWorker([&] {
        otherJoined = gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false, false, 0,
                                 false);
    });
    ASSERT_EQ(otherJoined, KXResult::Success);
    const qsizetype from = peer.core().frameIds().size();
    drive.click(QStringLiteral("disableSensors_next_pushButton"));
    // The join runs on its worker; the target page follows its end.
    ASSERT_TRUE(runUntil([&] { return onPage(*d, d->ui->target_page); }));
    EXPECT_EQ(peer.core().frameIds().mid(from).count(0x1F), 1) << "the step took another holder's join as its own";
    quint64 joined = 0;  // the extended PAN id leads the join's parameters, low byte first
    const QByteArray parameters = peer.core().lastNetworkParameters();
    // Runs from byte 7 down to byte 0 because the lowest byte comes first: bytes 01 02 followed by
    // zeros give 0x0201. The cast to quint8 keeps a byte of 0x80 or more from being sign-extended
    // over the upper bits. With fewer than 8 bytes nothing is read and joined stays 0.
    for (int i = 7; i >= 0 && parameters.size() >= 8; --i)
        joined = (joined << 8) | quint8(parameters.at(i));
    EXPECT_EQ(joined, RVNetwork::panidFromNwid(QStringLiteral("B07")));
}

// The light meter with the peer: a difference of 1020 over a divisor of
// 254 gives a gain of 4; 255 goes on, 254 stops the road.
TEST_F(DaylightCal, LightMeterGainAndTheMinimumDifference)
{
    auto d = openReady();
    disableAndGoOn(*d, 0);
    DialogDriver drive(d.get());
    drive.click(QStringLiteral("disableSensors_next_pushButton"));
    ASSERT_TRUE(onPage(*d, d->ui->target_page));
    ASSERT_EQ(d->ui->target_tabWidget->currentIndex(), 0);

    const QString enter = QStringLiteral("Enter light meter reading then click Continue");
    // Below the reading at minimum the difference is no 255 either (it does not wrap).
    for (const auto& [high, goesOn] : {std::pair {554u, false}, std::pair {200u, false}, std::pair {555u, true}}) {
        SCOPED_TRACE(high);
        at100 = high;
        drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
        ASSERT_TRUE(waitFor(*d, "target_meter_progress_label", enter));
        d->ui->target_meter_meterAtMax_spinBox->setValue(90);
        drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
        // Either ending stops the wait: a good pair of readings takes the road to step 24, and a
        // refused one gives the button back. The checks below decide which of them was right for
        // the row.
        ASSERT_TRUE(runUntil([&] { return d->m_meterStep >= 24 || d->ui->target_meter_beginContinue_pushButton->isEnabled(); }));
        if (goesOn) {
            EXPECT_EQ(drive.text("target_meter_progress_label"), enter);
            EXPECT_TRUE(d->ui->target_meter_meterAtMin_spinBox->isEnabled());
        } else {
            EXPECT_EQ(drive.text("target_meter_progress_label"),
                      QStringLiteral("The light level with the fixture at maximum [%1] must be brighter than with "
                                     "the fixture at minimum [300] by at least 255")
                          .arg(high));
            EXPECT_EQ(drive.text("target_meter_beginContinue_pushButton"), QStringLiteral("Begin"));
        }
        drive.click(QStringLiteral("target_restart_pushButton"));
    }
    // 1320 - 300 = 1020, and 1020 / 254 in whole numbers is the gain of 4. The off hysteresis lies
    // four gains above the on hysteresis: 200 + 4 * 4 = 216.
    at100 = 1320;
    meterRoad(*d, 100, 10, 50, 20);
    EXPECT_EQ(d->m_ambientDivisor, 254u);
    EXPECT_EQ(d->m_gain, 4u);
    EXPECT_EQ(d->m_onHysteresis, 200u);
    EXPECT_EQ(d->m_offHysteresis, 216u);
    // Linear between (10, 300) and (100, 1320).
    EXPECT_EQ(d->m_ambientActiveLevel, quint64(300 + 1020.0 * 40 / 90));
    EXPECT_EQ(d->m_ambientInactiveLevel, quint64(300 + 1020.0 * 10 / 90));
    // The line through the two readings reaches an ambient level of 0 at 10 - 26.47 = -16.47. The
    // cast cuts that to -16 and the added 1 gives -15, so a target that can be entered still maps
    // to a level above 0.
    EXPECT_EQ(d->ui->target_meter_activeTargetLevel_spinBox->minimum(), int(10 - 90.0 * 300 / 1020) + 1);
    EXPECT_EQ(d->ui->target_meter_inactiveTargetLevel_spinBox->maximum(), 50);  // never above the active target
    drive.screenshot(QStringLiteral("daylightcal-target-meter"));
}

// The divisor comes from the fixture, or, when it does not answer, from its
// platform in the fixture catalogue.
TEST_F(DaylightCal, DivisorFromTheFixtureOrItsPlatform)
{
    platform first;
    // Notes whether a catalogue was loaded before this test, since it is reached through free
    // functions and outlives the dialog. The end of the test uses the answer.
    const bool hadCatalogue = platformmap_get_platform_by_index(first, 0);
    // The load reports success as false. The Gen1 and Gen2 rows depend on the platforms in this
    // file.
    ASSERT_FALSE(platformmap_load_fixtures_file(QStringLiteral(FW_SOURCE_DIR "/fieldwright/resources/fixtures.xml")));
    const struct
    {
        const char* name;
        const char* divisor;  // nullptr: the read is refused
        quint32 prodCode;
        quint64 expectDivisor;
        const char* error;
    } rows[] = {
        {"fixture answers 0", "0000", 0x00020103, 0, nullptr},
        {"Gen2 platform", nullptr, 0x00020103, 255, nullptr},
        {"unknown product", nullptr, 0x00FF0000, 0, "Can't find platform"},
        {"Gen1 platform", nullptr, 0x00010101, 0,
         "Platform doesn't support daylight harvesting (no ambient divisor)"},
    };
    auto d = openReady();
    disableAndGoOn(*d, 0);
    DialogDriver drive(d.get());
    drive.click(QStringLiteral("disableSensors_next_pushButton"));
    ASSERT_TRUE(onPage(*d, d->ui->target_page));
    const QString enter = QStringLiteral("Enter light meter reading then click Continue");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto script = scriptFor(s_target);
        if (row.divisor)
            unit(s_target).setRegister(0x69, QString::fromLatin1(row.divisor));
        else
            script->reply(QStringLiteral("G0069"), {QStringLiteral("ERROR: 02")}, 1);
        record(s_target)->m_EEprodCode = row.prodCode;
        // A marker that no row expects, so a divisor left over from the row before can't pass for
        // a fresh one.
        d->m_ambientDivisor = 7;
        drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
        ASSERT_TRUE(waitFor(*d, "target_meter_progress_label", enter));
        d->ui->target_meter_meterAtMax_spinBox->setValue(90);
        drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
        ASSERT_TRUE(runUntil([&] { return d->m_meterStep >= 24 || d->ui->target_meter_beginContinue_pushButton->isEnabled(); }));
        if (row.error) {
            EXPECT_EQ(drive.text("target_meter_progress_label"), QString::fromLatin1(row.error));
            EXPECT_EQ(drive.text("target_meter_beginContinue_pushButton"), QStringLiteral("Begin"));
        } else {
            EXPECT_EQ(drive.text("target_meter_progress_label"), enter);
            EXPECT_EQ(d->m_ambientDivisor, row.expectDivisor);
            // A divisor of 0 is accepted and gives a gain of 0 without dividing; 255 gives 1020 /
            // 255 = 4. With a gain of 0 the off hysteresis checked next equals the on hysteresis.
            EXPECT_EQ(d->m_gain, row.expectDivisor ? 1020 / row.expectDivisor : 0);
            EXPECT_EQ(d->m_offHysteresis, d->m_onHysteresis + 4 * d->m_gain);
        }
        drive.click(QStringLiteral("target_restart_pushButton"));
        script->clear();
    }
    unit(s_target).setRegister(0x69, QStringLiteral("00FE"));
    // If there was no catalogue at the start, a load from a path that doesn't exist is used to
    // leave none behind, so that later tests in the same process don't find platforms they didn't
    // load.
    if (!hadCatalogue)
        platformmap_load_fixtures_file(QString::fromStdString((fwtest::freshDir("none") / "missing.xml").string()));
}

// The whole road with the light meter, then apply: the trace on the fixture,
// and the cleanup puts back every neighbour while the calibrated fixture
// stays in daylight harvesting.
TEST_F(DaylightCal, ApplyTraceAndCleanupRestoresTheNeighbours)
{
    // Each neighbour starts from a different state, so that a cleanup writing one common default
    // instead of the saved values would be caught: mode 01 in the zone, a ramp up of 0200 in the
    // room, and all of it off in the other room.
    unit(s_sameZone).setRegister(0x48, QStringLiteral("01"));
    unit(s_sameRoom).setRegister(0x71, QStringLiteral("0200"));
    unit(s_otherRoom).setRegister(0x48, QStringLiteral("00"));
    unit(s_otherRoom).setRegister(0x71, QStringLiteral("0000"));  // ramps read as four digits
    unit(s_otherRoom).setRegister(0x72, QStringLiteral("0000"));
    auto d = openReady();
    disableAndGoOn(*d, 0);  // the selection: the calibrated fixture
    DialogDriver drive(d.get());
    // The first run took the calibrated fixture by itself; this wider scope adds the three
    // neighbours and leaves the first entry alone, which makes four.
    d->ui->disableSensors_scope_comboBox->setCurrentIndex(3);
    drive.click(QStringLiteral("disableSensors_disable_pushButton"));
    ASSERT_TRUE(runUntil([&] { return drive.text("disableSensors_progress_label") == "Disabled fixtures"; }));
    ASSERT_EQ(d->m_disabledList.size(), 4);
    // Mode and ramps already off: only the override goes out.
    EXPECT_EQ(writes(s_otherRoom), (QStringList {"S0029 00000E10", "S0026 0000", "S0027 0000"}));
    drive.click(QStringLiteral("disableSensors_next_pushButton"));
    meterRoad(*d, 100, 10, 50, 20);
    drive.click(QStringLiteral("target_next_pushButton"));
    ASSERT_TRUE(onPage(*d, d->ui->review_page));
    EXPECT_EQ(drive.text("review_config_meter100_label"), QStringLiteral("100 ft-c"));
    EXPECT_EQ(drive.text("review_config_HW_gain_label"), QStringLiteral("4"));
    EXPECT_EQ(drive.text("review_config_HW_offHysteresis_label"), QStringLiteral("216"));
    drive.screenshot(QStringLiteral("daylightcal-review"));

    const int from = int(unit(s_target).requests().size());
    QSignalSpy changed(d.get(), &DaylightCalDialog::sigMapChanged);
    drive.click(QStringLiteral("review_next_pushButton"));
    ASSERT_TRUE(runUntil([&] { return drive.isEnabled("apply_done_pushButton"); }));
    EXPECT_EQ(drive.text("apply_progress_label"), QStringLiteral("Done"));
    // The off hysteresis is cleared first and written last of the calibration values. As 0 there
    // reads as uncalibrated, an apply that stops halfway doesn't look like a finished calibration.
    // Mode and ramps follow after that, so daylight harvesting starts on a complete set. In
    // decimal the values are 753, 413, 200 and 216.
    EXPECT_EQ(writes(s_target, from), (QStringList {"S005D 000000", "S005C 0004", "S005A 0002f1", "S005B 00019d",
                                                    "S005E 0000c8", "S005D 0000d8", "S0048 05", "S0071 0100",
                                                    "S0072 0080"}));
    EXPECT_GE(changed.count(), 1);
    PMU* t = record(s_target);
    EXPECT_EQ(t->m_mapAmbEnvGain, 4u);
    EXPECT_EQ(t->m_dhMeterUnits, QStringLiteral("ftc"));
    EXPECT_EQ(t->m_dhMeter100, 100u);
    EXPECT_TRUE(t->getEEDaylightHarvestingEnabled());
    EXPECT_TRUE(t->ambientSensorCalibrated());
    drive.screenshot(QStringLiteral("daylightcal-apply"));

    drive.click(QStringLiteral("apply_done_pushButton"));
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("05"));
    EXPECT_EQ(unit(s_sameZone).registerValue(0x48), QStringLiteral("01"));
    EXPECT_EQ(unit(s_sameRoom).registerValue(0x48), QStringLiteral("05"));
    EXPECT_EQ(unit(s_otherRoom).registerValue(0x48), QStringLiteral("00"));
    EXPECT_EQ(unit(s_sameRoom).registerValue(0x71), QStringLiteral("0200"));
    EXPECT_EQ(unit(s_otherRoom).registerValue(0x72), QStringLiteral("0000"));
    for (quint32 sn : {s_sameZone, s_sameRoom, s_otherRoom}) {
        // The other room's fixture had a ramp down of 0000 from the start and was checked for that
        // above; the remaining two must get back 0080.
        if (sn != s_otherRoom) {
            EXPECT_EQ(unit(sn).registerValue(0x72), QStringLiteral("0080")) << sn;
        }
        EXPECT_EQ(unit(sn).registerValue(0x29), QStringLiteral("00000000")) << sn;
        // No neighbour's record may go on pointing at the adapter after the dialog has closed.
        EXPECT_EQ(record(sn)->m_gateway, nullptr);
    }
    EXPECT_EQ(record(s_sameRoom)->m_EErampUpSpeed, 0x200u);
    // The records follow the restored registers: mode 01 counts as daylight harvesting enabled,
    // just as 05 does for the calibrated fixture, and 00 as disabled.
    EXPECT_TRUE(record(s_sameZone)->getEEDaylightHarvestingEnabled());
    EXPECT_FALSE(record(s_otherRoom)->getEEDaylightHarvestingEnabled());
}

// A fixture without dim ramps: no ramp register is read or written from the
// intro to the cleanup, and its record keeps its ramp speeds; once applied,
// the cleanup only ends its override.
TEST_F(DaylightCal, FixtureWithoutRampsKeepsThem)
{
    record(s_target)->m_EEfwRevDate = 0x020000170C01ull;
    ASSERT_FALSE(record(s_target)->supportsDimRamp());
    auto d = openReady();
    DialogDriver drive(d.get());
    // The results that the target page would have computed are set by hand and the apply page is
    // started directly, so no neighbour is disabled and the requests belong to intro, apply and
    // cleanup.
    d->m_gain = 4;
    d->m_ambientActiveLevel = 700;
    d->m_ambientInactiveLevel = 400;
    d->m_onHysteresis = 200;
    d->m_offHysteresis = 216;
    d->apply_page_start();
    ASSERT_TRUE(runUntil([&] { return drive.isEnabled("apply_done_pushButton"); }));
    EXPECT_EQ(drive.text("apply_progress_label"), QStringLiteral("Done"));
    const int from = int(unit(s_target).requests().size());
    drive.click(QStringLiteral("apply_done_pushButton"));
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    // The apply has already put mode 05 in place, so the cleanup must not write the mode again;
    // ending the override is all that remains.
    EXPECT_EQ(requests(s_target, from), QStringList {"S0029 00000000"});
    const QStringList all = requests(s_target);
    // The pattern takes in reads and writes of both ramp registers, over the whole life of the
    // dialog.
    EXPECT_TRUE(all.filter(QRegularExpression(QStringLiteral("^[GS]007[12]"))).isEmpty()) << qPrintable(all.join(", "));
    EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("05"));
    EXPECT_EQ(record(s_target)->m_EErampUpSpeed, 0x100u);
    EXPECT_EQ(record(s_target)->m_EErampDownSpeed, 0x80u);
}

// The apply page stops at a failed write and offers Retry, which starts
// again by clearing the off hysteresis.
TEST_F(DaylightCal, FailedApplyStepOffersRetryFromTheStart)
{
    auto d = openReady();
    DialogDriver drive(d.get());
    d->m_gain = 0;
    d->m_ambientActiveLevel = 0x353;
    d->m_ambientInactiveLevel = 0x1a1;
    d->m_onHysteresis = 200;
    d->m_offHysteresis = 216;
    // Refused a single time, so the retry gets past the same command. Three writes follow the
    // clearing before this one, which shows that the retry goes back to the start and doesn't
    // resume where it stopped.
    scriptFor(s_target)->reply(QStringLiteral("S005E"), {QStringLiteral("ERROR: 02")}, 1);
    const int from = int(unit(s_target).requests().size());
    d->apply_page_start();
    // The button is enabled after success and after failure alike, so this wait just says that the
    // run has ended; the two texts below say how.
    ASSERT_TRUE(runUntil([&] { return drive.isEnabled("apply_done_pushButton"); }));
    EXPECT_EQ(drive.text("apply_progress_label"), QStringLiteral("Error applying daylight harvesting on hysteresis"));
    EXPECT_EQ(drive.text("apply_done_pushButton"), QStringLiteral("Retry"));
    EXPECT_EQ(d->m_gain, 1u);  // a gain of 0 goes out as 1
    const int retryFrom = int(unit(s_target).requests().size());
    drive.click(QStringLiteral("apply_done_pushButton"));
    ASSERT_TRUE(runUntil([&] { return drive.text("apply_progress_label") == "Done"; }));
    // The refused write never reached the unit's registers; the retry begins with the clearing.
    EXPECT_EQ(writes(s_target, from).mid(0, 4),
              (QStringList {"S005D 000000", "S005C 0001", "S005A 000353", "S005B 0001a1"}));
    // The full sequence again, from the clearing of the off hysteresis to the ramps. The gain was
    // already raised from 0 to 1 in the first attempt, and the record must end up with that same
    // written value.
    EXPECT_EQ(writes(s_target, retryFrom),
              (QStringList {"S005D 000000", "S005C 0001", "S005A 000353", "S005B 0001a1", "S005E 0000c8",
                            "S005D 0000d8", "S0048 05", "S0071 0100", "S0072 0080"}));
    EXPECT_EQ(record(s_target)->m_mapAmbEnvGain, 1u);
}

}  // namespace
