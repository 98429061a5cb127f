/*
 * Drives the map comparison dialog from loading to apply and checks what it shows, what it asks
 * and what it changes. A test prepares the open RVModel, lets compare() put the dialog over a
 * second map file, reads the rows through the comparekit helpers and clicks buttons by object
 * name. Results are then read from three places: the open model, the scripted prompts and the
 * recording host's count of slotMapChanged. The dialog works on a raw pointer to the fixture's
 * model, so the model has to stay alive until the dialog is gone.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

#include "appversion.h"
#include "comparefilterdialog.h"
#include "comparemapdialog.h"
#include "comparemapkit.h"
#include "dialogdriver.h"
#include "fixturecharacterization.h"
#include "gateway_ether.h"
#include "kxloghandler.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "recordinghost.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "vibesensor.h"

namespace {

using comparekit::data;

using comparekit::mapText;

// A file that cannot be opened gives the same empty array as an empty file. Callers that search
// the result for text that must be absent therefore have to check first that it is not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are destroyed in reverse order of declaration: the open map goes first and the prompts
// last. The dialogs are locals of the tests, so they end before the model, host and clock they
// use.
class CompareMapTest : public ::testing::Test
{
protected:
    // An open map always holds the root group (opening and purging make it).
    void SetUp() override
    {
        // Tests that skip openMap() compare against this model, which holds nothing but the root
        // group. Items of the comparison file then turn up as create rows.
        open = std::make_unique<RVModel>();
        open->createRootGroup();
    }

    // The assertion leaves only this helper, not the calling test, so after a failed open the test
    // runs on with the failure recorded. The status is compared as an int, with 0 taken as
    // success.
    void openMap(const char* name) { ASSERT_EQ(int(open->open(data(name), false)), 0) << name; }

    // The dialog over the comparison file, after its first run.
    std::unique_ptr<CompareMapDialog> compare(const QString& path)
    {
        // The dialog gets a plain pointer; ownership stays with the fixture, which lets tests read
        // the model again after the dialog has closed.
        auto dialog = std::make_unique<CompareMapDialog>(path, open.get(), host);
        dialog->show();
        // Time moves only by hand here. The step after show() lets the dialog's first run take
        // place, so callers receive a filled table, or a dialog that has already closed itself.
        clock.advance(10);
        return dialog;
    }

    static QTableWidget* table(CompareMapDialog& d) { return comparekit::table(d); }
    static QString cell(CompareMapDialog& d, int row, int column) { return comparekit::cell(d, row, column); }
    static QCheckBox* box(CompareMapDialog& d, int row) { return comparekit::box(d, row); }
    // Every text a cell shows or explains.
    static QString allCellText(CompareMapDialog& d)
    {
        // Tooltips and the command kept under Qt::UserRole are collected along with the visible
        // text, so a secret hidden in either is found too. Cells without an item are skipped, and
        // the bar keeps texts of neighbouring cells from running together into a false match.
        QString all;
        QTableWidget* t = table(d);
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (QTableWidgetItem* item = t->item(r, c))
                    all += item->text() + item->toolTip() + item->data(Qt::UserRole).toString() + QLatin1Char('|');
        return all;
    }
    // Has to be called before the click that opens the filter, because the click does not return
    // until the modal dialog is answered. Each opening of the filter in these tests gets its own
    // call.
    static void answerFilter(bool accept, std::function<void(CompareFilterDialog*)> before = {})
    {
        comparekit::answerFilter(accept, std::move(before));
    }

    // Collects the message boxes the dialog raises in `asked`, so tests can count them and compare
    // their texts without anyone answering.
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    fwtest::OffsetClock clock;
    // Declared after the clock it points to, so the scope ends before the clock does.
    fwtest::CurrentClockScope clockScope {&clock};
    // Held by pointer so that a test can end the open map early and watch which records go with
    // it.
    std::unique_ptr<RVModel> open;
};

}  // namespace

TEST_F(CompareMapTest, SameMapGivesAnEmptyTableAndOnlyDone)
{
    openMap("base.map");
    auto d = compare(data("base.map"));
    fwtest::DialogDriver drive(d.get());
    // No rows means nothing to apply, filter or check, so the three buttons for that are off and
    // Done is the one way on that is tested.
    EXPECT_EQ(table(*d)->rowCount(), 0);
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("applyFd_pushButton")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("filter_pushButton")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("check_toolButton")));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("done_pushButton")));
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(drive.click(QStringLiteral("done_pushButton")));
    EXPECT_FALSE(d->isVisible());
    // Closing with Done is not a change of the map, so the host is not told of one.
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 0);
}

// A description that differs only in case is a difference; the apply reaches
// the saved file and the host hears of it once.
TEST_F(CompareMapTest, NetworkDescriptionInOtherCaseIsPatchedAndSaved)
{
    openMap("base.map");
    auto d = compare(data("network_case.map"));
    fwtest::DialogDriver drive(d.get());
    ASSERT_EQ(table(*d)->rowCount(), 1);
    EXPECT_EQ(cell(*d, 0, 1), QStringLiteral("Network"));
    EXPECT_EQ(cell(*d, 0, 2), QStringLiteral("A01"));
    // Column 3 shows the comparison file's value and column 4 the open map's. Applying copies from
    // left to right: the open map goes from "Lobby North" to "lobby north".
    EXPECT_EQ(cell(*d, 0, 3), QStringLiteral("Description=lobby north"));
    EXPECT_EQ(cell(*d, 0, 4), QStringLiteral("Description=Lobby North"));
    // The item cell carries the command for its row under Qt::UserRole. An item found in both maps
    // gets a patch command; one found only in the comparison file gets a create command instead.
    EXPECT_EQ(table(*d)->item(0, 2)->data(Qt::UserRole).toString(), QStringLiteral("PatchNetwork A01"));
    ASSERT_NE(box(*d, 0), nullptr);
    EXPECT_TRUE(box(*d, 0)->isChecked());
    EXPECT_FALSE(drive.screenshot(QStringLiteral("comparemapdialog")).isEmpty());

    ASSERT_TRUE(drive.click(QStringLiteral("applyFd_pushButton")));
    // Apply closes the dialog with Rejected, so the result code does not tell a caller that the
    // map changed. The host notification does.
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 1);

    QTemporaryDir dir;
    // The map is saved and opened again in a second model, which shows that the patch is part of
    // what is written and not just of the objects in memory.
    const QString saved = dir.filePath(QStringLiteral("saved.map"));
    ASSERT_EQ(open->save(saved), RVSaveStatus::Success);
    RVModel fresh;
    ASSERT_EQ(int(fresh.open(saved, false)), 0);
    ASSERT_NE(fresh.getRVNetworkByNwid(QStringLiteral("A01")), nullptr);
    EXPECT_EQ(fresh.getRVNetworkByNwid(QStringLiteral("A01"))->m_description, QStringLiteral("lobby north"));
}

// The two passwords show masked on both sides and reach neither the table nor the log file.
TEST_F(CompareMapTest, SmtpPasswordsAreMaskedEverywhere)
{
    QTemporaryDir dir;
    // Declared before the log scope, so that on an early exit from a failed assertion the handler
    // is removed before the file it writes to is destroyed.
    QFile log(dir.filePath(QStringLiteral("fieldwright.log")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Text));
    // Every line down to the finest detail goes to the file while the test runs.
    struct LogScope
    {
        // Taken when the scope is created, which must come before the level is raised below;
        // otherwise the destructor would restore the raised value for later tests.
        int level = g_kxlibDebugLevel;
        ~LogScope()
        {
            KXLogHandler::uninstall();
            g_kxlibDebugLevel = level;
        }
    } logScope;
    g_kxlibDebugLevel = 1000;
    ASSERT_TRUE(KXLogHandler::install(&log));

    openMap("base.map");
    auto d = compare(data("smtp_password.map"));
    // The row exists although both sides look alike: the comparison works on the real passwords
    // and the mask is applied only to what is shown.
    ASSERT_EQ(table(*d)->rowCount(), 1);
    EXPECT_EQ(cell(*d, 0, 1), QStringLiteral("Site Configuration"));
    // The item cell is empty because a map has a single site configuration and there is no name to
    // tell it by.
    EXPECT_EQ(cell(*d, 0, 2), QString());
    EXPECT_EQ(cell(*d, 0, 3), QStringLiteral("SMTP Password=\"********\""));
    EXPECT_EQ(cell(*d, 0, 4), QStringLiteral("SMTP Password=\"********\""));
    EXPECT_FALSE(allCellText(*d).contains(QStringLiteral("s3cret")));
    fwtest::DialogDriver(d.get()).click(QStringLiteral("applyFd_pushButton"));
    // Ending the dialog before the log is read brings whatever it logs while closing into the
    // search.
    d.reset();
    SiteConfiguration now;
    open->getSiteConfiguration(now);
    // The real password arrives in the open map, not the eight asterisks from the cell.
    EXPECT_EQ(now.smtpPassword, QStringLiteral("s3cret-B"));

    // The handler comes off before the file closes, so no later message is sent to a closed file.
    // The scope above uninstalls once more at the end of the test.
    KXLogHandler::uninstall();
    log.close();
    const QByteArray written = readAll(log.fileName());
    // Without this check an unwritten log would pass the search below.
    EXPECT_FALSE(written.isEmpty());
    EXPECT_FALSE(written.contains("s3cret"));
}

// Loading failures that close the dialog leave the open map as it was.
TEST_F(CompareMapTest, UnreadableFilesCloseTheDialogAndChangeNothing)
{
    openMap("base.map");
    const QString before = mapText(*open);
    // mapText() gives an empty string when the model cannot be written. Two such failures would
    // compare equal at the end and hide a change.
    ASSERT_FALSE(before.isEmpty());
    QTemporaryDir dir;
    const QString notXml = dir.filePath(QStringLiteral("notxml.map"));
    {
        // The inner block closes the file, and with that flushes it, before the dialog reads it.
        QFile f(notXml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no map");
    }
    const QString missing = dir.filePath(QStringLiteral("missing.map"));
    const struct
    {
        QString path;
        QString text;
        bool cause;  // the reader's cause below the line
    } cases[] = {
        {missing, QStringLiteral("Cannot read file \"%1\"").arg(missing), false},
        {notXml, QStringLiteral("\"%1\" is not a valid Map file").arg(notXml), true},
    };
    for (const auto& c : cases) {
        // All cases share the fixture's prompts, so the list is emptied to make the count below
        // stand for this path alone.
        prompts.asked.clear();
        // The dialog closes itself during the first run but the object is still returned, so its
        // result and visibility can be checked.
        auto d = compare(c.path);
        ASSERT_EQ(prompts.asked.size(), 1) << qPrintable(c.path);
        EXPECT_EQ(prompts.asked[0].title, QStringLiteral("ERROR"));
        EXPECT_EQ(prompts.asked[0].text, c.text);
        EXPECT_EQ(!prompts.asked[0].informativeText.isEmpty(), c.cause) << qPrintable(prompts.asked[0].informativeText);
        EXPECT_EQ(prompts.asked[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_FALSE(d->isVisible());
    }
    EXPECT_EQ(mapText(*open), before);
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 0);
}

// Fixtures that validation removed are reported with the support address,
// instead of any status, and the comparison goes on.
TEST_F(CompareMapTest, RemovedFixturesAreReportedAndTheRunGoesOn)
{
    openMap("base.map");
    auto d = compare(data("two_fixtures_without_zone.map"));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.asked[0].text.startsWith(QStringLiteral("Unable to load 2 fixtures ")));
    EXPECT_TRUE(prompts.asked[0].text.endsWith(QLatin1String(kSupportEmail)));
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Unable to load 2 fixtures because of an error with the map file. Please contact "
                             "Vantora support: ") +
                  QLatin1String(kSupportEmail));
    EXPECT_TRUE(d->isVisible());
    // One fixture of the comparison file is left after the two were removed, and the comparison
    // goes on with it.
    EXPECT_EQ(d->comparisonModel()->m_pmus.size(), 1);
}

// Items of one map only: create rows that apply, absent rows that only inform.
TEST_F(CompareMapTest, CreateRowsApplyAndAbsentRowsOnlyInform)
{
    // No map file is opened here: the open map has just the root group and B05. Items of base.map
    // therefore become create rows, and B05 is the one item the comparison file lacks.
    ASSERT_TRUE(open->createRVNetwork(QStringLiteral("B05")));
    auto d = compare(data("base.map"));
    QTableWidget* t = table(*d);
    // Two networks, one characterization, one zone, three fixtures and the site configuration make
    // eight rows.
    ASSERT_EQ(t->rowCount(), 8);
    EXPECT_EQ(cell(*d, 0, 1), QStringLiteral("Network"));
    EXPECT_EQ(cell(*d, 0, 2), QStringLiteral("A01"));
    EXPECT_EQ(cell(*d, 0, 3), QStringLiteral("Exists"));
    EXPECT_EQ(cell(*d, 0, 4), QStringLiteral("Does not exist"));
    // Red marks the side on which the item does not exist, so for A01 it is the open map's cell
    // and for B05 the comparison's.
    EXPECT_EQ(t->item(0, 4)->foreground().color(), QColor(255, 0, 0));
    EXPECT_NE(t->item(0, 3)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(t->item(0, 2)->data(Qt::UserRole).toString(), QStringLiteral("FdCreateNetwork A01"));
    EXPECT_EQ(cell(*d, 1, 2), QStringLiteral("B05"));
    EXPECT_EQ(cell(*d, 1, 3), QStringLiteral("Does not exist"));
    EXPECT_EQ(t->item(1, 3)->foreground().color(), QColor(255, 0, 0));
    // A row for an item that only the open map has carries no check box, as there is nothing to
    // bring over.
    EXPECT_EQ(box(*d, 1), nullptr);
    EXPECT_EQ(cell(*d, 2, 1), QStringLiteral("FixtureCharacterization"));
    EXPECT_EQ(cell(*d, 2, 2), QStringLiteral("Warm curve"));
    // Zones and fixtures stand between the characterizations and the site configuration.
    EXPECT_EQ(cell(*d, 3, 1), QStringLiteral("Zone"));
    EXPECT_EQ(cell(*d, 3, 2), QStringLiteral("Zone 0001"));
    for (int r = 4; r < 7; ++r)
        EXPECT_EQ(cell(*d, r, 1), QStringLiteral("Fixture"));
    EXPECT_EQ(cell(*d, 7, 1), QStringLiteral("Site Configuration"));
    EXPECT_TRUE(cell(*d, 7, 3).contains(QStringLiteral("Facility Name=\"Plant North\"")));
    // Both cells list the same settings line by line. Equal numbers of line breaks keep each pair
    // of values at the same height.
    EXPECT_EQ(cell(*d, 7, 3).count(QLatin1Char('\n')), cell(*d, 7, 4).count(QLatin1Char('\n')));
    EXPECT_FALSE(fwtest::saveScreenshot(d.get(), QStringLiteral("comparemapdialog_kinds")).isEmpty());

    fwtest::DialogDriver(d.get()).click(QStringLiteral("applyFd_pushButton"));
    // Several rows are applied in one go, yet the host is told once for the whole apply and not
    // once per row.
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 1);
    RVNetwork* n = open->getRVNetworkByNwid(QStringLiteral("A01"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->m_description, QStringLiteral("Lobby North"));
    // The absent row deletes nothing: B05 is still in the open map.
    EXPECT_NE(open->getRVNetworkByNwid(QStringLiteral("B05")), nullptr);
    RVZone* zone = open->getRVZonebyName(QStringLiteral("Zone 0001"));
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(open->m_pmus.size(), 3);
    // The fixtures must carry the id of the zone as the open map knows it, which ties the fixture
    // rows to the zone row applied along with them.
    for (PMU* p : std::as_const(open->m_pmus))
        EXPECT_EQ(p->m_zoneId, zone->m_zoneId);
    FixtureCharacterization* fc = d->comparisonModel()->m_fixtureCharacterizations.value(0);
    ASSERT_NE(fc, nullptr);
    FixtureCharacterization* copy = open->getFixtureCharacterizationByUUID(fc->m_uuid);
    ASSERT_NE(copy, nullptr);
    // The open map gets its own object with equal content. Sharing one object would leave two
    // models responsible for it.
    EXPECT_NE(copy, fc);
    EXPECT_TRUE(*copy == *fc);
    SiteConfiguration theirs, mine;
    d->comparisonModel()->getSiteConfiguration(theirs);
    open->getSiteConfiguration(mine);
    EXPECT_TRUE(mine.equals(theirs, false));
}

TEST_F(CompareMapTest, CurveDifferingInTwoPointsShowsTwoLinesAndApplies)
{
    openMap("base.map");
    auto d = compare(data("curve_two_points.map"));
    ASSERT_EQ(table(*d)->rowCount(), 1);
    EXPECT_EQ(cell(*d, 0, 1), QStringLiteral("FixtureCharacterization"));
    const QString theirs = cell(*d, 0, 3);
    // Each differing point gives one "Curve=" line, so two points give two lines, with a matching
    // pair on the open map's side.
    EXPECT_EQ(theirs.count(QStringLiteral("Curve=")), 2);
    EXPECT_EQ(cell(*d, 0, 4).count(QStringLiteral("Curve=")), 2);
    EXPECT_TRUE(theirs.startsWith(QStringLiteral("Curve=0, 10, 25, 30, 40, 50, 60, 75, 100\n")));
    fwtest::DialogDriver(d.get()).click(QStringLiteral("applyFd_pushButton"));
    FixtureCharacterization* source = d->comparisonModel()->m_fixtureCharacterizations.value(0);
    ASSERT_NE(source, nullptr);
    FixtureCharacterization* target = open->getFixtureCharacterizationByUUID(source->m_uuid);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(*target == *source);
}

// Select-all reads the first row's box; unchecked rows are not applied.
TEST_F(CompareMapTest, SelectAllFollowsTheFirstBoxAndUncheckedRowsStay)
{
    auto d = compare(data("base.map"));
    fwtest::DialogDriver drive(d.get());
    // Network, characterization, zone, three fixtures, site configuration.
    const int rows = 7;
    ASSERT_EQ(table(*d)->rowCount(), rows);
    // Reads the boxes without a null check. That holds here because the open map has no items of
    // its own, so there are no absent rows and each row has a box.
    const auto states = [&] {
        QList<bool> s;
        for (int r = 0; r < rows; ++r)
            s << box(*d, r)->isChecked();
        return s;
    };
    // The first box is checked, so the button clears all of them.
    drive.click(QStringLiteral("check_toolButton"));
    EXPECT_EQ(states(), QList<bool>(rows, false));
    // Row 2 is checked but row 0 is not, and row 0 decides: the click checks all rows. Clearing
    // row 1 afterwards leaves row 0 checked, so the next click clears all again.
    box(*d, 2)->setChecked(true);
    drive.click(QStringLiteral("check_toolButton"));
    EXPECT_EQ(states(), QList<bool>(rows, true));
    box(*d, 1)->setChecked(false);
    drive.click(QStringLiteral("check_toolButton"));
    EXPECT_EQ(states(), QList<bool>(rows, false));

    drive.click(QStringLiteral("applyFd_pushButton"));
    EXPECT_FALSE(d->isVisible());
    // With nothing checked, apply still closes the dialog but changes nothing, so the host hears
    // nothing.
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 0);
    EXPECT_EQ(open->getRVNetworkByNwid(QStringLiteral("A01")), nullptr);
}

// The filter hands its flags back only on OK, and each accepted run reads
// the file again and checks every row again.
TEST_F(CompareMapTest, FilterRunsRebuildTheTable)
{
    auto d = compare(data("base.map"));
    fwtest::DialogDriver drive(d.get());
    // The cleared box serves as a marker: it stays clear as long as the table is kept and comes
    // back checked when the table is rebuilt.
    box(*d, 0)->setChecked(false);

    answerFilter(false, [](CompareFilterDialog* f) { f->setIgnoreName(true); });
    drive.click(QStringLiteral("filter_pushButton"));
    EXPECT_FALSE(d->ignoreName);
    EXPECT_FALSE(box(*d, 0)->isChecked());

    bool shownFlags = true;
    // Set on the dialog directly, to show that the filter opens with the dialog's current flags
    // and not with defaults.
    d->ignoreGroup = true;
    answerFilter(true, [&shownFlags](CompareFilterDialog* f) {
        shownFlags = f->ignoreGroup() && !f->ignoreName();
        f->setIgnoreName(true);
        f->setIgnoreFirmwareVers(true);
    });
    drive.click(QStringLiteral("filter_pushButton"));
    EXPECT_TRUE(shownFlags);
    EXPECT_TRUE(d->ignoreName);
    EXPECT_TRUE(d->ignoreGroup);
    EXPECT_FALSE(d->ignoreProdCode);
    EXPECT_TRUE(d->ignoreFirmwareVers);
    // The rows are still seven because the flags concern single properties, while these rows stand
    // for items the open map does not have at all.
    ASSERT_EQ(table(*d)->rowCount(), 7);
    EXPECT_TRUE(box(*d, 0)->isChecked());

    // A second accepted run must replace the rows: seven again, not fourteen.
    answerFilter(true);
    drive.click(QStringLiteral("filter_pushButton"));
    EXPECT_EQ(table(*d)->rowCount(), 7);
    d.reset();
    EXPECT_FALSE(QSettings().value(QStringLiteral("compareMapDialogGeometry")).toByteArray().isEmpty());
}

// Records handed to the open map leave the comparison model first: a reload
// of the comparison file and the dialog's end leave them to the open map.
TEST_F(CompareMapTest, HandedOverRecordsOutliveReloadsAndTheDialog)
{
    openMap("base.map");
    auto d = compare(data("network_case.map"));
    RVModel* cmp = d->comparisonModel();
    PMU* pmu = cmp->getPMUbySN(0x0A000001u);
    ASSERT_NE(pmu, nullptr);
    // The open map holds that fixture already: the refused one stays the comparison's.
    EXPECT_FALSE(d->handOverPMU(pmu, open->m_zones.value(0)->m_uuid));
    EXPECT_EQ(cmp->getPMUbySN(0x0A000001u), pmu);
    // Removing the open map's fixture frees the serial number, so the same hand-over that was just
    // refused now goes through.
    ASSERT_TRUE(open->deletePMU(open->getPMUbySN(0x0A000001u)->m_uuid));
    EXPECT_TRUE(d->handOverPMU(pmu, open->m_zones.value(0)->m_uuid));
    EXPECT_EQ(cmp->getPMUbySN(0x0A000001u), nullptr);

    auto* sensor = new VibeSensor();
    sensor->m_EEsn = 0x2002;
    ASSERT_TRUE(cmp->addSensor(sensor));
    auto* gateway = new Gateway_Ether(QStringLiteral("0.0.0.0"));
    gateway->m_sn = 0x3003;
    ASSERT_TRUE(cmp->addGateway(gateway));
    // The twin shares serial 0x3004 with a gateway in the open map. It is the gateway case of a
    // refused hand-over, and it must stay with the comparison model.
    auto* twin = new Gateway_Ether(QStringLiteral("0.0.0.0"));
    twin->m_sn = 0x3004;
    ASSERT_TRUE(cmp->addGateway(twin));
    auto* openTwin = new Gateway_Ether(QStringLiteral("0.0.0.0"));
    openTwin->m_sn = 0x3004;
    ASSERT_TRUE(open->addGateway(openTwin));
    EXPECT_TRUE(d->handOverSensor(sensor));
    EXPECT_TRUE(d->handOverGateway(gateway));
    EXPECT_FALSE(d->handOverGateway(twin));
    EXPECT_EQ(cmp->m_gateways, QList<Gateway*>({twin}));

    int destroyed = 0;
    // The casts give the three records a common pointer type for the list. The twin is left out,
    // because it belongs to the comparison model and may go with it.
    for (QObject* o : {static_cast<QObject*>(pmu), static_cast<QObject*>(sensor), static_cast<QObject*>(gateway)})
        QObject::connect(o, &QObject::destroyed, [&destroyed] { ++destroyed; });
    answerFilter(true);
    fwtest::DialogDriver(d.get()).click(QStringLiteral("filter_pushButton"));
    answerFilter(true);
    fwtest::DialogDriver(d.get()).click(QStringLiteral("filter_pushButton"));
    d.reset();
    // Objects released with deleteLater() die only when this event is delivered. Without the call,
    // a count of zero could just mean that the deletion was still waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(open->getPMUbySN(0x0A000001u), pmu);
    EXPECT_EQ(open->getSensorBySN(0x2002), sensor);
    EXPECT_EQ(open->getGatewayBySN(0x3003), gateway);
    open.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // All three go with the open map, which shows that it owns them after the hand-over.
    EXPECT_EQ(destroyed, 3);
}

// Rows that only inform leave apply enabled; it processes nothing and closes.
TEST_F(CompareMapTest, OnlyAbsentRowsApplyNothing)
{
    openMap("base.map");
    ASSERT_TRUE(open->createRVNetwork(QStringLiteral("B05")));
    auto d = compare(data("base.map"));
    fwtest::DialogDriver drive(d.get());
    // Both maps hold the content of base.map, so the added network B05 is the one difference.
    ASSERT_EQ(table(*d)->rowCount(), 1);
    EXPECT_EQ(cell(*d, 0, 2), QStringLiteral("B05"));
    EXPECT_EQ(cell(*d, 0, 4), QStringLiteral("Exists"));
    EXPECT_EQ(box(*d, 0), nullptr);
    EXPECT_TRUE(drive.click(QStringLiteral("applyFd_pushButton")));
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 0);
    // A01 from the file and B05 are both still there.
    EXPECT_EQ(open->m_networks.size(), 2);
}

// Unknown content is reported, and the comparison still fills the table.
TEST_F(CompareMapTest, UnknownContentIsReportedAndTheTableFilled)
{
    openMap("base.map");
    auto d = compare(data("unknown_content.map"));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("There was unknown content in \"%1\"").arg(data("unknown_content.map")));
    EXPECT_TRUE(d->isVisible());
    // The prompt about unknown content does not stop the run: the known part of the file is
    // compared, here down to one changed description.
    ASSERT_EQ(table(*d)->rowCount(), 1);
    EXPECT_EQ(cell(*d, 0, 3), QStringLiteral("Description=lobby north"));
}
