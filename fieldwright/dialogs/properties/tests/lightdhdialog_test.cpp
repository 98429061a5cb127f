/*
 * Drives the daylight-harvesting configuration and adjustment dialogs as a user would, then
 * compares labels, fixture records, change signals and log lines with worked numbers.
 * meteredFixture() supplies records whose targets and readings lie on one straight line, so
 * expected values can be computed by hand. The dialogs receive a pointer to a list of raw fixture
 * pointers; the owner is a unique_ptr in the test or, after inMap(), the model. Changes from
 * outside are posted through MapNodeChange and run by sendPostedEvents() before Apply. The last
 * tests reach both dialogs through LightDialog and check what the host is told.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

#include "dialogdriver.h"
#include "lightdhadjustdialog.h"
#include "lightdhdialog.h"
#include "lightdialog.h"
#include "logcapture.h"
#include "mapnodechange.h"
#include "pmu_remote.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "scriptedprompts.h"

namespace {

// A calibrated fixture with a light meter: m1 10, m100 1000, s1 50, s100 2030.
std::unique_ptr<PMU> meteredFixture()
{
    // The stored readings agree with the stored targets: the line rises (2030 - 50) / (1000 - 10)
    // = 2 per lux, so 505 lux gives 495 * 2 + 50 = 1040 and 208 lux gives 198 * 2 + 50 = 446.
    // Change one of these numbers alone and an untouched Apply may no longer count as "nothing
    // new".
    auto p = std::make_unique<PMU_Remote>();
    p->m_EEsn = 0x1001;
    p->m_mapDaylight = true;
    p->m_dhMeterUnits = QStringLiteral("lux");
    p->m_dhMeter1 = 10;
    p->m_dhMeter100 = 1000;
    p->m_dhAmb0 = 7;
    p->m_dhAmb1 = 50;
    p->m_dhAmb100 = 2030;
    p->m_mapAmbEnvGain = 25;
    p->m_mapAmbOnHyst = 40;
    p->m_mapAmbOffHyst = 140;
    p->m_mapDhActiveTargetLevel = 505;
    p->m_mapDhInactiveTargetLevel = 208;
    p->m_mapAmbActLev = 1040;
    p->m_mapAmbInactLev = 446;
    return p;
}

// A metered fixture the map holds, as the fixture dialog edits them.
PMU* inMap(RVModel& model, quint64 serial = 0x1001)
{
    // release() ends the unique_ptr's ownership, so from addPMU() on the record belongs to the
    // model, and the looping test takes it out again with deletePMU(). The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    QUuid zone;
    model.createRVZone(zone);
    PMU* p = meteredFixture().release();
    p->m_EEsn = serial;
    EXPECT_TRUE(model.addPMU(p, zone));
    return p;
}

// Types a value into a spin box as a person would.
void typeInto(QSpinBox* box, int value)
{
    // selectAll() makes the keys replace the old number; it leaves out the suffix, so " lux"
    // stays. The value can change with each key, 505 passing through 5 and 50, which is why
    // callers look at the last log line and not at the first.
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
}

QPushButton* button(LightDHDialog& d, QDialogButtonBox::StandardButton which)
{
    return d.ui->lightDH_buttonBox->button(which);
}

// Meter targets become sensor readings on the line through the two
// calibration points; targets in the wrong order or below the sensor's
// range are refused in both labels, with Apply off and a level-1 line.
TEST(LightDHDialog, MeterTargetsBecomeSensorReadings)
{
    // Fixture and list are declared before the dialog and so are destroyed after it; the dialog is
    // given pointers to both.
    auto p = meteredFixture();
    const QList<PMU*> pmus {p.get()};
    LightDHDialog d(&pmus);
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Daylight Harvesting Config"));
    EXPECT_EQ(drive.text(QStringLiteral("lightDH_mode_label")), QStringLiteral("Enabled"));
    EXPECT_EQ(drive.text(QStringLiteral("lightDH_meter100_label")), QStringLiteral("1000 lux"));
    EXPECT_EQ(drive.text(QStringLiteral("lightDH_meter1_label")), QStringLiteral("10 lux"));
    EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_gain_label")), QStringLiteral("25"));
    EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_ambient0_label")), QStringLiteral("7"));
    // With a meter there is no plain label for the active level, as the spin box takes its place.
    // Without one the label exists and holds the bare number, which WithoutMeterOnlyDimToOff
    // reads.
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lightDH_activeTargetLevel_label")), nullptr);
    EXPECT_EQ(d.m_activeTarget->suffix(), QStringLiteral(" lux"));
    EXPECT_EQ(d.m_activeTarget->maximum(), 99999);
    EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_onHysteresis_label")), QStringLiteral("40"));
    EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_offHysteresis_label")), QStringLiteral("140"));

    struct Case
    {
        quint32 meter1;
        int active;
        int inactive;
        QString shownActive;
        QString shownInactive;
        QString logWord;
    };
    // Worked with two units per lux: 300 gives 290 * 2 + 50 = 630, and the calibration points
    // themselves give 2030 and 50. With meter1 at 100 the slope is 1980 / 900 = 2.2, so 1 lux
    // gives -99 * 2.2 + 50, about -167; at meter1 10 the same target would give 32, which is not
    // negative.
    const QList<Case> cases = {
        {10, 505, 208, "1040", "446", "OK"},
        {10, 208, 505, "INVALID", "INVALID", "TARGET"},
        {10, 300, 300, "630", "630", "OK"},  // equal targets are valid
        {10, 1000, 10, "2030", "50", "OK"},
        {100, 1, 1, "INVALID", "INVALID", "AMBIENT"},  // below the reading at 1 %: -167
    };
    for (const Case& c : cases) {
        // The calibration moves after the dialog was opened, so the dialog has to read it from the
        // fixture at each edit; a copy made at opening would fail the last row.
        p->m_dhMeter1 = c.meter1;
        fwtest::LogCapture log(1);
        typeInto(d.m_activeTarget, c.active);
        typeInto(d.m_inactiveTarget, c.inactive);
        EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_activeTarget_label")), c.shownActive) << c.active;
        EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_inactiveTarget_label")), c.shownInactive) << c.inactive;
        // In the table both labels turn INVALID together, so the active one is enough to tell
        // whether Apply should be enabled.
        EXPECT_EQ(button(d, QDialogButtonBox::Apply)->isEnabled(), c.shownActive != QLatin1String("INVALID"));
        ASSERT_FALSE(log.lines().isEmpty());
        // Earlier lines may hold half-typed numbers or the previous case's inactive target; the
        // last one is written when both boxes hold their final values.
        const QString line = log.lines().last();
        EXPECT_TRUE(line.contains(c.logWord + QLatin1Char(' '))) << line.toStdString();
        // The spaces around the pair keep longer numbers from matching, such as 1505 for 505.
        EXPECT_TRUE(line.contains(QStringLiteral(" %1 %2 ").arg(c.active).arg(c.inactive))) << line.toStdString();
    }
    // Returns to valid values for the picture. The calibration goes first, so that the typing
    // which follows is computed with it.
    p->m_dhMeter1 = 10;
    typeInto(d.m_activeTarget, 505);
    typeInto(d.m_inactiveTarget, 208);
    EXPECT_FALSE(fwtest::saveScreenshot(&d, QStringLiteral("lightdhdialog")).isEmpty());
}

// Apply writes the targets and the off hysteresis and reports every change,
// the meter-unit targets too (the mend); Reset brings the fixture's values back.
TEST(LightDHDialog, ApplyWritesAndReportsWhatChanged)
{
    struct Case
    {
        int active;
        int inactive;
        bool dimToOff;
        quint32 actLev;
        quint32 offHyst;
        int reports;
    };
    // The reports column counts signals per Apply, not changed fields: going to 604 alters both
    // the target level and the reading, yet one signal is expected. 0xFFFFFF is the value written
    // for a fixture that does not dim to off.
    const QList<Case> cases = {
        {505, 208, true, 1040, 140, 0},       // nothing new
        {604, 208, true, 1238, 140, 1},       // (604 - 10) / 990 * 1980 + 50
        {505, 208, false, 1040, 0xFFFFFF, 1}, // dim to off switched off
    };
    for (const Case& c : cases) {
        // A new fixture and dialog for each row, since Apply writes into the record and accepts
        // the dialog; the next row must start from 505, 208 and 140 again.
        auto p = meteredFixture();
        const QList<PMU*> pmus {p.get()};
        LightDHDialog d(&pmus);
        QSignalSpy changes(&d, &LightDHDialog::sigMapChanged);
        typeInto(d.m_activeTarget, c.active);
        typeInto(d.m_inactiveTarget, c.inactive);
        // The box starts checked because the fixture's off hysteresis is 140, so one click
        // switches dimming to off away.
        if (!c.dimToOff)
            d.ui->lightDH_dimToOff_checkBox->click();
        button(d, QDialogButtonBox::Apply)->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(p->m_mapAmbActLev, c.actLev) << c.active;
        EXPECT_EQ(p->m_mapAmbOffHyst, c.offHyst);
        EXPECT_EQ(p->m_mapDhActiveTargetLevel, quint32(c.active));
        EXPECT_EQ(p->m_mapDhInactiveTargetLevel, quint32(c.inactive));
        EXPECT_EQ(changes.count(), c.reports) << c.active << " " << c.inactive;
    }

    auto p = meteredFixture();
    const QList<PMU*> pmus {p.get()};
    LightDHDialog d(&pmus);
    typeInto(d.m_activeTarget, 900);
    d.ui->lightDH_dimToOff_checkBox->click();
    button(d, QDialogButtonBox::Reset)->click();
    EXPECT_EQ(d.m_activeTarget->value(), 505);
    EXPECT_TRUE(d.ui->lightDH_dimToOff_checkBox->isChecked());
    EXPECT_EQ(d.ui->lightDH_HW_activeTarget_label->text(), QStringLiteral("1040"));
    // A dialog's result starts as Rejected, so this shows that Reset put the values back without
    // accepting.
    EXPECT_NE(d.result(), QDialog::Accepted);

    // A meter target whose sensor reading stays: still written, still reported.
    auto narrow = meteredFixture();
    // Flattens the line to 10 units over 990 lux: 505 gives 495 / 99 + 50 = 55, and 506 gives
    // 55.01, cut to 55. The target can thus change while its reading does not, and a change test
    // that looked at the reading alone would miss it.
    narrow->m_dhAmb100 = 60;
    narrow->m_mapAmbActLev = 55;
    narrow->m_mapAmbInactLev = 52;
    const QList<PMU*> one {narrow.get()};
    LightDHDialog n(&one);
    QSignalSpy changes(&n, &LightDHDialog::sigMapChanged);
    typeInto(n.m_activeTarget, 506);
    EXPECT_EQ(n.ui->lightDH_HW_activeTarget_label->text(), QStringLiteral("55"));
    button(n, QDialogButtonBox::Apply)->click();
    EXPECT_EQ(narrow->m_mapDhActiveTargetLevel, 506u);
    EXPECT_EQ(narrow->m_mapAmbActLev, 55u);
    EXPECT_EQ(changes.count(), 1);
}

// A late delivery (a handed-off calibration's result, by the map's road)
// changes the fixtures while the dialog is open: Apply writes only what the
// user changed, the rest stays as delivered, and where the user changed a
// delivered field too, the user's value goes in and the log says so.
TEST(LightDHDialog, ApplyKeepsWhatADeliveryChangedUnlessTheUserChangedIt)
{
    // The phrase shared by all override lines. Counting it as well as the full lines shows that no
    // unexpected field was logged.
    const QString overridden = QStringLiteral("changed in the map while its dialog was open");
    const auto line = [](const char* what) {
        return QStringLiteral("Fixture 00001001: %1 changed in the map while its dialog was open; the dialog's value "
                              "is written")
            .arg(QLatin1String(what));
    };
    struct Case
    {
        const char* what;
        std::function<void(LightDHDialog&)> edit;
        quint32 activeLevel;
        quint32 actLev;
        quint32 offHyst;
        QStringList logged;
    };
    // One edit of the active target overrides two delivered fields, the level in lux and the
    // reading worked out from it, hence two log lines but a single signal. The delivered 1337 is
    // deliberately off the line, on which 700 lux would read 1430, so a dialog that recomputed an
    // untouched target would be caught.
    const QList<Case> cases = {
        {"untouched", [](LightDHDialog&) {}, 700, 1337, 999, {}},
        {"active target", [](LightDHDialog& d) { typeInto(d.m_activeTarget, 604); }, 604, 1238, 999,
         {line("the active target level"), line("the active target")}},
        {"dim to off", [](LightDHDialog& d) { d.ui->lightDH_dimToOff_checkBox->click(); }, 700, 1337, 0xFFFFFF,
         {line("the off hysteresis")}},
    };
    RVModel model;
    model.createRootGroup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rounds reuse one serial number, and the delivery finds its record by it; the
        // deletePMU() at the end of the round leaves one match for the next.
        PMU* p = inMap(model);
        const QList<PMU*> pmus {p};
        fwtest::LogCapture log(1);
        // The dialog must be open before the change is posted; opened afterwards, it would start
        // from the delivered values and have nothing to tell apart.
        LightDHDialog d(&pmus);
        QSignalSpy changes(&d, &LightDHDialog::sigMapChanged);
        MapNodeChange(&model).post(p->m_EEsn, [](PMU& r) {
            r.m_mapDhActiveTargetLevel = 700;
            r.m_mapAmbActLev = 1337;
            r.m_mapDhInactiveTargetLevel = 300;
            r.m_mapAmbInactLev = 600;
            r.m_mapAmbOffHyst = 999;
        });
        // Runs the posted change now. Left in the queue, it could arrive after Apply and overwrite
        // what the checks below look at; the ASSERT proves that it has arrived.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(p->m_mapAmbActLev, 1337u);
        c.edit(d);
        button(d, QDialogButtonBox::Apply)->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(p->m_mapDhActiveTargetLevel, c.activeLevel);
        EXPECT_EQ(p->m_mapAmbActLev, c.actLev);
        EXPECT_EQ(p->m_mapDhInactiveTargetLevel, 300u);
        EXPECT_EQ(p->m_mapAmbInactLev, 600u);
        EXPECT_EQ(p->m_mapAmbOffHyst, c.offHyst);
        EXPECT_EQ(log.matchingUnquoted(overridden).size(), c.logged.size());
        for (const QString& l : c.logged)
            EXPECT_EQ(log.matchingUnquoted(l).size(), 1) << l.toStdString();
        // A delivery by itself is not a change made by the dialog, so the untouched round sends no
        // signal although the record differs from what it was at opening.
        EXPECT_EQ(changes.count(), c.logged.isEmpty() ? 0 : 1);
        EXPECT_TRUE(model.deletePMU(p->m_uuid));
    }

    // Several fixtures, all dimming to off: the box untouched writes nothing,
    // so a delivered off hysteresis stays; unchecked, it goes to every one.
    for (const bool uncheck : {false, true}) {
        SCOPED_TRACE(uncheck ? "unchecked" : "untouched");
        const QList<PMU*> pmus {inMap(model, 0x1001), inMap(model, 0x1002)};
        fwtest::LogCapture log(1);
        LightDHDialog d(&pmus);
        QSignalSpy changes(&d, &LightDHDialog::sigMapChanged);
        // Both fixtures start at 140, so the box is plainly checked and not mixed; a single click
        // then means "off for both".
        ASSERT_EQ(d.ui->lightDH_dimToOff_checkBox->checkState(), Qt::Checked);
        MapNodeChange(&model).post(0x1002, [](PMU& r) { r.m_mapAmbOffHyst = 300; });
        QCoreApplication::sendPostedEvents();
        if (uncheck)
            d.ui->lightDH_dimToOff_checkBox->click();
        button(d, QDialogButtonBox::Apply)->click();
        const quint32 off = 0xFFFFFF;
        EXPECT_EQ(QList<quint32>({pmus[0]->m_mapAmbOffHyst, pmus[1]->m_mapAmbOffHyst}),
                  uncheck ? QList<quint32>({off, off}) : QList<quint32>({140, 300}));
        // The first fixture got no delivery, so overwriting its 140 is an ordinary edit; just the
        // second one, changed from 140 to 300 meanwhile, earns a line.
        EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Fixture 00001002: the off hysteresis ") + overridden).size(),
                  uncheck ? 1 : 0);
        EXPECT_EQ(log.matchingUnquoted(overridden).size(), uncheck ? 1 : 0);
        EXPECT_EQ(changes.count(), uncheck ? 1 : 0);
        for (PMU* p : pmus)
            EXPECT_TRUE(model.deletePMU(p->m_uuid));
    }
}

// Without a meter only dim to off can change; a fixture that does not dim to
// off shows N/A until the box is checked.
TEST(LightDHDialog, WithoutMeterOnlyDimToOff)
{
    // Both values have to be read as "does not dim to off": the 0xFFFFFF the dialog itself writes,
    // and 1000000, which a record may hold as well.
    for (quint32 noDim : {0xFFFFFFu, 1000000u}) {
        auto p = meteredFixture();
        p->m_dhMeterUnits = QStringLiteral("none");
        p->m_mapAmbOffHyst = noDim;
        p->m_mapDaylight = false;
        const QList<PMU*> pmus {p.get()};
        LightDHDialog d(&pmus);
        fwtest::DialogDriver drive(&d);
        EXPECT_EQ(drive.text(QStringLiteral("lightDH_mode_label")), QStringLiteral("Disabled"));
        EXPECT_TRUE(d.m_activeTarget->isHidden());
        EXPECT_TRUE(d.ui->lightDH_meter1_label->isHidden());
        EXPECT_TRUE(d.ui->_lightDH_meter100_label->isHidden());
        EXPECT_EQ(drive.text(QStringLiteral("lightDH_activeTargetLevel_label")), QStringLiteral("505"));
        EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_activeTarget_label")), QStringLiteral("1040"));
        EXPECT_FALSE(d.ui->lightDH_dimToOff_checkBox->isChecked());
        EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_onHysteresis_label")), QStringLiteral("N/A"));
        EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_offHysteresis_label")), QStringLiteral("N/A"));
        d.ui->lightDH_dimToOff_checkBox->click();
        EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_onHysteresis_label")), QStringLiteral("40"));
        EXPECT_EQ(drive.text(QStringLiteral("lightDH_HW_offHysteresis_label")), QStringLiteral("140"));  // 40 + 4*25
        QSignalSpy changes(&d, &LightDHDialog::sigMapChanged);
        button(d, QDialogButtonBox::Apply)->click();
        // Apply stores the computed 140 over the old value, while the reading for the active
        // target stays as it was, since nothing but the box could be edited.
        EXPECT_EQ(p->m_mapAmbOffHyst, 140u);
        EXPECT_EQ(p->m_mapAmbActLev, 1040u);
        EXPECT_EQ(changes.count(), 1);
    }
}

// Several fixtures: only dim to off, mixed as the third state; Apply on the
// untouched mixed box changes nothing; one click makes it two-state and Apply
// writes every fixture by its own gain.
TEST(LightDHDialog, SeveralFixturesSetDimToOffOnly)
{
    // The vector owns the fixtures and the list holds plain pointers to them. The gains 10, 20 and
    // 30 differ so that a value computed once and copied to all would show up.
    std::vector<std::unique_ptr<PMU>> owned;
    QList<PMU*> pmus;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(meteredFixture());
        owned.back()->m_mapAmbEnvGain = 10 * (i + 1);
        pmus << owned.back().get();
    }
    // One fixture that does not dim to off among two that do gives the third state.
    pmus[2]->m_mapAmbOffHyst = 0xFFFFFF;
    {
        LightDHDialog d(&pmus);
        fwtest::DialogDriver drive(&d);
        for (const char* name : {"lightDH_mode_label", "lightDH_HW_gain_label", "lightDH_HW_ambient1_label",
                                 "lightDH_HW_activeTarget_label"})
            EXPECT_EQ(drive.text(QLatin1String(name)), QStringLiteral("-")) << name;
        EXPECT_TRUE(d.m_activeTarget->isHidden());
        EXPECT_EQ(d.ui->lightDH_dimToOff_checkBox->checkState(), Qt::PartiallyChecked);
        QSignalSpy changes(&d, &LightDHDialog::sigMapChanged);
        button(d, QDialogButtonBox::Apply)->click();
        EXPECT_EQ(changes.count(), 0);
        // The 140 of the first fixture does not fit its gain of 10, which would give 80, so any
        // write from the mixed box would be visible here.
        EXPECT_EQ(pmus[2]->m_mapAmbOffHyst, 0xFFFFFFu);
        EXPECT_EQ(pmus[0]->m_mapAmbOffHyst, 140u);
    }
    LightDHDialog d(&pmus);
    QSignalSpy changes(&d, &LightDHDialog::sigMapChanged);
    // Qt moves a mixed box to checked on a click. The dialog must then drop the third state, or a
    // later click could bring "mixed" back as if it were a choice.
    d.ui->lightDH_dimToOff_checkBox->click();
    EXPECT_FALSE(d.ui->lightDH_dimToOff_checkBox->isTristate());
    EXPECT_EQ(d.ui->lightDH_dimToOff_checkBox->checkState(), Qt::Checked);
    button(d, QDialogButtonBox::Apply)->click();
    EXPECT_EQ(changes.count(), 1);
    // On hysteresis plus four times the gain: 40 + 4 * 10 = 80, 40 + 4 * 20 = 120, 40 + 4 * 30 =
    // 160.
    EXPECT_EQ(QList<quint32>({pmus[0]->m_mapAmbOffHyst, pmus[1]->m_mapAmbOffHyst, pmus[2]->m_mapAmbOffHyst}),
              QList<quint32>({80, 120, 160}));
}

// The adjustment label, and what the slider's end points read.
TEST(LightDHAdjustDialog, LabelShowsTheSignedPercentage)
{
    const QList<PMU*> none;
    LightDHAdjustDialog d(&none);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Adjust DH Calibration"));
    EXPECT_EQ(drive.text(QStringLiteral("percentage_label")), QStringLiteral("0%"));
    EXPECT_EQ(d.ui->slider->minimum(), -50);
    EXPECT_EQ(d.ui->slider->maximum(), 50);
    // The slider itself cuts -80 to -50. The row follows 0 so that its value really changes;
    // straight after -50 the slider would emit nothing and an old label would pass.
    const QList<QPair<int, QString>> cases = {{-12, "-12%"}, {12, "+12%"}, {-50, "-50%"}, {50, "+50%"},
                                              {1, "+1%"},    {0, "0%"},    {-80, "-50%"}};
    for (const auto& [value, text] : cases) {
        d.ui->slider->setValue(value);
        EXPECT_EQ(drive.text(QStringLiteral("percentage_label")), text) << value;
        EXPECT_EQ(d.getDHPercentChange(), std::clamp(value, -50, 50));
    }
    d.ui->slider->setValue(-12);
    d.show();
    EXPECT_FALSE(drive.screenshot(QStringLiteral("lightdhadjustdialog")).isEmpty());
}

// From the fixture dialog: closing the adjustment window after moving the
// slider, or OK at 0, changes nothing and reports nothing.
TEST(LightDHAdjustDialog, ClosedOrZeroChangesNothing)
{
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    RVModel model;
    model.createRootGroup();
    PMU* p = inMap(model);
    // Supported and calibrated are both needed, otherwise the daylight buttons in the fixture
    // dialog are disabled and the click opens nothing.
    p->m_supportsDaylightHarvesting = true;
    p->setAmbientSensorCalibrated(true);
    p->m_mapAmbActLev = 4567;
    const QList<PMU*> pmus {p};
    // Had the closed window's 20 % been applied, 4567 would have become 5480 and 446 would have
    // become 535, so both records show a wrong write.
    for (const auto& [value, ok] : {std::pair {20, false}, std::pair {0, true}}) {
        LightDialog dialog(&model, &pmus, false, host);
        bool shown = false;
        // The handler must be set before the click, which returns when the modal dialog is done.
        // The init-captures are needed because a C++17 lambda cannot capture structured bindings.
        // An ASSERT inside leaves just the handler, so the flag tells the test that it ran that
        // far.
        fwtest::whenModalShows([&, value = value, ok = ok](QWidget* modal) {
            auto* a = qobject_cast<LightDHAdjustDialog*>(modal);
            ASSERT_NE(a, nullptr);
            shown = true;
            a->ui->slider->setValue(value);
            if (ok)
                a->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
            else
                a->close();
        });
        fwtest::DialogDriver(&dialog).click(QStringLiteral("lightDHDaylightAdjust_pushButton"));
        EXPECT_TRUE(shown);
        EXPECT_EQ(p->m_mapAmbActLev, 4567u) << value;
        EXPECT_EQ(p->m_mapAmbInactLev, 446u);
        EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 0);
    }
}

// From the fixture dialog: the configuration's Apply reaches the host.
TEST(LightDHDialog, ConfigurationFromTheFixtureDialogReportsToTheHost)
{
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    RVModel model;
    model.createRootGroup();
    PMU* p = inMap(model);
    p->m_supportsDaylightHarvesting = true;
    p->setAmbientSensorCalibrated(true);
    const QList<PMU*> pmus {p};
    LightDialog dialog(&model, &pmus, false, host);
    bool shown = false;
    fwtest::whenModalShows([&](QWidget* modal) {
        auto* c = qobject_cast<LightDHDialog*>(modal);
        ASSERT_NE(c, nullptr);
        shown = true;
        typeInto(c->m_activeTarget, 604);
        button(*c, QDialogButtonBox::Apply)->click();
    });
    fwtest::DialogDriver(&dialog).click(QStringLiteral("lightDHDaylightConfig_pushButton"));
    EXPECT_TRUE(shown);
    // The typed 604 lux becomes (604 - 10) * 2 + 50 = 1238 in the map's record, and the host hears
    // of it before the outer dialog is closed.
    EXPECT_EQ(p->m_mapAmbActLev, 1238u);
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 1);
    // OK with nothing else changed still reports the change the button made.
    dialog.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 2);
}

}  // namespace
