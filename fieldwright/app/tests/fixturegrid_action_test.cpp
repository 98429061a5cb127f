/*
 * Drives the window's Add Fixture Grid action from end to end, with the grid dialog answered by a
 * script and the serial-number dialog shown for real. A test stores its choice, puts the crosshair
 * somewhere and triggers the action, then reads the result from the model, the undo stack, the
 * scene's selection, the log and the autosave file. Handlers for the real dialog have to be
 * registered before the action is triggered, because the trigger returns only after the dialog has
 * closed. Fixtures are looked up by name prefix, in the order the model holds them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGraphicsItem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include <vector>

#include "dialogdriver.h"
#include "editwindowtest.h"
#include "gridprompts.h"
#include "logcapture.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

// Holds one zone for the grids to go into and keeps the process-wide snap setting so that it can
// be put back.
class FixtureGridAction : public EditWindowTest<GridPrompts>
{
protected:
    void SetUp() override
    {
        // The base comes first: it creates the prompts, the window and the model pointer that the
        // lines below use.
        EditWindowTest<GridPrompts>::SetUp();
        // The crosshair goes exactly where it is put.
        snapped = MapItem::s_snapToGrid;
        MapItem::s_snapToGrid = false;
        // Fills in the zone id that choose() and mapFixture() pass on, so neither works before
        // this call.
        model->createRVZone(zone);
        QCoreApplication::processEvents();
        // Gets the save caused by the new zone out of the way, so a test that counts autosave
        // writes sees its own alone.
        w->flushAutoSave();
    }
    void TearDown() override
    {
        // The setting is static and outlives the window, so without this a later test would
        // inherit free placement.
        MapItem::s_snapToGrid = snapped;
        EditWindowTest<GridPrompts>::TearDown();
    }
    // The grid of the prefix and size at the crosshair, the serial numbers
    // typed or not.
    void choose(const QString& prefix, int width, int height, bool editSerials = false)
    {
        // Only stores the answer; nothing is added until runGrid(). It stays in force for later
        // runs until the next choose().
        prompts->grid = FixtureGridChoice{prefix, width, height, zone, QStringLiteral("A01"), editSerials};
    }
    void setCrosshair(double x, double y)
    {
        QPointF at(x, y);
        w->setCrosshairPos(at);
    }
    QPointF crosshair() const
    {
        QPointF at;
        w->scene()->getCrosshairPos(at);
        return at;
    }
    void runGrid()
    {
        // The scripted grid dialog and the serial-number dialog both run inside this call. The
        // event pass after it lets queued work finish before a test looks at the outcome.
        w->form()->actionAddFixtureGrid->trigger();
        QCoreApplication::processEvents();
    }
    // A fixture already in the map, with the serial number.
    PMU* mapFixture(quint64 sn)
    {
        auto* p = new PMU_Remote(sn, 0);
        p->m_mapName = QStringLiteral("Existing %1").arg(sn);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in
        // a function that returns a pointer.
        EXPECT_TRUE(model->addPMU(p, zone, true));
        return p;
    }
    QList<PMU*> named(const QString& prefix) const
    {
        QList<PMU*> found;
        // The space after the prefix keeps G1 from also matching a name such as "G10 1-1". The
        // result keeps the model's order, which is row by row for a grid, so index 1 of a 2 by 2
        // grid is the fixture "2-1".
        for (PMU* p : std::as_const(model->m_pmus))
            if (p->m_mapName.startsWith(prefix + QLatin1Char(' ')))
                found << p;
        return found;
    }

    QUuid zone;
    bool snapped = false;
};

}  // namespace

// Six fixtures at the crosshair, 32 apart, named by column and row, in one
// undo step and one autosave.
TEST_F(FixtureGridAction, ThreeByTwoAtTheCrosshairIsOneUndoStep)
{
    choose(QStringLiteral("Office"), 3, 2);
    setCrosshair(100, 100);
    // Writes and commands are compared with their counts before the run, not with fixed numbers.
    const int writes = w->autoSaveWrites();
    const int commands = w->undoStack()->count();
    fwtest::LogCapture log(100);
    runGrid();

    EXPECT_EQ(prompts->dialogs, QStringList{QStringLiteral("AddFixtureGrid")});
    EXPECT_EQ(w->autoSaveWrites() - writes, 1);
    EXPECT_EQ(model->m_pmus.size(), 6);
    // Waits for the copy to reach the disk; reading the path straight away could find an older
    // file.
    const QString saved = writtenAutoSavePath();
    EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("count(//PMU)")), QStringLiteral("6"));
    const int xs[] = {100, 132, 164};
    const int ys[] = {100, 132};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The column comes first in the name and both count from 1: c = 2, r = 0 is "Office
            // 3-1", expected at x = 100 + 2 * 32 = 164 and y = 100.
            const QString at = QStringLiteral("//PMU[@map_name='Office %1-%2']").arg(c + 1).arg(r + 1);
            EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("number(%1/@x)").arg(at)), QString::number(xs[c])) << qPrintable(at);
            EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("number(%1/@y)").arg(at)), QString::number(ys[r])) << qPrintable(at);
            EXPECT_EQ(fwtest::xpath(saved, QStringLiteral("string(%1/@networkid)").arg(at)), QStringLiteral("A01"));
        }
    }
    // Row-major: the first row first.
    QStringList order;
    for (PMU* p : std::as_const(model->m_pmus))
        order << p->m_mapName;
    EXPECT_EQ(order, (QStringList{"Office 1-1", "Office 2-1", "Office 3-1", "Office 1-2", "Office 2-2", "Office 3-2"}));
    for (PMU* p : std::as_const(model->m_pmus)) {
        EXPECT_EQ(p->m_EEsn, 0u);
        EXPECT_EQ(p->m_zoneId, model->getRVZonebyUUID(zone)->m_zoneId);
        // A new fixture's remembered position must already be the one it was placed at.
        EXPECT_EQ(p->mapItem()->lastPos, p->mapItem()->pos());
    }
    EXPECT_EQ(log.matching(QStringLiteral("Add Fixture Grid: adding PMU")).size(), 6);
    EXPECT_EQ(log.matching(QStringLiteral("========== UI: Add Fixture Grid Dialog closed ==========")).size(), 1);
    // Both bulk flags must be down again once the action is over.
    EXPECT_FALSE(w->isBulkChange());
    EXPECT_FALSE(model->m_bulkUpdate);

    ASSERT_EQ(w->undoStack()->count(), commands + 1);
    // Commands are numbered from 0, so the old count is the index of the new one.
    EXPECT_EQ(w->undoStack()->text(commands), QStringLiteral("Add Fixtures"));
    w->undoStack()->undo();
    EXPECT_TRUE(model->m_pmus.isEmpty());
    w->undoStack()->redo();
    EXPECT_EQ(model->m_pmus.size(), 6);
    w->undoStack()->undo();
    // A new step drops the undone grid, whose records go with it.
    choose(QStringLiteral("Next"), 1, 1);
    runGrid();
    EXPECT_EQ(model->m_pmus.size(), 1);
}

TEST_F(FixtureGridAction, NamePrefixIsCutTo26Characters)
{
    const QString prefix = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    ASSERT_EQ(prefix.size(), 30);
    choose(prefix, 1, 1);
    runGrid();
    ASSERT_EQ(model->m_pmus.size(), 1);
    // The cut takes off "0123" and the cell suffix is added afterwards, so the name is 26 + 4 = 30
    // characters long.
    EXPECT_EQ(model->m_pmus.first()->m_mapName, prefix.left(26) + QStringLiteral(" 1-1"));
}

// Nothing for a cancelled dialog or a size of 0.
TEST_F(FixtureGridAction, CancelledOrEmptyGridAddsNothing)
{
    fwtest::LogCapture log(100);
    // The choice below is a valid 2 by 2 grid, so the refusal alone must keep it out of the map.
    prompts->gridAccepted = false;
    choose(QStringLiteral("Office"), 2, 2);
    runGrid();
    EXPECT_EQ(log.matching(QStringLiteral("========== UI: Add Fixture Grid Dialog canceled ==========")).size(), 1);
    prompts->gridAccepted = true;
    choose(QStringLiteral("Office"), 0, 2);
    runGrid();
    EXPECT_TRUE(model->m_pmus.isEmpty());
    // An empty grid must not leave an undo step that does nothing.
    EXPECT_EQ(w->undoStack()->count(), 0);
}

// The crosshair steps on from the grid's corner by the width pointing right,
// the height pointing down, one step up or left.
TEST_F(FixtureGridAction, CrosshairStepsByTheDirection)
{
    struct Case
    {
        void (MapGraphicsScene::*aim)();
        QPointF after;
    };
    // With 4 columns, 3 rows and a spacing of 32 from 200: right gives 200 + 4 * 32 = 328, down
    // gives 200 + 3 * 32 = 296, and up and left give 200 - 32 = 168.
    const Case cases[] = {
        {&MapGraphicsScene::slotCrosshairRight, {328, 200}},
        {&MapGraphicsScene::slotCrosshairDown, {200, 296}},
        {&MapGraphicsScene::slotCrosshairUp, {200, 168}},
        {&MapGraphicsScene::slotCrosshairLeft, {168, 200}},
    };
    for (const Case& k : cases) {
        choose(QStringLiteral("Row"), 4, 3);
        // Set anew for each case, because the run before has moved the crosshair on.
        setCrosshair(200, 200);
        (w->scene()->*k.aim)();
        runGrid();
        EXPECT_EQ(crosshair(), k.after);
    }
}

// Grids below 30 fixtures end selected; the selection of other items stays as it was.
TEST_F(FixtureGridAction, SmallGridsEndSelected)
{
    PMU* other = mapFixture(0x42);
    QCoreApplication::processEvents();
    w->scene()->clearSelection();
    other->mapItem()->setSelected(true);

    // 6 * 5 = 30 is the first size that is no longer selected, so the earlier selection must come
    // through unchanged.
    choose(QStringLiteral("Big"), 6, 5);
    runGrid();
    EXPECT_EQ(named(QStringLiteral("Big")).size(), 30);
    EXPECT_EQ(w->scene()->selectedItems(), QList<QGraphicsItem*>{other->mapItem()});

    choose(QStringLiteral("Small"), 5, 5);
    setCrosshair(400, 400);
    runGrid();
    const QList<PMU*> small = named(QStringLiteral("Small"));
    ASSERT_EQ(small.size(), 25);
    const QList<QGraphicsItem*> selected = w->scene()->selectedItems();
    // The 25 new fixtures join the one selected before instead of replacing it.
    EXPECT_EQ(selected.size(), 26);
    EXPECT_TRUE(selected.contains(other->mapItem()));
    for (PMU* p : small)
        EXPECT_TRUE(p->mapItem()->isSelected()) << p->m_mapName.toStdString();
}

// The serial-number dialog: a label and a preset field per cell, Return and
// Enter neither accept nor close it, OK takes what was typed.
TEST_F(FixtureGridAction, SerialNumberDialog)
{
    choose(QStringLiteral("Desk"), 2, 2, true);
    bool shown = false;
    fwtest::whenModalShows([&](QWidget* modal) {
        shown = true;
        EXPECT_EQ(modal->objectName(), QStringLiteral("editGridSNDialog"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Edit Serial Numbers"));
        EXPECT_EQ(modal->parentWidget(), w.get());
        QStringList labels;
        for (QLabel* l : modal->findChildren<QLabel*>())
            labels << l->text();
        // Labels give column and row from 0, while fixture names count from 1: the cell "1,0"
        // becomes "Desk 2-1".
        EXPECT_EQ(labels, (QStringList{"0,0", "1,0", "0,1", "1,1"}));
        const QList<QLineEdit*> fields = modal->findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 4);
        for (QLineEdit* f : fields)
            EXPECT_EQ(f->text(), QStringLiteral("00000000"));
        EXPECT_EQ(fields[0]->selectedText(), QStringLiteral("00000000"));
        EXPECT_EQ(modal->findChildren<QLabel*>().first()->font().pointSize(), w->font().pointSize() - 2);
        fwtest::saveScreenshot(modal, QStringLiteral("editGridSNDialog"));

        // Tries the first field, the last field and the dialog itself. In a plain QDialog either
        // key would press the default button and close it halfway through the typing.
        for (QWidget* target : {static_cast<QWidget*>(fields[0]), static_cast<QWidget*>(fields[3]), modal}) {
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
            EXPECT_TRUE(modal->isVisible());
        }
        fields[1]->setText(QStringLiteral("00C0FFEE"));
        fields[2]->setText(QStringLiteral("  c0ffef  "));
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    runGrid();
    // Without this, a dialog that never opened would skip the checks in the handler unnoticed.
    ASSERT_TRUE(shown);
    const QList<PMU*> desks = named(QStringLiteral("Desk"));
    ASSERT_EQ(desks.size(), 4);
    EXPECT_EQ(desks[0]->m_EEsn, 0u);
    EXPECT_EQ(desks[1]->m_EEsn, 0xC0FFEEu);
    // Six hexadecimal digits are neither a serial number nor a label.
    EXPECT_EQ(desks[2]->m_EEsn, 0u);
    EXPECT_EQ(desks[3]->m_EEsn, 0u);
}

// What each typed cell gives, with duplicates of the map and of the grid skipped.
TEST_F(FixtureGridAction, SerialNumbersAndDuplicates)
{
    struct Case
    {
        const char* name;
        QList<quint64> inMap;
        QStringList typed;
        QList<quint64> serials;
        int duplicates;
    };
    // Serials are compared as numbers, so 0000ABCD and 0000abcd clash and the second cell falls
    // back to 0. Zero means no serial number and is not counted as a duplicate, even with two such
    // fixtures in the map. Text that cannot be read, like "hello", also gives 0 but is not
    // reported.
    const Case cases[] = {
        {"two cells, one serial", {}, {"0000ABCD", "0000abcd"}, {0xABCD, 0}, 1},
        {"a serial of the map", {0x1234}, {"00001234", "1235ABC"}, {0, 0x1235ABC}, 1},
        {"zeros", {0, 0}, {"00000000", "00000000"}, {0, 0}, 0},
        {"a label", {}, {"0000ABCE-XYZ-01", "hello"}, {0xABCE, 0}, 0},
    };
    int grid = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (quint64 sn : k.inMap)
            mapFixture(sn);
        // The cases share one map, so each gets its own prefix for named(). Serials stay in the
        // map too, which is why the label case uses ABCE and not the ABCD of the first.
        const QString prefix = QStringLiteral("G%1").arg(++grid);
        choose(prefix, int(k.typed.size()), 1, true);
        // The prompts object lasts for the whole test, so an earlier case's message would
        // otherwise be counted here.
        prompts->asked.clear();
        fwtest::LogCapture log(100);
        fwtest::whenModalShows([&](QWidget* modal) {
            const QList<QLineEdit*> fields = modal->findChildren<QLineEdit*>();
            for (int i = 0; i < fields.size() && i < k.typed.size(); ++i)
                fields[i]->setText(k.typed[i]);
            modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        runGrid();
        const QList<PMU*> cells = named(prefix);
        ASSERT_EQ(cells.size(), k.typed.size());
        for (int i = 0; i < cells.size(); ++i)
            EXPECT_EQ(cells[i]->m_EEsn, k.serials[i]) << i;
        EXPECT_EQ(log.matching(QStringLiteral("Duplicate SN:")).size(), k.duplicates);
        if (k.duplicates == 0) {
            EXPECT_TRUE(prompts->asked.isEmpty());
        } else {
            // One message covers the whole grid, however many cells were skipped.
            ASSERT_EQ(prompts->asked.size(), 1);
            EXPECT_EQ(prompts->asked[0].title, QStringLiteral("Duplicate Serial Number"));
            EXPECT_EQ(prompts->asked[0].text,
                      QStringLiteral("Skipped setting the serial number for %1 fixture(s) because you cannot have "
                                     "duplicate serial numbers in the map.")
                          .arg(k.duplicates));
            EXPECT_EQ(prompts->asked[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        // Only this case types a full label: its first part becomes the serial number, the other
        // two the product code.
        if (QLatin1String(k.name) == QLatin1String("a label")) {
            EXPECT_EQ(cells[0]->m_EEprodCode, platformmap_get_prodCodeRegVal(QStringLiteral("XYZ"), QStringLiteral("01")));
        }
    }
}

// Cancel in the serial-number dialog adds nothing (and frees the records).
TEST_F(FixtureGridAction, CancelledSerialNumbersAddNothing)
{
    choose(QStringLiteral("Desk"), 3, 3, true);
    const int writes = w->autoSaveWrites();
    fwtest::whenModalShows([](QWidget* modal) {
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    runGrid();
    EXPECT_TRUE(model->m_pmus.isEmpty());
    EXPECT_EQ(w->undoStack()->count(), 0);
    // An accepted grid raises this count by one; a cancelled one must not write at all.
    EXPECT_EQ(w->autoSaveWrites(), writes);
    EXPECT_FALSE(w->isModalDialogActive());
}

// Past 20 either way the serial numbers are not asked for.
TEST_F(FixtureGridAction, WideGridOpensNoSerialNumberDialog)
{
    // Serial numbers are asked for here, so the width of 21 alone must suppress the dialog.
    choose(QStringLiteral("Wide"), 21, 1, true);
    fwtest::ModalGuard guard;
    runGrid();
    EXPECT_EQ(guard.seen(), 0);
    const QList<PMU*> wide = named(QStringLiteral("Wide"));
    // The grid is still added in full, with the serial numbers left at 0.
    ASSERT_EQ(wide.size(), 21);
    for (PMU* p : wide)
        EXPECT_EQ(p->m_EEsn, 0u);
}
