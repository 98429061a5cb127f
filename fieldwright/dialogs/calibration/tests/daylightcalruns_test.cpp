#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "bodyworker.h"
#include "daylightcalsite.h"
#include "embergateway.h"
#include "gapmeter.h"
#include "gateway_ether.h"
#include "heldrecord.h"
#include "kxqslider.h"
#include "kxworker.h"
#include "logfile.h"
#include "silentclose.h"
#include "threadgate.h"

namespace {

using fwtest::DialogDriver;

class DaylightCalRuns : public fwtest::DaylightCalSite
{
protected:
    QString hw(quint32 sn, int percent) const
    {
        return QStringLiteral("%1").arg(record(sn)->hwDimFromSwDim(percent), 4, 16, QLatin1Char('0')).toUpper();
    }
    bool label(DaylightCalDialog& d, const char* name, const QString& t)
    {
        return runUntil([&] { return text(d, name) == t; });
    }
    // A release of the slider's handle at value, as the user's drag ends.
    // The slider let go at value, and the level writes it starts ended.
    static void release(DaylightCalDialog& d, int value)
    {
        KXQSlider* slider = d.ui->target_nometer_horizontalSlider;
        slider->setSliderDown(true);
        slider->setValue(value);
        slider->setSliderDown(false);
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !d.stepWaits(); }, 20000));
    }
};

// The no-meter road: the slider sets the fixture's level live, each move
// settles for 4 seconds before Continue is offered again; the on
// hysteresis has a floor of 100; without dim to off the off hysteresis is
// 0xFFFFFF and the review shows N/A.
TEST_F(DaylightCalRuns, NoMeterRoadFollowsTheSlider)
{
    at1 = 150;  // 50 over the dark reading: the floor applies
    auto d = open({s_target});
    ASSERT_TRUE(ready(*d));
    DialogDriver drive(d.get());
    drive.click(QStringLiteral("intro_next_pushButton"));
    drive.click(QStringLiteral("disableSensors_next_pushButton"));
    d->ui->target_tabWidget->setCurrentIndex(1);
    EXPECT_EQ(drive.text("target_nometer_activeTargetLevel_label"), QStringLiteral("80"));
    EXPECT_EQ(drive.text("target_nometer_inactiveTargetLevel_label"), QStringLiteral("30"));
    drive.click(QStringLiteral("target_nometer_beginContinue_pushButton"));
    ASSERT_TRUE(label(*d, "target_nometer_progress_label", "Position slider to active target level then click Continue"));
    KXQSlider* slider = d->ui->target_nometer_horizontalSlider;
    EXPECT_EQ(slider->value(), 80);
    EXPECT_TRUE(slider->isEnabled());

    int from = int(unit(s_target).requests().size());
    release(*d, 80);  // the level it had: nothing goes out
    EXPECT_TRUE(requests(s_target, from).isEmpty());
    EXPECT_TRUE(drive.isEnabled("target_nometer_beginContinue_pushButton"));

    release(*d, 60);
    EXPECT_EQ(requests(s_target, from), (QStringList {"S0026 " + hw(s_target, 60), "S0027 " + hw(s_target, 60)}));
    EXPECT_EQ(drive.text("target_nometer_activeTargetLevel_label"), QStringLiteral("60"));
    EXPECT_FALSE(drive.isEnabled("target_nometer_beginContinue_pushButton"));
    fwtest::moveClock(dlgClock, 0);
    EXPECT_EQ(drive.text("target_nometer_settle_label"), QStringLiteral("Waiting 4 seconds for fixture to settle"));
    fwtest::moveClock(dlgClock, 3000);
    EXPECT_FALSE(drive.isEnabled("target_nometer_beginContinue_pushButton"));
    fwtest::moveClock(dlgClock, 1000);
    EXPECT_TRUE(drive.isEnabled("target_nometer_beginContinue_pushButton"));
    EXPECT_TRUE(drive.text("target_nometer_settle_label").isEmpty());

    // A refused level puts the slider back.
    scriptFor(s_target)->reply(QStringLiteral("S0026"), {QStringLiteral("ERROR: 02")}, 1);
    release(*d, 70);
    EXPECT_EQ(slider->value(), 60);
    EXPECT_EQ(drive.text("target_nometer_settle_label"), QStringLiteral("ERROR setting fixture level"));
    release(*d, 65);
    fwtest::moveClock(dlgClock, 4000);
    ASSERT_TRUE(drive.isEnabled("target_nometer_beginContinue_pushButton"));

    drive.click(QStringLiteral("target_nometer_beginContinue_pushButton"));
    ASSERT_TRUE(
        label(*d, "target_nometer_progress_label", "Position slider to inactive target level then click Continue"));
    EXPECT_EQ(slider->value(), 30);
    drive.screenshot(QStringLiteral("daylightcal-target-nometer-inactive"));
    drive.click(QStringLiteral("target_nometer_beginContinue_pushButton"));
    ASSERT_TRUE(label(*d, "target_nometer_progress_label", "Choose Dim To Off setting then click Next"));
    EXPECT_EQ(d->m_activeTargetLevel, 65);
    EXPECT_EQ(d->m_inactiveTargetLevel, 30);
    EXPECT_EQ(d->m_ambientActiveLevel, sensorAt(quint16(record(s_target)->hwDimFromSwDim(65))));
    EXPECT_EQ(d->m_onHysteresis, 100u);
    EXPECT_EQ(d->m_gain, (1320u - 150u) / 254u);
    EXPECT_EQ(d->m_offHysteresis, 100u + 4 * d->m_gain);
    EXPECT_EQ(unit(s_target).registerValue(0x29), QStringLiteral("00000000"));

    drive.setChecked(QStringLiteral("target_nometer_dimToOff_checkBox"), false);
    drive.click(QStringLiteral("target_next_pushButton"));
    EXPECT_EQ(d->m_offHysteresis, 0xFFFFFFu);
    EXPECT_EQ(drive.text("review_config_activeTargetLevel_label"), QStringLiteral("65"));
    EXPECT_EQ(drive.text("review_config_HW_onHysteresis_label"), QStringLiteral("N/A"));
    EXPECT_EQ(drive.text("review_config_HW_offHysteresis_label"), QStringLiteral("N/A"));
    EXPECT_TRUE(d->ui->review_config_meter100_label->isHidden());
}

// Restart after a slider move: the settle countdown stops, the value labels
// show the rule's levels again. Cancel while the light-meter road waits for
// the fixture to settle: its timer stops, and after the cleanup's own
// writes nothing more reaches the fixture.
TEST_F(DaylightCalRuns, LeavingOrRestartingTheTargetPageStopsItsTimers)
{
    auto d = open({s_target});
    ASSERT_TRUE(ready(*d));
    DialogDriver drive(d.get());
    drive.click(QStringLiteral("intro_next_pushButton"));
    drive.click(QStringLiteral("disableSensors_next_pushButton"));
    d->ui->target_tabWidget->setCurrentIndex(1);
    drive.click(QStringLiteral("target_nometer_beginContinue_pushButton"));
    ASSERT_TRUE(label(*d, "target_nometer_progress_label", "Position slider to active target level then click Continue"));
    release(*d, 60);
    fwtest::moveClock(dlgClock, 0);
    EXPECT_EQ(drive.text("target_nometer_settle_label"), QStringLiteral("Waiting 4 seconds for fixture to settle"));
    drive.click(QStringLiteral("target_restart_pushButton"));
    EXPECT_EQ(drive.text("target_nometer_activeTargetLevel_label"), QStringLiteral("80"));
    EXPECT_EQ(drive.text("target_nometer_inactiveTargetLevel_label"), QStringLiteral("30"));
    EXPECT_EQ(d->ui->target_nometer_horizontalSlider->value(), 0);
    EXPECT_FALSE(d->ui->target_nometer_horizontalSlider->isEnabled());
    fwtest::moveClock(dlgClock, 2000);
    EXPECT_TRUE(drive.text("target_nometer_settle_label").isEmpty());
    EXPECT_EQ(drive.text("target_nometer_beginContinue_pushButton"), QStringLiteral("Begin"));

    d->ui->target_tabWidget->setCurrentIndex(0);
    drive.click(QStringLiteral("target_meter_beginContinue_pushButton"));
    ASSERT_TRUE(runUntil([&] { return d->m_meterStep == 4; }));
    const int from = int(unit(s_target).requests().size());
    QTest::keyClick(d.get(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(d->m_meterStep, 4);
    // The intro's switch-off of the ramps is undone with the mode.
    EXPECT_EQ(requests(s_target, from), (QStringList {"S0029 00000000", "S0048 05", "S0071 0100", "S0072 0080"}));
}

// After one fixture is applied, "Calibrate More" goes on to another one;
// the zone check enables the zone's daylight harvesting and marks the map
// changed. Cancelled after its intro, the second fixture gets its own mode
// back: the first one's applied mark does not carry over.
TEST_F(DaylightCalRuns, CalibrateMoreKeepsTheMarkAndModePerFixture)
{
    unit(s_sameZone).setRegister(0x48, QStringLiteral("01"));
    model.getRVZonebyID(5)->m_flags = 0;
    auto d = open({s_target, s_sameZone});
    DialogDriver drive(d.get());
    ASSERT_TRUE(onPage(*d, d->ui->choose_page));
    QTableWidget* table = d->ui->choose_light_tableWidget;
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("0A5B0001"));
    drive.click(QStringLiteral("choose_next_pushButton"));
    ASSERT_TRUE(ready(*d));
    d->m_gain = 4;
    d->apply_page_start();
    ASSERT_TRUE(runUntil([&] { return drive.text("apply_progress_label") == "Done"; }));
    QSignalSpy changed(d.get(), &DaylightCalDialog::sigMapChanged);
    drive.click(QStringLiteral("apply_calibrateMore_pushButton"));
    EXPECT_EQ(prompts.titles(), QStringList {"Zone DH Disabled"});
    EXPECT_TRUE(model.getRVZonebyID(5)->m_flags & RVZone::DaylightHarvesting);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(onPage(*d, d->ui->choose_page));
    EXPECT_FALSE(drive.isEnabled("choose_next_pushButton"));
    EXPECT_EQ(table->item(0, 0)->foreground().color(), QColor(Qt::lightGray));
    drive.screenshot(QStringLiteral("daylightcal-choose-after-apply"));

    table->selectRow(1);
    drive.click(QStringLiteral("choose_next_pushButton"));
    ASSERT_TRUE(ready(*d));
    EXPECT_EQ(d->m_pmu.get(), record(s_sameZone));
    EXPECT_FALSE(d->m_applied);
    EXPECT_EQ(unit(s_sameZone).registerValue(0x48), QStringLiteral("00"));
    drive.click(QStringLiteral("intro_cancel_pushButton"));
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(unit(s_sameZone).registerValue(0x48), QStringLiteral("01"));
    EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("05"));
}

// The same fixture calibrated again through "Calibrate More" and cancelled
// after its intro switched it off once more: the cleanup gives it back the
// daylight harvesting of its new calibration.
TEST_F(DaylightCalRuns, RecalibratedFixtureGetsItsNewModeBack)
{
    unit(s_target).setRegister(0x48, QStringLiteral("01"));
    model.getRVZonebyID(5)->m_flags = RVZone::DaylightHarvesting;
    auto d = open({s_target, s_sameZone});
    DialogDriver drive(d.get());
    drive.click(QStringLiteral("choose_next_pushButton"));
    ASSERT_TRUE(ready(*d));
    EXPECT_EQ(d->m_oldMode, QStringLiteral("01"));
    d->m_gain = 4;
    d->apply_page_start();
    ASSERT_TRUE(runUntil([&] { return drive.text("apply_progress_label") == "Done"; }));
    drive.click(QStringLiteral("apply_calibrateMore_pushButton"));
    ASSERT_TRUE(onPage(*d, d->ui->choose_page));

    d->ui->choose_light_tableWidget->selectRow(0);
    drive.click(QStringLiteral("choose_next_pushButton"));
    ASSERT_TRUE(ready(*d));
    EXPECT_EQ(d->m_pmu.get(), record(s_target));
    EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("00"));
    EXPECT_FALSE(d->m_applied);  // switched off again: no longer applied
    EXPECT_EQ(d->m_oldMode, QStringLiteral("05"));
    drive.click(QStringLiteral("intro_cancel_pushButton"));
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("05"));
    EXPECT_TRUE(record(s_target)->getEEDaylightHarvestingEnabled());
}

// A retry of the intro after its switch-off keeps the mode read before it.
TEST_F(DaylightCalRuns, IntroRetryKeepsTheModeFromBeforeTheSwitchOff)
{
    scriptFor(s_target)->reply(QStringLiteral("S0072"), {QStringLiteral("ERROR: 02")}, 1);
    auto d = open({s_target});
    DialogDriver drive(d.get());
    ASSERT_TRUE(ready(*d));
    EXPECT_EQ(drive.text("intro_progress_label"), QStringLiteral("Error temporarily disabling ramp down"));
    EXPECT_EQ(drive.text("intro_next_pushButton"), QStringLiteral("Retry"));
    EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("00"));
    drive.click(QStringLiteral("intro_next_pushButton"));
    ASSERT_TRUE(ready(*d));
    EXPECT_EQ(drive.text("intro_progress_label"), QStringLiteral("Ready"));
    EXPECT_EQ(drive.text("intro_config_mode_label"), QStringLiteral("Disabled"));
    EXPECT_EQ(d->m_oldMode, QStringLiteral("05"));
    drive.click(QStringLiteral("intro_cancel_pushButton"));
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("05"));
}

// Cancel as a disabling run starts: it stops, and the fixtures it never
// reached get their override ended but no mode or ramp write.
TEST_F(DaylightCalRuns, CleanupSkipsWhatWasNeverRead)
{
    auto d = open({s_target});
    DialogDriver drive(d.get());
    ASSERT_TRUE(ready(*d));
    drive.click(QStringLiteral("intro_next_pushButton"));
    d->ui->disableSensors_scope_comboBox->setCurrentIndex(3);
    drive.click(QStringLiteral("disableSensors_disable_pushButton"));
    drive.click(QStringLiteral("disableSensors_cancel_pushButton"));
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    for (quint32 sn : {s_sameZone, s_sameRoom, s_otherRoom})
        EXPECT_EQ(requests(sn), QStringList {"S0029 00000000"}) << sn;
    EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("05"));
    EXPECT_EQ(unit(s_target).registerValue(0x71), QStringLiteral("0100"));
    EXPECT_EQ(unit(s_target).registerValue(0x72), QStringLiteral("0080"));
}

// A neighbour whose disable stops part-way (mode "00", ramps 0 and the override written, then
// its level write refused or unanswered), and the user leaves the pass before that
// neighbour's step, just after it, or once the pass has ended: every fixture of the room
// gets back the mode, ramps and override it had, and every record the gateway it had.
TEST_F(DaylightCalRuns, EveryWayOutOfTheDisablePassRestoresTheNeighbours)
{
    enum class Out { Escape, Cancel, Close };
    const struct
    {
        const char* name;
        Out out;
        int after;  // fixtures through the pass when the user leaves: the room's are Desk 1, Desk 2, Bench
        bool silent;
    } rows[] = {
        {"Escape before the failed one", Out::Escape, 1, false},
        {"Escape between the failed one and the next", Out::Escape, 2, false},
        {"Escape after the pass", Out::Escape, 3, false},
        {"Cancel before the failed one", Out::Cancel, 1, false},
        {"Cancel between the failed one and the next", Out::Cancel, 2, false},
        {"Cancel after the pass", Out::Cancel, 3, false},
        {"close before the failed one", Out::Close, 1, false},
        {"close between the failed one and the next", Out::Close, 2, false},
        {"close after the pass", Out::Close, 3, false},
        {"silent level write, Escape between", Out::Escape, 2, true},
        {"silent level write, close after the pass", Out::Close, 3, true},
    };
    const QList<quint32> room = {s_target, s_sameZone, s_sameRoom};
    Gateway_Ether site(QStringLiteral("0.0.0.0"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QMap<quint32, QMap<quint32, QString>> before;
        for (quint32 sn : room) {
            unit(sn).setRegister(0x48, QStringLiteral("05"));
            unit(sn).setRegister(0x29, QStringLiteral("00000000"));
            for (quint32 reg : {0x48u, 0x71u, 0x72u, 0x29u})
                before[sn][reg] = unit(sn).registerValue(reg);
        }
        unit(s_sameZone).setRegister(0x48, QStringLiteral("01"));
        before[s_sameZone][0x48] = QStringLiteral("01");
        record(s_sameRoom)->setGateway(&site);  // bound by the site's gateway before
        auto script = scriptFor(s_sameZone);
        // The adapter's clock moves only while the unanswered level write waits, so that wait
        // ends on the moved time and every answer the unit gives is awaited however long it takes.
        std::atomic<bool> pastTheFailed {false};
        const auto ungate = qScopeGuard([this] {
            gwClock.setStepGate({});
            gwClock.setStepPerPause(0);
        });
        if (row.silent) {
            script->silence(QStringLiteral("S0026"), 1);
            const auto levelWrites = [this] {
                const QList<fwpeer::EzspCoprocessor::AirMessage> sent = peer.core().airMessages();
                return std::count_if(sent.cbegin(), sent.cend(), [](const fwpeer::EzspCoprocessor::AirMessage& m) {
                    return m.destination == quint16(s_sameZone & 0xFFFF) && m.payload.startsWith("S0026");
                });
            };
            const auto sentBefore = levelWrites();
            gwClock.setStepPerPause(50);
            gwClock.setStepGate([levelWrites, sentBefore, &pastTheFailed] {
                return !pastTheFailed.load() && levelWrites() > sentBefore;
            });
        } else {
            script->reply(QStringLiteral("S0026"), {QStringLiteral("ERROR: 02")}, 1);
        }

        auto d = open({s_target});
        ASSERT_TRUE(ready(*d));
        DialogDriver drive(d.get());
        drive.click(QStringLiteral("intro_next_pushButton"));
        d->ui->disableSensors_scope_comboBox->setCurrentIndex(2);
        // The clock jumps on as the step that reaches the point ends, so the next step waits for it.
        QObject::connect(d->ui->disableSensors_progressBar, &QProgressBar::valueChanged, [&](int done) {
            pastTheFailed = done >= 2;
            if (done == row.after)
                dlgClock.pause(0);
        });
        drive.click(QStringLiteral("disableSensors_disable_pushButton"));
        ASSERT_TRUE(fwtest::pumpUntil([&] {
            fwtest::moveClock(dlgClock, 0);
            return d->ui->disableSensors_progressBar->value() >= row.after;
        }, 20000));
        ASSERT_EQ(d->ui->disableSensors_progressBar->value(), row.after);
        if (row.after >= 2) {
            // Part-way: mode off and the override on, then its level write failed.
            EXPECT_EQ(unit(s_sameZone).registerValue(0x48), QStringLiteral("00"));
            EXPECT_EQ(unit(s_sameZone).registerValue(0x29), QStringLiteral("00000E10"));
            const QList<pmuInfo>& failed = row.after == 2 ? d->m_failedList : d->m_disableQueue;
            ASSERT_EQ(failed.size(), 1);
            EXPECT_EQ(failed[0].pmu.get(), record(s_sameZone));
        }
        EXPECT_EQ(record(s_sameZone)->m_gateway, d->m_gateway);
        switch (row.out) {
        case Out::Escape:
            QTest::keyClick(d.get(), Qt::Key_Escape);
            break;
        case Out::Cancel:
            drive.click(QStringLiteral("disableSensors_cancel_pushButton"));
            break;
        case Out::Close:
            d->close();
            break;
        }
        ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
        for (quint32 sn : room)
            for (quint32 reg : {0x48u, 0x71u, 0x72u, 0x29u})
                EXPECT_EQ(unit(sn).registerValue(reg).toStdString(), before[sn][reg].toStdString())
                    << std::hex << sn << " register " << reg;
        EXPECT_TRUE(requests(s_otherRoom).isEmpty());
        EXPECT_EQ(record(s_target)->m_gateway, nullptr);
        EXPECT_EQ(record(s_sameZone)->m_gateway, nullptr);
        EXPECT_EQ(record(s_sameRoom)->m_gateway, &site);
        EXPECT_EQ(record(s_otherRoom)->m_gateway, nullptr);
        d.reset();
        record(s_sameRoom)->setGateway(nullptr);
        script->clear();
    }
}

// Closed while a neighbour's mode write of the disable pass is out: the write reaches the
// fixture, and the cleanup puts the mode read before it back.
TEST_F(DaylightCalRuns, ClosedWhileANeighboursModeWriteIsOutPutsTheModeBack)
{
    for (quint32 sn : {s_target, s_sameZone, s_sameRoom}) {
        unit(sn).setRegister(0x48, QStringLiteral("05"));
        unit(sn).setRegister(0x29, QStringLiteral("00000000"));
    }
    unit(s_sameZone).setRegister(0x48, QStringLiteral("01"));
    fwtest::ThreadGate held;
    unit(s_sameZone).setRequestHook([&held](const QString& request) {
        if (request.startsWith(QLatin1String("S0048 00")))
            held.hold();
    });
    const auto unhook = qScopeGuard([&] {
        held.open();
        unit(s_sameZone).setRequestHook({});
    });
    auto d = open({s_target});
    ASSERT_TRUE(ready(*d));
    DialogDriver drive(d.get());
    drive.click(QStringLiteral("intro_next_pushButton"));
    d->ui->disableSensors_scope_comboBox->setCurrentIndex(2);
    drive.click(QStringLiteral("disableSensors_disable_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] {
        fwtest::moveClock(dlgClock, 0);
        return held.reached();
    }, 20000));
    d->close();
    held.open();
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    EXPECT_EQ(unit(s_sameZone).registerValue(0x48), QStringLiteral("01"));
    EXPECT_EQ(unit(s_sameZone).registerValue(0x29), QStringLiteral("00000000"));
    EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("05"));
}

// The adapter pulled out during the disable pass, then Escape: the dialog keeps the adapter
// it talks through until it closes, so nothing is left pointing at a freed one; every
// record gets back the gateway it had, and the map is marked changed for what could not be
// put back.
TEST_F(DaylightCalRuns, AdapterPulledOutDuringTheDisablePass)
{
    Gateway_Ether site(QStringLiteral("0.0.0.0"));
    record(s_sameRoom)->setGateway(&site);
    auto d = open({s_target});
    ASSERT_TRUE(ready(*d));
    DialogDriver drive(d.get());
    drive.click(QStringLiteral("intro_next_pushButton"));
    d->ui->disableSensors_scope_comboBox->setCurrentIndex(2);
    QObject::connect(d->ui->disableSensors_progressBar, &QProgressBar::valueChanged, [&](int done) {
        if (done == 2)
            dlgClock.pause(0);
    });
    drive.click(QStringLiteral("disableSensors_disable_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] {
        fwtest::moveClock(dlgClock, 0);
        return d->ui->disableSensors_progressBar->value() >= 2;
    }, 20000));
    ASSERT_EQ(unit(s_sameZone).registerValue(0x29), QStringLiteral("00000E10"));
    peer.hangUp();
    listed = false;
    ASSERT_TRUE(fwtest::pumpUntil([&] { return !gg->holdGateway(); }, 5000));
    // The cleanup tells the map through the model (its worker may outlive the dialog).
    QSignalSpy changed(&model, &RVModel::signalMapChanged);
    QTest::keyClick(d.get(), Qt::Key_Escape);
    ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(record(s_target)->m_gateway, nullptr);
    EXPECT_EQ(record(s_sameZone)->m_gateway, nullptr);
    EXPECT_EQ(record(s_sameRoom)->m_gateway, &site);
    d.reset();
    record(s_sameRoom)->setGateway(nullptr);
}

// An apply that did not finish: a write refused or unanswered half-way, or Escape after the
// fixture took some of the new values. Whether the user then leaves or calibrates another
// fixture, the fixture gets back the daylight registers, mode and ramps it had, and its
// record the values it had.
TEST_F(DaylightCalRuns, EveryWayOutOfAnUnfinishedApplyRestoresTheFixture)
{
    enum class Fault { None, Refused, Silent };
    enum class Out { Escape, CalibrateMore };
    const struct
    {
        const char* name;
        const char* request;  // the write that fails
        Fault fault;
        int stopAfter;  // apply steps done when Escape comes; 0: at the failure
        Out out;
    } rows[] = {
        {"inactive target refused, Escape", "S005B", Fault::Refused, 0, Out::Escape},
        {"inactive target unanswered, Escape", "S005B", Fault::Silent, 0, Out::Escape},
        {"inactive target refused, Calibrate More", "S005B", Fault::Refused, 0, Out::CalibrateMore},
        {"ramp up refused after the mode, Escape", "S0071", Fault::Refused, 0, Out::Escape},
        {"Escape after three writes", nullptr, Fault::None, 3, Out::Escape},
    };
    const QMap<quint32, QString> before = {{0x5D, "000150"}, {0x5C, "0003"}, {0x5A, "000200"}, {0x5B, "000100"},
                                           {0x5E, "000050"}, {0x48, "05"},     {0x71, "0100"},   {0x72, "0080"},
                                           {0x29, "00000000"}};
    const QList<quint32> regs = before.keys();
    model.getRVZonebyID(5)->m_flags = RVZone::DaylightHarvesting;
    PMU* t = record(s_target);
    const auto recordState = [t] {
        return QStringList {QString::number(t->m_mapAmbOffHyst), QString::number(t->m_EEAmbOffHyst),
                            QString::number(t->m_mapAmbEnvGain), QString::number(t->m_EEAmbientEnvironmentGain),
                            QString::number(t->m_mapAmbActLev), QString::number(t->m_mapAmbInactLev),
                            QString::number(t->m_mapAmbOnHyst), QString::number(t->ambientSensorCalibrated()),
                            QString::number(t->useAmbientSensor()), QString::number(t->getEEDaylightHarvestingEnabled()),
                            QString::number(t->m_mapDaylight)};
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (quint32 reg : regs)
            unit(s_target).setRegister(reg, before[reg]);
        t->m_mapAmbOffHyst = t->m_EEAmbOffHyst = 0x150;
        t->m_mapAmbEnvGain = t->m_EEAmbientEnvironmentGain = 3;
        t->setAmbientSensorCalibrated(true);
        t->setUseAmbientSensor(true);
        t->setEEDaylightHarvestingEnabled(true);
        t->m_mapDaylight = true;
        const QStringList recordBefore = recordState();
        auto d = open({s_target, s_sameZone});
        DialogDriver drive(d.get());
        d->ui->choose_light_tableWidget->selectRow(0);
        drive.click(QStringLiteral("choose_next_pushButton"));
        ASSERT_TRUE(ready(*d));
        ASSERT_EQ(d->m_pmu.get(), t);
        d->m_gain = 4;
        d->m_ambientActiveLevel = 0x353;
        d->m_ambientInactiveLevel = 0x1a1;
        d->m_onHysteresis = 200;
        d->m_offHysteresis = 216;
        auto script = scriptFor(s_target);
        std::atomic<bool> failedDone {false};
        const auto ungate = qScopeGuard([this] {
            gwClock.setStepGate({});
            gwClock.setStepPerPause(0);
        });
        if (row.fault == Fault::Refused) {
            script->reply(QString::fromLatin1(row.request), {QStringLiteral("ERROR: 02")}, 1);
        } else if (row.fault == Fault::Silent) {
            script->silence(QString::fromLatin1(row.request), 1);
            const QString prefix = QString::fromLatin1(row.request);
            const auto sent = [this, prefix] {
                const QList<fwpeer::EzspCoprocessor::AirMessage> air = peer.core().airMessages();
                return std::count_if(air.cbegin(), air.cend(), [&](const fwpeer::EzspCoprocessor::AirMessage& m) {
                    return m.destination == quint16(s_target & 0xFFFF) && m.payload.startsWith(prefix.toLatin1());
                });
            };
            const auto sentBefore = sent();
            gwClock.setStepPerPause(50);
            gwClock.setStepGate([sent, sentBefore, &failedDone] { return !failedDone.load() && sent() > sentBefore; });
        }
        if (row.stopAfter > 0) {
            // The bar shows the step that runs: the clock jumps on in the last one to be done.
            QObject::connect(d->ui->apply_progressBar, &QProgressBar::valueChanged, [&](int step) {
                if (step == row.stopAfter - 1)
                    dlgClock.pause(0);
            });
        }
        d->apply_page_start();
        if (row.stopAfter > 0) {
            ASSERT_TRUE(fwtest::pumpUntil([&] {
                fwtest::moveClock(dlgClock, 0);
                return d->m_applyStep >= row.stopAfter;
            }, 20000));
            ASSERT_EQ(d->m_applyStep, row.stopAfter);
        } else {
            ASSERT_TRUE(runUntil([&] { return drive.isEnabled("apply_done_pushButton"); }));
            ASSERT_EQ(drive.text("apply_done_pushButton"), QStringLiteral("Retry"));
        }
        failedDone = true;
        EXPECT_NE(unit(s_target).registerValue(0x5C).toUpper(), before[0x5C]);  // the fixture took a change
        if (row.out == Out::Escape) {
            QTest::keyClick(d.get(), Qt::Key_Escape);
        } else {
            drive.click(QStringLiteral("apply_calibrateMore_pushButton"));
            ASSERT_TRUE(runUntil([&] { return onPage(*d, d->ui->choose_page); }));
            for (quint32 reg : regs)
                EXPECT_EQ(unit(s_target).registerValue(reg).toUpper().toStdString(), before[reg].toStdString())
                    << "before the cleanup, register " << std::hex << reg;
            drive.click(QStringLiteral("choose_cancel_pushButton"));
        }
        ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
        for (quint32 reg : regs)
            EXPECT_EQ(unit(s_target).registerValue(reg).toUpper().toStdString(), before[reg].toStdString())
                << "register " << std::hex << reg;
        EXPECT_EQ(recordState(), recordBefore);
        EXPECT_EQ(t->m_gateway, nullptr);
        d.reset();
        script->clear();
    }
}

// The cleanup with the adapter silent: the window answers throughout, at the cleanup and at a
// close during it. Left to run, every restore lands in order once the adapter answers, and the
// adapter leaves after them. A close (Escape, the window's, the dialog deleted) hands the
// cleanup off: the calibrated fixture under way is finished, the others are left (logged);
// what its record takes after its record or its map has gone is a logged drop.
TEST_F(DaylightCalRuns, ASilentAdapterNeverStandsTheCleanupStill)
{
    enum class Out { None, Escape, Deleted, Closed };
    enum class After { Nothing, RecordDeleted, MapPurged };
    const struct
    {
        const char* name;
        Out out;
        After after;
    } rows[] = {
        {"left to run", Out::None, After::Nothing},
        {"Escape during it", Out::Escape, After::Nothing},
        {"dialog deleted during it, then the record", Out::Deleted, After::RecordDeleted},
        {"window closed during it, then the map purged", Out::Closed, After::MapPurged},
    };
    const QStringList restore = {"S0029 00000000", "S0048 05", "S0071 0100", "S0072 0080"};
    const auto unicastsAndLeaves = [this](qsizetype from) {
        QList<quint16> ids = peer.core().frameIds().mid(from);
        ids.removeIf([](quint16 id) { return id != 0x34 && id != 0x20; });
        return ids;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fwtest::LogFile log(100);
        auto d = open({s_target});
        ASSERT_TRUE(ready(*d));
        // A neighbour disabled as the disable page leaves it, bound to the adapter.
        d->m_disabledList.append(disabled(*d, s_sameZone));
        record(s_sameZone)->setGateway(d->m_gateway);
        const int targetFrom = int(unit(s_target).requests().size());
        const int zoneFrom = int(unit(s_sameZone).requests().size());
        const qsizetype framesFrom = peer.core().frameIds().size();
        const qsizetype heard = peer.received().size();
        peer.setPaused(true);
        fwtest::GapMeter gaps;
        DialogDriver(d.get()).click(QStringLiteral("intro_cancel_pushButton"));
        // The first restore is out to the silent adapter.
        ASSERT_TRUE(fwtest::pumpUntil([&] {
            fwtest::moveClock(dlgClock, 0);
            return peer.received().size() > heard;
        }, 10000));
        switch (row.out) {
        case Out::None:
            break;
        case Out::Escape:
            QTest::keyClick(d.get(), Qt::Key_Escape);
            EXPECT_FALSE(d->isVisible());
            break;
        case Out::Deleted:
            d.reset();
            break;
        case Out::Closed:
            d->close();
            EXPECT_FALSE(d->isVisible());
            d.reset();
            break;
        }
        if (row.after == After::RecordDeleted) {
            ASSERT_TRUE(model.deletePMU(record(s_target)->m_uuid));
        } else if (row.after == After::MapPurged) {
            ASSERT_TRUE(model.purge());
        }
        fwtest::pumpUntil([] { return false; }, 200);
        peer.setPaused(false);
        if (row.out == Out::None) {
            ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
        }
        // What File > New does before the map goes; the dialog ends with the window.
        KXWorker::finishHandedOff();
        d.reset();
        KXWorker::finishHandedOff();
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        EXPECT_FALSE(peer.core().onNetwork());

        const bool all = row.out == Out::None;
        // The calibrated fixture's own restores, then the neighbour's.
        EXPECT_EQ(requests(s_target, targetFrom), restore);
        EXPECT_EQ(requests(s_sameZone, zoneFrom), all ? restore : QStringList());
        QList<quint16> sent(all ? 8 : 4, 0x34);
        sent << 0x20;
        EXPECT_EQ(unicastsAndLeaves(framesFrom), sent) << "the adapter left before the restores";
        const QByteArray text = log.contents();
        EXPECT_EQ(text.contains("Closed during the cleanup: fixture 0A5B0002 not restored"), !all);
        EXPECT_FALSE(text.contains("Closed during the cleanup: fixture 0A5B0001 not restored"));
        EXPECT_EQ(text.contains("The map has no record of node 0A5B0001 any more; change dropped"),
                  row.after == After::RecordDeleted);
        EXPECT_EQ(text.contains("A change of node 0A5B0001 came after its map was closed; dropped"),
                  row.after == After::MapPurged);
        if (row.after == After::Nothing) {
            EXPECT_TRUE(record(s_target)->getEEDaylightHarvestingEnabled());
        }
        if (row.after == After::RecordDeleted)
            addRecord(s_target, 5, "Desk 1");
    }
}

// A fixture the cleanup cannot restore (a write refused, or its network not joined: the
// user refused to coordinate it, asked from the worker through the dialog): the map is told
// once, through the model, and the cleanup goes on with the next fixture, joining its network
// again; the page shows each fixture as it goes.
TEST_F(DaylightCalRuns, AFailedRestoreMarksTheMapChangedOnceAndTheCleanupGoesOn)
{
    const struct
    {
        const char* name;
        bool offTheAir;  // the first neighbour's network: on the air, or not (refused: a write)
        QStringList heard;
        QStringList asked;
    } rows[] = {
        {"mode write refused", false, {"S0029 00000000"}, {}},
        {"coordination refused", true, {}, {"Allow Wireless Coordination"}},
    };
    // The joins pause on a worker's thread: in steps of the adapter's clock.
    gwClock.setStepAnswerWaits(false);
    gwClock.setStepPerPause(50);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int zoneFrom = int(unit(s_sameZone).requests().size());
        const int roomFrom = int(unit(s_sameRoom).requests().size());
        auto d = open({s_target});
        ASSERT_TRUE(ready(*d));
        for (quint32 sn : {s_sameZone, s_sameRoom}) {
            d->m_disabledList.append(disabled(*d, sn));
            record(sn)->setGateway(d->m_gateway);
            record(sn)->setEEDaylightHarvestingEnabled(false);
        }
        auto script = scriptFor(s_sameZone);
        if (row.offTheAir) {
            record(s_sameZone)->m_networkId = QStringLiteral("B09");
            prompts.answers = {QMessageBox::No};
        } else {
            script->reply(QStringLiteral("S0048"), {QStringLiteral("ERROR: 02")}, 1);
        }
        const QStringList askedBefore = prompts.titles();
        QSignalSpy told(&model, &RVModel::signalMapChanged);
        QSignalSpy dialogTold(d.get(), &DaylightCalDialog::sigMapChanged);
        DialogDriver(d.get()).click(QStringLiteral("intro_cancel_pushButton"));
        ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }));
        EXPECT_EQ(told.count(), 1);
        EXPECT_EQ(dialogTold.count(), 0) << "the dialog told the map: one road only";
        EXPECT_EQ(prompts.titles().mid(askedBefore.size()), row.asked);
        // A refused write never reaches the unit's list; nothing follows it on that fixture.
        EXPECT_EQ(requests(s_sameZone, zoneFrom), row.heard);
        EXPECT_EQ(requests(s_sameRoom, roomFrom),
                  (QStringList {"S0029 00000000", "S0048 05", "S0071 0100", "S0072 0080"}));
        EXPECT_FALSE(record(s_sameZone)->getEEDaylightHarvestingEnabled());
        EXPECT_TRUE(record(s_sameRoom)->getEEDaylightHarvestingEnabled());
        EXPECT_EQ(text(*d, "cleanup_progress_label"), QStringLiteral("Re-enabling fixture 2/2 - Bench (0A5B0003)"));
        EXPECT_EQ(d->ui->cleanup_progressBar->value(), 1);
        d.reset();
        record(s_sameZone)->m_networkId = QStringLiteral("B07");
        script->clear();
    }
}


// The dialog closed with its join kept and no cleanup out, the adapter silent: the leave of the
// dialog's join waits on the adapter off the window's thread and lands once the adapter answers.
TEST_F(DaylightCalRuns, TheCloseLeavesOffTheWindowsThread)
{
    auto d = open({s_target});
    ASSERT_TRUE(ready(*d));
    ASSERT_TRUE(peer.core().onNetwork());
    const auto leaves = peer.core().frameIds().count(0x20);
    EXPECT_LE(fwtest::silentCloseGapMs(peer, [&] { d.reset(); }), 250) << "the window's thread stood still";
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
    EXPECT_EQ(peer.core().frameIds().count(0x20), leaves + 1);
    EXPECT_FALSE(peer.core().onNetwork());
}

// One request of a unit held, on the peer's thread, until released (at most ten seconds).
class HeldRequest
{
public:
    HeldRequest(fwpeer::FixtureUnit& unit, QString prefix) : m_unit(unit), m_prefix(std::move(prefix))
    {
        m_unit.setRequestHook([this](const QString& request) {
            std::unique_lock lock(m_lock);
            if (m_taken || !request.startsWith(m_prefix))
                return;
            m_taken = m_out = true;
            m_timedOut = !m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
            m_out = false;
        });
    }
    ~HeldRequest()
    {
        release();
        m_unit.setRequestHook({});
    }
    void release()
    {
        std::lock_guard lock(m_lock);
        m_released = true;
        m_wake.notify_all();
    }
    // Out and held now.
    bool held() const
    {
        std::lock_guard lock(m_lock);
        return m_out;
    }
    bool timedOut() const
    {
        std::lock_guard lock(m_lock);
        return m_timedOut;
    }

private:
    fwpeer::FixtureUnit& m_unit;
    QString m_prefix;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_taken = false;
    bool m_out = false;
    bool m_released = false;
    bool m_timedOut = false;
};

// A box run with exec() from a timer, its own loop, beside a step's exchange with its answer
// held: the intro's read of the minimum dimming level and the disable pass's exchange with a
// neighbour. Opened while the exchange is out, the step's end comes while the box is up, within
// 1 s on the dialog's clock of the answer's release, the window's 50 ms timer never more than
// 250 ms late; a step begun under the box does not hold it: it closes with the exchange still out.
TEST_F(DaylightCalRuns, ABoxBesideAnExchangeNeitherHoldsItsEndNorIsHeldByIt)
{
    struct Row
    {
        const char* what;
        quint32 sn;
        const char* request;
        std::function<void(DaylightCalDialog&)> before;  // up to the step
        std::function<void(DaylightCalDialog&)> begin;  // the step's start
        std::function<bool(DaylightCalDialog&)> ended;
    };
    const QList<Row> rows = {
        {"the intro's read", s_target, "G002D", [](DaylightCalDialog&) {},
         [this](DaylightCalDialog&) { fwtest::moveClock(dlgClock, 0); },
         [](DaylightCalDialog& d) {
             return text(d, "intro_progress_label") == QStringLiteral("Fetching daylight harvesting mode");
         }},
        {"the disable pass's exchange", s_sameZone, "G0048",
         [this](DaylightCalDialog& d) {
             ASSERT_TRUE(ready(d));
             DialogDriver(&d).click(QStringLiteral("intro_next_pushButton"));
             d.ui->disableSensors_scope_comboBox->setCurrentIndex(1);
         },
         [this](DaylightCalDialog& d) {
             DialogDriver(&d).click(QStringLiteral("disableSensors_disable_pushButton"));
             fwtest::moveClock(dlgClock, 0);
         },
         [](DaylightCalDialog& d) { return d.ui->disableSensors_progressBar->value() >= 2; }},
    };
    for (const Row& row : rows) {
        for (const bool boxFirst : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (boxFirst ? ", begun under the box" : ", the box opened meanwhile"));
            auto d = open({s_target});
            row.before(*d);
            ASSERT_FALSE(HasFatalFailure());
            HeldRequest held(unit(row.sn), QString::fromLatin1(row.request));
            bool opened = false;
            bool endedWhileUp = false;
            bool heldAtClose = false;
            qint64 releasedAt = -1;
            qint64 endedAt = -1;
            fwtest::GapMeter gaps;
            const auto runBox = [&] {
                opened = true;
                QDialog box(d.get());
                QDeadlineTimer limit(10000);
                QTimer check;
                QObject::connect(&check, &QTimer::timeout, [&] {
                    if (limit.hasExpired())
                        return box.reject();
                    if (boxFirst) {
                        if (held.held())
                            box.accept();
                        return;
                    }
                    if (releasedAt < 0) {
                        releasedAt = dlgClock.steadyMs();
                        held.release();
                    } else if (row.ended(*d)) {
                        endedWhileUp = true;
                        endedAt = dlgClock.steadyMs();
                        box.accept();
                    }
                });
                check.start(5);
                if (boxFirst)
                    QTimer::singleShot(0, &box, [&] {
                        row.begin(*d);
                        // The steps before the exchange, on the dialog's clock.
                        fwtest::moveClockUntil(dlgClock, [&] { return held.held(); }, 100, 10000);
                    });
                box.exec();
                heldAtClose = held.held() && !held.timedOut();
            };
            QTimer opener;
            QObject::connect(&opener, &QTimer::timeout, [&] {
                if (!opened && (boxFirst || held.held()))
                    runBox();
            });
            opener.start(0);
            if (!boxFirst) {
                row.begin(*d);
                runUntil([&] { return opened; });
            }
            EXPECT_TRUE(fwtest::pumpUntil([&] { return opened; }, 30000)) << "the exchange never went out";
            opener.stop();
            held.release();
            gaps.stop();
            if (boxFirst) {
                EXPECT_TRUE(heldAtClose) << "the box was held until the exchange ended";
            } else {
                EXPECT_TRUE(endedWhileUp) << "the step's end waited for the box";
                EXPECT_LE(endedAt - releasedAt, 1000);
                EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
            }
            EXPECT_TRUE(runUntil([&] { return row.ended(*d); })) << "the step never ended";
            d->reject();
            EXPECT_TRUE(runUntil([&] { return !d->isVisible(); }));
            d.reset();
            EXPECT_TRUE(KXWorker::finishHandedOff());
        }
    }
}

// Opened modally on the map's record as the window opens it, the calibrated record deleted by
// the model's road from the dialog's own loop (after the intro, and while an intro read is out):
// the dialog reads nothing freed (AddressSanitizer), says that the fixture is gone, and its
// cleanup puts back on the fixture what the intro switched off.
TEST_F(DaylightCalRuns, TheRecordDeletedUnderTheOpenDialog)
{
    struct Row
    {
        const char* what;
        std::function<bool(DaylightCalDialog&)> when;
    };
    std::unique_ptr<HeldRequest> held;
    const QList<Row> rows = {
        {"after the intro",
         [](DaylightCalDialog& d) { return text(d, "intro_progress_label") == QStringLiteral("Ready"); }},
        {"while an intro read is out", [&](DaylightCalDialog&) { return held && held->held(); }},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        if (!record(s_target))
            addRecord(s_target, 5, "Desk 1");
        unit(s_target).setRegister(0x48, QStringLiteral("05"));
        // The second row's fixture answers its mode read only once its record is gone.
        held = i == 1 ? std::make_unique<HeldRequest>(unit(s_target), QStringLiteral("G0048")) : nullptr;
        QString shown;
        bool gone = false;
        {
            DaylightCalDialog dialog(&model, {record(s_target)->m_uuid});
            QTimer::singleShot(0, &dialog, [&] {
                EXPECT_TRUE(runUntil([&] { return row.when(dialog); }));
                ASSERT_TRUE(model.deletePMU(record(s_target)->m_uuid));
                gone = true;
                if (held)
                    held->release();
                // The dialog used after: its pages' buttons.
                dialog.intro_page_finish();
                dialog.disableSensors_page_start();
                dialog.target_page_start();
                runUntil([] { return false; }, 300);
                shown = text(dialog, "cleanup_text_label");
                QTest::keyClick(&dialog, Qt::Key_Escape);
            });
            dialog.exec();
            EXPECT_TRUE(runUntil([&] { return !dialog.isVisible(); }));
        }
        EXPECT_TRUE(gone);
        EXPECT_EQ(shown, heldRecordGoneText(QObject::tr("fixture")));
        EXPECT_TRUE(KXWorker::finishHandedOff());
        held.reset();
        EXPECT_EQ(unit(s_target).registerValue(0x48), QStringLiteral("05")) << "its mode was not put back";
        EXPECT_EQ(unit(s_target).registerValue(0x29), QStringLiteral("00000000"));
    }
}

// The intro's join with the adapter silent waits on its worker: the page says it joins and the
// window answers (its 50 ms timer never more than 250 ms late). Escape, Cancel and the window's
// close end the wait at once for the cleanup; the dialog deleted lets it go. The join let go
// ends at its stop flag within the workers' bound, and the dialog's close leaves no worker out.
TEST_F(DaylightCalRuns, TheJoinOnASilentAdapterKeepsTheWindowAnswering)
{
    enum class Out { Escape, Cancel, Closed, Deleted };
    const struct
    {
        const char* name;
        Out out;
    } rows[] = {{"Escape", Out::Escape}, {"Cancel", Out::Cancel}, {"window closed", Out::Closed},
                {"dialog deleted", Out::Deleted}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
        peer.setPaused(true);
        const qsizetype heard = peer.received().size();
        fwtest::GapMeter gaps;
        auto d = open({s_target});
        // The join's first request is out to the silent adapter, and stays unanswered.
        ASSERT_TRUE(fwtest::pumpUntil([&] {
            fwtest::moveClock(dlgClock, 0);
            return peer.received().size() > heard;
        }, 10000));
        fwtest::pumpUntil([] { return false; }, 300);
        EXPECT_EQ(text(*d, "intro_progress_label"), QStringLiteral("Joining Network B07"));
        EXPECT_TRUE(onPage(*d, d->ui->intro_page));
        switch (row.out) {
        case Out::Escape: QTest::keyClick(d.get(), Qt::Key_Escape); break;
        case Out::Cancel: DialogDriver(d.get()).click(QStringLiteral("intro_cancel_pushButton")); break;
        case Out::Closed: d->close(); break;
        case Out::Deleted: d.reset(); break;
        }
        if (d) {
            EXPECT_TRUE(onPage(*d, d->ui->cleanup_page)) << "the cleanup waited for the join";
        }
        fwtest::pumpUntil([] { return false; }, 200);
        peer.setPaused(false);
        if (d) {
            EXPECT_TRUE(runUntil([&] { return !d->isVisible(); }));
        }
        d.reset();
        EXPECT_TRUE(KXWorker::finishHandedOff());
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        EXPECT_EQ(KXWorker::handedOffAlive(), 0);
        fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 10000);
        fwtest::runOnAWorker([this] {
            if (std::shared_ptr<EmberGateway> held = gg->holdGateway())
                held->leaveNetwork();
        });
        gg->deleteGateway();
    }
}

// The disable pass's join of a neighbour's network (another holder moved the adapter since the
// intro's) with the adapter silent: the window answers while it waits on its worker, and
// Escape takes the page to the cleanup at once.
TEST_F(DaylightCalRuns, ThePassJoinOnASilentAdapterKeepsTheWindowAnswering)
{
    const QString c02 = QStringLiteral("C02");
    peer.core().addNetwork({RVNetwork::panidFromNwid(c02), 0x0300,
                            quint8(std::countr_zero(RVNetwork::chmaskFromNwid(c02))), -50});
    auto d = open({s_target});
    DialogDriver drive(d.get());
    ASSERT_TRUE(ready(*d));
    drive.click(QStringLiteral("intro_next_pushButton"));
    KXResult joined = KXResult::Failure;
    fwtest::runOnAWorker([&] {
        joined = gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false, false, 0,
                                 false);
    });
    ASSERT_EQ(joined, KXResult::Success);
    peer.setPaused(true);
    const qsizetype heard = peer.received().size();
    fwtest::GapMeter gaps;
    d->ui->disableSensors_scope_comboBox->setCurrentIndex(1);
    drive.click(QStringLiteral("disableSensors_disable_pushButton"));
    ASSERT_TRUE(fwtest::pumpUntil([&] {
        fwtest::moveClock(dlgClock, 0);
        return peer.received().size() > heard;
    }, 10000));
    fwtest::pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(text(*d, "disableSensors_progress_label").startsWith(QStringLiteral("Disabling fixture 1/")));
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_TRUE(onPage(*d, d->ui->cleanup_page)) << "the cleanup waited for the join";
    fwtest::pumpUntil([] { return false; }, 200);
    peer.setPaused(false);
    EXPECT_TRUE(runUntil([&] { return !d->isVisible(); }));
    d.reset();
    EXPECT_TRUE(KXWorker::finishHandedOff());
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
    EXPECT_EQ(KXWorker::handedOffAlive(), 0);
}

}  // namespace
