/*
 * Puts the daylight calibration dialog on its pages one at a time and checks what they show, which
 * buttons they enable and what they leave in the dialog's members. Model records and the rule are
 * altered before the dialog opens, while member values go in between opening and a page's start
 * method, because the pages are filled from them. Input then comes from key presses, direct widget
 * calls or DialogDriver, and the expectations read both widgets and members. The two slider tests
 * share one geometry check, and the second of them runs itself again in a child process to repeat
 * that check on another display.
 */
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include "childrun.h"
#include "daylightcalsite.h"
#include "kxqslider.h"
#include "virtualdisplay.h"

namespace {

using fwtest::DialogDriver;

// The pages without the adapter: the dialog opened on two fixtures (the
// choice page), the fixture and rule set by hand.
class DaylightCalForm : public fwtest::DaylightCalSite
{
protected:
    // Call this before a page's start method. It stands in for the choice and intro pages, which
    // would otherwise settle the fixture, rule and zone; 5 is the id under which the tests also
    // look the zone up in the model.
    std::unique_ptr<DaylightCalDialog> openBare()
    {
        listed = false;
        auto d = open({s_target, s_sameZone});
        d->m_pmu = HeldRecord<PMU>(&model, record(s_target));
        d->m_ruleUuid = rule->m_uuid;
        d->m_zoneId = 5;
        return d;
    }
};

// Escape on any page starts the cleanup page and never closes the dialog
// there and then; without an adapter the cleanup closes it, rejected,
// without a word to any fixture.
TEST_F(DaylightCalForm, EscapeOnEveryPageOpensTheCleanup)
{
    using Start = void (DaylightCalDialog::*)();
    // The names are the object names of the stacked pages, compared below with the current widget.
    // A null start marks the page that is reached by opening the dialog on a single serial instead
    // of by a call.
    const std::pair<const char*, Start> pages[] = {
        {"choose_page", &DaylightCalDialog::choose_page_start},
        {"intro_page", nullptr},
        {"disableSensors_page", &DaylightCalDialog::disableSensors_page_start},
        {"target_page", &DaylightCalDialog::target_page_start},
        {"review_page", &DaylightCalDialog::review_page_start},
        {"edit_page", &DaylightCalDialog::edit_page_start},
        {"apply_page", &DaylightCalDialog::apply_page_start},
        {"cleanup_page", &DaylightCalDialog::cleanup_page_start},
    };
    // Each row needs a new dialog, because the cleanup at the end of a pass closes the one it
    // used.
    for (const auto& [name, start] : pages) {
        SCOPED_TRACE(name);
        std::unique_ptr<DaylightCalDialog> d;
        if (!start) {
            // The intro page as it opens on one fixture, before the adapter is looked for.
            d = open({s_target});
        } else {
            d = openBare();
            (d.get()->*start)();
        }
        // Without this check a start method that stayed on another page would let the Escape
        // checks pass for the wrong page.
        ASSERT_EQ(d->ui->topLevel_stackedWidget->currentWidget()->objectName(), QString::fromLatin1(name));
        QTest::keyClick(d.get(), Qt::Key_Escape);
        // Escape only switches pages, so the dialog must still be visible here. The closing comes
        // later, from the event loop, and is given up to five seconds below.
        EXPECT_TRUE(onPage(*d, d->ui->cleanup_page));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(text(*d, "header_text_label"), QStringLiteral("Cleanup"));
        QTest::keyClick(d.get(), Qt::Key_Escape);  // a second start changes nothing
        EXPECT_TRUE(d->isVisible());
        ASSERT_TRUE(runUntil([&] { return !d->isVisible(); }, 5000));
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    for (quint32 sn : {s_target, s_sameZone})
        EXPECT_TRUE(unit(sn).requests().isEmpty());
}

// The choice page: a row per fixture with a zone, sorted by name, the first
// selected; a fixture without daylight harvesting is listed greyed and
// cannot be picked.
TEST_F(DaylightCalForm, ChoosePageListsTheFixturesWithAZone)
{
    listed = false;
    // Both records are changed before open() so that the table is built from them. No zone has the
    // id 99, which is why four serials give three rows.
    record(s_sameZone)->m_supportsDaylightHarvesting = false;
    record(s_otherRoom)->m_zoneId = 99;
    auto d = open({s_sameRoom, s_otherRoom, s_sameZone, s_target});
    DialogDriver drive(d.get());
    ASSERT_TRUE(onPage(*d, d->ui->choose_page));
    EXPECT_EQ(text(*d, "header_text_label"), QStringLiteral("Select a fixture to calibrate"));
    QTableWidget* table = d->ui->choose_light_tableWidget;
    ASSERT_EQ(table->rowCount(), 3);
    // Desk 2 is passed to open() before Desk 1, so this order can only come from sorting, not from
    // the order of the serials.
    const QStringList names = {table->item(0, 0)->text(), table->item(1, 0)->text(), table->item(2, 0)->text()};
    EXPECT_EQ(names, (QStringList {"Bench", "Desk 1", "Desk 2"}));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("0A5B0001"));
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("Zone A"));
    // Row 2 is Desk 2, the fixture whose support flag was cleared above. Every cell must carry the
    // flags and the look, since selection and tooltips work per cell.
    for (int c = 0; c < 3; ++c) {
        QTableWidgetItem* cell = table->item(2, c);
        EXPECT_FALSE(cell->flags() & Qt::ItemIsSelectable);
        EXPECT_TRUE(cell->font().italic());
        EXPECT_EQ(cell->foreground().color(), QColor(Qt::lightGray));
        EXPECT_TRUE(cell->toolTip().startsWith(QStringLiteral("This fixture does not support Daylight Harvesting")));
    }
    EXPECT_TRUE(table->item(0, 0)->flags() & Qt::ItemIsSelectable);
    // The last column is checked to show that the selection spans the row and not just its first
    // cell.
    EXPECT_TRUE(table->item(0, 2)->isSelected());
    EXPECT_TRUE(drive.isEnabled("choose_next_pushButton"));
    table->clearSelection();
    EXPECT_FALSE(drive.isEnabled("choose_next_pushButton"));
    drive.screenshot(QStringLiteral("daylightcal-choose"));
    // Selecting a row whose cells are not selectable leaves the selection empty, so Next stays
    // disabled; row 1 then enables it.
    table->selectRow(2);  // not selectable
    EXPECT_FALSE(drive.isEnabled("choose_next_pushButton"));
    table->selectRow(1);
    drive.click(QStringLiteral("choose_next_pushButton"));
    // Pointers are compared: the dialog must hold the model's own record, not an equal copy.
    EXPECT_EQ(d->m_pmu.get(), record(s_target));
    EXPECT_TRUE(onPage(*d, d->ui->intro_page));
}

// A fixture whose zone, rule or room is missing: the intro page names what
// it lacks, reads nothing and leaves only Cancel.
TEST_F(DaylightCalForm, IntroWithoutZoneRuleOrRoomStops)
{
    // The links are followed in order from fixture to zone, rule and room. In the "rule" row the
    // room link is intact, yet the room still reads as bad, because the lookup stops at the
    // missing rule.
    const struct
    {
        const char* lacks;
        const char* zone;
        const char* room;
    } rows[] = {{"zone", "ERROR: Bad zone pointer", "ERROR: Bad room pointer"},
                {"rule", "Zone A", "ERROR: Bad room pointer"},
                {"room", "Zone A", "ERROR: Bad room pointer"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lacks);
        const QString lacks = QString::fromLatin1(row.lacks);
        // The zone belongs to the model that all rows share, so its two links are saved here and
        // put back at the end of the row. Otherwise the "room" row would still lack its rule as
        // well.
        RVZone* zone = model.getRVZonebyID(5);
        const QUuid ruleUuid = zone->m_ruleUuid;
        const QUuid roomUuid = zone->m_roomUuid;
        record(s_target)->m_zoneId = lacks == "zone" ? 99 : 5;
        if (lacks == "rule")
            zone->m_ruleUuid = QUuid::createUuid();
        if (lacks == "room")
            zone->m_roomUuid = QUuid::createUuid();
        auto d = open({s_target});
        // The predicate below is never true, so the full 300 ms pass and a late attempt to reach
        // the adapter would show in the checks that follow.
        DialogDriver drive(d.get());
        (void)runUntil([] { return false; }, 300);
        EXPECT_EQ(drive.text("intro_selected_name_label"), QStringLiteral("Desk 1"));
        EXPECT_EQ(drive.text("intro_selected_zone_label"), QString::fromLatin1(row.zone));
        EXPECT_EQ(drive.text("intro_selected_room_label"), QString::fromLatin1(row.room));
        EXPECT_EQ(drive.text("intro_progress_label"), QStringLiteral("Reading current configuration"));
        EXPECT_FALSE(drive.isEnabled("intro_next_pushButton"));
        EXPECT_EQ(d->m_gateway, nullptr);
        EXPECT_TRUE(peer.core().requests().isEmpty());
        // The checks above are all EXPECT, which do not leave the loop, so a failed row still gets
        // here and restores the zone for the next one.
        zone->m_ruleUuid = ruleUuid;
        zone->m_roomUuid = roomUuid;
    }
}

// Units: ft-c to lux multiplies both meter readings by 10, back divides.
TEST_F(DaylightCalForm, UnitsConvertTheMeterReadings)
{
    // The division is on whole numbers: 37 lux becomes 3 ft-c, while 37 ft-c goes to 370 and back
    // to 37 without loss. The last two rows convert the top of one range into the top of the
    // other.
    const struct
    {
        bool startLux;
        int entered;
        QList<bool> toLux;  // the toggles, in order
        QList<int> after;
    } rows[] = {
        {false, 37, {true, false}, {370, 37}},
        {true, 37, {false}, {3}},
        {false, 1000, {true}, {10000}},
        {true, 10000, {false}, {1000}},
    };
    for (const auto& row : rows) {
        // The unit is chosen before the page starts and the readings are entered after, because a
        // spin box clamps to its range: 10000 fits in lux but would be cut to 1000 in ft-c.
        auto d = openBare();
        (row.startLux ? d->ui->target_meter_lux_radioButton : d->ui->target_meter_ftc_radioButton)->setChecked(true);
        d->target_page_start();
        for (QSpinBox* b : {d->ui->target_meter_meterAtMax_spinBox, d->ui->target_meter_meterAtMin_spinBox})
            b->setValue(row.entered);
        // The toggles build on one another, so each expected value is the conversion of the one
        // before it.
        for (int i = 0; i < row.toLux.size(); ++i) {
            (row.toLux[i] ? d->ui->target_meter_lux_radioButton : d->ui->target_meter_ftc_radioButton)->setChecked(true);
            EXPECT_EQ(d->ui->target_meter_meterAtMax_spinBox->value(), row.after[i]) << row.entered << " " << i;
            EXPECT_EQ(d->ui->target_meter_meterAtMin_spinBox->value(), row.after[i]) << row.entered << " " << i;
            // The limit changes with the unit. Going to lux it must be raised before the value is
            // set, or 1000 ft-c would be clamped at 1000 instead of becoming 10000.
            EXPECT_EQ(d->ui->target_meter_meterAtMax_spinBox->maximum(), row.toLux[i] ? 10000 : 1000);
        }
    }
}

// Leaving the target page: the current tab's dim-to-off choice decides the
// off hysteresis; 1000000 would read back as "no dim to off".
TEST_F(DaylightCalForm, TargetNextSettlesTheOffHysteresis)
{
    // With dim to off, 1000000 is lowered by one to 999999 and 216 is kept. Without it the
    // computed value is dropped for 0xFFFFFF, which is 16777215, whatever it was.
    const struct
    {
        int tab;
        quint64 computed;
        bool dimToOff;
        quint64 result;
    } rows[] = {
        {0, 1000000, true, 999999}, {1, 1000000, true, 999999}, {0, 216, false, 0xFFFFFF},
        {1, 216, false, 0xFFFFFF}, {1, 216, true, 216},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.tab << " " << row.computed << " " << row.dimToOff);
        auto d = openBare();
        d->ui->target_tabWidget->setCurrentIndex(row.tab);
        d->target_page_start();
        d->m_offHysteresis = row.computed;
        // The member and the other tab's box both get the opposite of the expected choice. A
        // finish that read the wrong tab, or left the member alone, would therefore fail the
        // checks.
        d->m_dimToOff = !row.dimToOff;
        (row.tab == 0 ? d->ui->target_meter_dimToOff_checkBox : d->ui->target_nometer_dimToOff_checkBox)
            ->setChecked(row.dimToOff);
        (row.tab == 0 ? d->ui->target_nometer_dimToOff_checkBox : d->ui->target_meter_dimToOff_checkBox)
            ->setChecked(!row.dimToOff);
        d->target_page_finish();
        EXPECT_EQ(d->m_offHysteresis, row.result);
        EXPECT_EQ(d->m_dimToOff, row.dimToOff);
        EXPECT_TRUE(onPage(*d, d->ui->review_page));
        EXPECT_EQ(text(*d, "review_config_dimToOff_label"), row.dimToOff ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    }
}

// The edit page takes numbers in range only; Next waits for all five.
TEST_F(DaylightCalForm, EditAcceptsLegalValuesOnly)
{
    auto d = openBare();
    // These must be set before edit_page_start(), which fills the fields from them; the form
    // therefore opens with five legal values and Next enabled.
    d->m_gain = 4;
    d->m_ambientActiveLevel = 700;
    d->m_ambientInactiveLevel = 400;
    d->m_onHysteresis = 200;
    d->m_offHysteresis = 216;
    d->m_dimToOff = true;
    d->edit_page_start();
    DialogDriver drive(d.get());
    EXPECT_TRUE(drive.isEnabled("edit_next_pushButton"));
    EXPECT_TRUE(d->ui->edit_illegalValue_label->isHidden());
    // The rows run on one form, and each field ends on a legal value before the next field is
    // touched. So only one field is wrong at a time and the message has to name that one. Gain
    // runs from 1 to 65535, while the active target stops at 16777215; an inactive target of 0 is
    // accepted.
    const struct
    {
        const char* field;
        const char* value;
        bool legal;
        const char* message;
    } rows[] = {
        {"edit_config_gain_lineEdit", "0", false, "Please enter a legal value for Gain."},
        {"edit_config_gain_lineEdit", "65536", false, "Please enter a legal value for Gain."},
        {"edit_config_gain_lineEdit", "65535", true, ""},
        {"edit_config_activeTarget_lineEdit", "16777216", false, "Please enter a legal value for Active Target."},
        {"edit_config_activeTarget_lineEdit", "16777215", true, ""},
        {"edit_config_inactiveTarget_lineEdit", "-1", false, "Please enter a legal value for Inactive Target."},
        {"edit_config_inactiveTarget_lineEdit", "0", true, ""},
        {"edit_config_onHysteresis_lineEdit", "abc", false, "Please enter a legal value for On Hysteresis."},
        {"edit_config_onHysteresis_lineEdit", "12", true, ""},
        {"edit_config_offHysteresis_lineEdit", "", false, "Please enter a legal value for Off Hysteresis."},
        {"edit_config_offHysteresis_lineEdit", "300", true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.field) + "=" + row.value);
        drive.type(QString::fromLatin1(row.field), QString::fromLatin1(row.value));
        EXPECT_EQ(drive.isEnabled("edit_next_pushButton"), row.legal);
        EXPECT_EQ(d->ui->edit_illegalValue_label->isHidden(), row.legal);
        if (!row.legal) {
            EXPECT_EQ(drive.text("edit_illegalValue_label"), QString::fromLatin1(row.message));
        }
    }
    // An illegal gain is left standing so that the picture shows the message and Revert has
    // something to undo.
    drive.type(QStringLiteral("edit_config_gain_lineEdit"), QStringLiteral("0"));
    drive.screenshot(QStringLiteral("daylightcal-edit"));
    // Revert drops the edits; Next takes them.
    drive.click(QStringLiteral("edit_revert_pushButton"));
    // The 4 comes from the member set before the page started: typing changes only the fields, and
    // the members wait for Next.
    EXPECT_EQ(drive.text("edit_config_gain_lineEdit"), QStringLiteral("4"));
    // Revert also dropped the off hysteresis typed in the table above, so both values are entered
    // again before Next.
    drive.type(QStringLiteral("edit_config_gain_lineEdit"), QStringLiteral("65535"));
    drive.type(QStringLiteral("edit_config_offHysteresis_lineEdit"), QStringLiteral("300"));
    drive.click(QStringLiteral("edit_next_pushButton"));
    EXPECT_EQ(d->m_gain, 65535u);
    EXPECT_EQ(d->m_offHysteresis, 300u);

    // Without dim to off the off hysteresis shows "-" and anything goes there.
    auto e = openBare();
    // The gain has to be legal here, since a 0 would disable Next by itself and hide whether the
    // "-" is accepted.
    e->m_gain = 4;
    e->m_dimToOff = false;
    e->edit_page_start();
    DialogDriver driveE(e.get());
    EXPECT_EQ(driveE.text("edit_config_offHysteresis_lineEdit"), QStringLiteral("-"));
    EXPECT_FALSE(driveE.isEnabled("edit_config_offHysteresis_lineEdit"));
    EXPECT_TRUE(driveE.isEnabled("edit_next_pushButton"));
}

// Where the slider block puts the marker and the scale for an active level
// of 50, checked on the offscreen platform and on an X server.
void checkSliderBlock(DaylightCalDialog& d, const QString& shot)
{
    // The dialog must already be open. A failed ASSERT leaves only this helper, not the calling
    // test, so callers do nothing after it that relies on its success.
    Ui_DaylightCalDialog& ui = *d.ui;
    ui.target_tabWidget->setCurrentIndex(1);  // starts the no-meter tab
    d.m_adjustingActive = true;
    ui.target_nometer_horizontalSlider->setEnabled(true);
    ui.target_nometer_horizontalSlider->setValue(50);
    // Called directly, with no resize event, to place the marker for the value just set. Positions
    // are read only after the events are processed and the wait below has run its full 50 ms.
    d.resizeSliderLabels(nullptr);
    QCoreApplication::processEvents();
    fwtest::pumpUntil([&] { return false; }, 50);  // the layouts settle

    KXQSlider* slider = ui.target_nometer_horizontalSlider;
    // QSlider's own method for filling this option is protected, so the fields are copied by hand.
    // The style works out the handle's place from the range and position, and any left out would
    // give the rectangle of some other value.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = Qt::Horizontal;
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->value();
    opt.sliderValue = slider->value();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.subControls = QStyle::SC_SliderHandle;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    // Everything is mapped to the dialog, so that widgets with different parents can be compared.
    // QRect::center() gives whole pixels: a width of 11 from 0 gives 5, and the added half makes
    // it the exact middle, 5.5. A width of 10 gives 4.5 instead of 5, which the one-pixel
    // tolerance absorbs.
    const auto centreX = [&](QWidget* w, const QRect& r) { return w->mapTo(&d, QPointF(r.center()) + QPointF(0.5, 0)).x(); };
    const double handleX = centreX(slider, handle);
    QLabel* marker = ui.target_nometer_slider_top_icon_label;
    // A null picture has width 0, and the marker's centre computed below would then mean nothing.
    ASSERT_FALSE(marker->pixmap().isNull());
    // The picture stands at the label's left edge.
    const double markerX = marker->mapTo(&d, QPointF(0, 0)).x() + marker->pixmap().width() / 2.0;
    EXPECT_NEAR(markerX, handleX, 1.0);
    // The marker's bottom edge may overlap the slider's top edge by one pixel at most; the scale
    // labels get the same allowance below the slider.
    EXPECT_LE(marker->mapTo(&d, QPoint(0, marker->height())).y(), slider->mapTo(&d, QPoint(0, 0)).y() + 1);
    const int under = slider->mapTo(&d, QPoint(0, slider->height())).y();
    for (QLabel* l : {ui.target_nometer_0_label, ui.target_nometer_50_label, ui.target_nometer_100_label})
        EXPECT_GE(l->mapTo(&d, QPoint(0, 0)).y(), under - 1) << qPrintable(l->objectName());
    // The slider stands at 50, so the middle label of the scale must be centred under the handle.
    EXPECT_NEAR(centreX(ui.target_nometer_50_label, ui.target_nometer_50_label->rect()), handleX, 1.0);
    EXPECT_FALSE(fwtest::saveScreenshot(&d, shot).isEmpty());
}

TEST_F(DaylightCalForm, SliderMarkerAndScaleFollowTheHandle)
{
    // Set before the dialog opens, and equal to the value the helper gives the slider.
    rule->m_activeLevel = 50;
    auto d = openBare();
    checkSliderBlock(*d, QStringLiteral("daylightcal-target-nometer"));
}

// The same on a real X server: the display is chosen as the program starts,
// so the case runs again in a child on Xvfb.
TEST_F(DaylightCalForm, SliderOnAnXServer)
{
    const QString shot = QStringLiteral("daylightcal-target-nometer-xvfb");
    // The parent process takes this branch, starts the server and judges the child. The child runs
    // the same test, skips the branch and does the measuring.
    if (!fwtest::inRerun()) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // The display object stays in scope until the child has finished, because the child draws
        // on it.
        fwtest::VirtualDisplay x;
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        // A picture from an earlier run would satisfy the file check below, so it is removed
        // before the child starts.
        QFile::remove(fwtest::screenshotDir() + QLatin1Char('/') + shot + QStringLiteral(".png"));
        const fwtest::ChildRun run =
            fwtest::rerunCurrentTest(fwtest::xClientEnvironment(QProcessEnvironment::systemEnvironment(), x.display()));
        ASSERT_TRUE(run.finished) << qPrintable(run.output);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
        // The exit code is also 0 when a test is skipped or no test matches the filter, so the
        // output must show that one test really passed.
        EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << qPrintable(run.output);
        EXPECT_TRUE(QFile::exists(fwtest::screenshotDir() + QLatin1Char('/') + shot + QStringLiteral(".png")));
        // Ends the parent here; it runs on its own platform and would fail the check for xcb.
        return;
    }
    // Makes sure that the child really uses the X server. On the offscreen platform it would only
    // repeat the previous test.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    rule->m_activeLevel = 50;
    auto d = openBare();
    // An X server shows windows asynchronously, so the window gets up to five seconds to be
    // exposed before anything is measured or captured.
    fwtest::pumpUntil([&] { return d->windowHandle() && d->windowHandle()->isExposed(); }, 5000);
    checkSliderBlock(*d, shot);
}

}  // namespace
