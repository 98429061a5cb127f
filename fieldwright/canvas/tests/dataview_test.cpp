/*
 * Tests the data window and the tables under it: sorting, filtering, selection, tabs, buttons and
 * row heights. Records are created in an RVModel, whose container tables feed sorting proxies, and
 * those proxies are what the DataView shows. The view is built on first use, so tests of the
 * tables alone run without it. Many tests write record fields directly and then trigger a sort,
 * reset or release, since that is when the rows are read again. Others spy on view signals to tell
 * a change made with notice from a silent one.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUndoStack>
#include <limits>
#include <memory>

#include "addpmucommand.h"
#include "canvasservices.h"
#include "dataview.h"
#include "group.h"
#include "pmucontainermodel.h"
#include "rvmodel.h"
#include "../../kxlib/tests/testpmu.h"
#include "rvrule.h"
#include "rvzone.h"

namespace {

// A map model with the canvas tables, and a data view over its proxies.
class DataViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view saves its column states and current tab in the settings, so leftovers from an
        // earlier run or test could change the tab a new view opens on.
        QSettings().clear();
        m = std::make_unique<RVModel>();
        m->purge();
    }
    void TearDown() override
    {
        // The view goes first because its tables still point at proxies that belong to the model.
        view.reset();
        m.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    DataView& dataView()
    {
        if (!view) {
            view = std::make_unique<DataView>();
            // Ten proxies are handed over. The rule table has a proxy too, but no tab in this
            // view, so the tests reach it through the model.
            view->setPMUTableModel(m->m_pmuProxyModel);
            view->setZoneTableModel(m->m_zoneProxyModel);
            view->setNetworkTableModel(m->m_networkProxyModel);
            view->setGatewayTableModel(m->m_gatewayProxyModel);
            view->setKeypadTableModel(m->m_keypadProxyModel);
            view->setLevKeypadTableModel(m->m_levKeypadProxyModel);
            view->setMBGatewayTableModel(m->m_mbGatewayProxyModel);
            view->setMeterTableModel(m->m_meterProxyModel);
            view->setSensorTableModel(m->m_sensorProxyModel);
            view->setGroupTableModel(m->m_groupProxyModel);
        }
        return *view;
    }
    // The name is written after creation and without a signal, so a sort that should see it has to
    // run later.
    QUuid zone(const QString& name)
    {
        QUuid u;
        m->createRVZone(u);
        m->getRVZonebyUUID(u)->m_name = name;
        return u;
    }
    PMU* fixture(quint64 sn, const QString& name, const QUuid& zoneUuid)
    {
        auto* p = new TestPMU(sn, name);
        // EXPECT is used because a gtest ASSERT returns without a value and so cannot stand in a
        // function that returns a pointer. The fixture is passed to the model and not deleted by
        // the tests.
        EXPECT_TRUE(m->addPMU(p, zoneUuid, true));
        return p;
    }
    QStringList column(QAbstractItemModel* model, int c) const
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->data(model->index(r, c)).toString();
        return out;
    }
    QStringList tabRow()
    {
        QStringList row;
        // tabAt turns a visible position into a tab kind and gives a negative number past the last
        // tab, which ends the loop. Hidden tabs take up no position.
        for (int i = 0; dataView().tabAt(i) >= 0; ++i)
            row << DataView::tabTitle(dataView().tabAt(i));
        return row;
    }

    // The order of these members matters: the scope refers to services, and reverse destruction
    // ends the view and the model before either of them.
    CanvasServices services;
    KXServicesScope servicesScope{services};
    std::unique_ptr<RVModel> m;
    std::unique_ptr<DataView> view;
};

}  // namespace

// The model tester checks all eleven tables and their proxies while records
// come and go and the map is emptied.
TEST_F(DataViewTest, ModelTesterFindsNothingOnAnyTable)
{
    QList<QAbstractItemModel*> models;
    for (RVContainerModel* t :
         {m->m_pmuContainerModel, m->m_sensorContainerModel, m->m_gatewayContainerModel, m->m_groupContainerModel,
          m->m_keypadContainerModel, m->m_levKeypadContainerModel, m->m_mbGatewayContainerModel,
          m->m_meterContainerModel, m->m_networkContainerModel, m->m_ruleContainerModel, m->m_zoneContainerModel})
        models << t;
    for (QSortFilterProxyModel* p :
         {m->m_pmuProxyModel, m->m_sensorProxyModel, m->m_gatewayProxyModel, m->m_groupProxyModel,
          m->m_keypadProxyModel, m->m_levKeypadProxyModel, m->m_mbGatewayProxyModel, m->m_meterProxyModel,
          m->m_networkProxyModel, m->m_ruleProxyModel, m->m_zoneProxyModel})
        models << p;
    // In Fatal mode a tester aborts the program at the first broken model rule, so the test needs
    // no assertion of its own for that. The testers listen to the models' signals and must stay
    // alive through all the changes below.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (QAbstractItemModel* model : models)
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal));
    // The second round fills tables that have already been emptied once, so state left over from
    // the first purge would show up.
    for (int round = 0; round < 2; ++round) {
        const QUuid z = zone(QStringLiteral("Z"));
        for (int i = 0; i < 5; ++i)
            fixture(0x100 + i, QStringLiteral("F%1").arg(i), z);
        QUuid g;
        m->createGateway(g);
        m->createKeypad(7, QStringLiteral("K"), 0x12, QStringLiteral("10.0.0.7"), QString());
        m->createLevKeypad(QUuid::createUuid(), QStringLiteral("L"), 0x34, QString());
        m->createMBGateway(QUuid::createUuid());
        m->createMeter(QUuid::createUuid());
        // One sensor for each type number from 3 to 9, so that the sensor table has to draw every
        // one of these types.
        for (int type : {3, 4, 5, 6, 7, 8, 9})
            m->createSensor(QUuid::createUuid(), type);
        m->createGroup(1, QStringLiteral("G"));
        m->createRVNetwork(QStringLiteral("A02"));
        // Reads every cell of every model in the roles for display, decoration, tool tip, font,
        // background and foreground, and in the three user roles from 256 on. The values are
        // ignored; the reads themselves must work.
        for (QAbstractItemModel* model : models) {
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    for (int role : {0, 1, 3, 6, 8, 9, 256, 257, 258})
                        model->data(model->index(r, c), role);
        }
        // Single deletions come before the purge so that the testers see rows removed one at a
        // time as well as a table emptied at once.
        m->deletePMU(m->m_pmus.first()->m_uuid);
        m->deleteGateway(g);
        m->purge();
        // Runs the postponed deletions while the testers are still attached, so a model that kept
        // a deleted record would be touched here and not after the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(m->m_pmuContainerModel->columnCount(), 29);
    EXPECT_EQ(m->m_pmuContainerModel->rowCount(), 0);
}

TEST_F(DataViewTest, ColumnsSortByTheirKind)
{
    const QUuid z10 = zone(QStringLiteral("Zone 10"));
    const QUuid z9 = zone(QStringLiteral("Zone 9"));
    fixture(0x0A, QStringLiteral("a"), z10);
    fixture(0x09, QStringLiteral("b"), z9);
    QSortFilterProxyModel* pmus = m->m_pmuProxyModel;
    pmus->sort(2);
    EXPECT_EQ(column(pmus, 2), (QStringList{"00000009", "0000000A"}));
    pmus->sort(3);
    // Numbers inside the names count as numbers. Compared letter by letter, "Zone 10" would come
    // first because 1 is less than 9.
    EXPECT_EQ(column(pmus, 3), (QStringList{"Zone 9", "Zone 10"}));
    QSortFilterProxyModel* zones = m->m_zoneProxyModel;
    zones->sort(1);
    EXPECT_EQ(column(zones, 1), (QStringList{"Zone 9", "Zone 10"}));

    // Delays by seconds: 90 s before one hour, whatever their texts.
    m->getRVRulebyUUID(m->getRVZonebyUUID(z10)->m_ruleUuid)->m_delay = 90;
    m->getRVRulebyUUID(m->getRVZonebyUUID(z9)->m_ruleUuid)->m_delay = 3600;
    zones->sort(7);
    EXPECT_EQ(column(zones, 7), (QStringList{"01m 30s", "1h 00m 00s"}));
    // The rule table shows the same two delays in its own column 3 and has to order them alike.
    m->m_ruleProxyModel->sort(3);
    EXPECT_EQ(column(m->m_ruleProxyModel, 3), (QStringList{"01m 30s", "1h 00m 00s"}));
}

// The re-sort that follows a reset, or a change of the whole table, reads
// every row as it is then, also values changed without any announcement.
TEST_F(DataViewTest, ResortsReadTheRowsAsTheyAreThen)
{
    const QUuid z = zone(QStringLiteral("Z"));
    QSortFilterProxyModel* pmus = m->m_pmuProxyModel;
    // The sort is set while the table is still empty, so each later add is placed by it.
    pmus->sort(1);
    PMU* b = fixture(0x2, QStringLiteral("b"), z);
    fixture(0x1, QStringLiteral("c"), z);
    fixture(0x3, QStringLiteral("a"), z);
    EXPECT_EQ(column(pmus, 1), (QStringList{"a", "b", "c"}));
    // The rename is not announced, so the proxy leaves this row between a and c, where b belonged.
    // Only the reset below moves it behind c.
    b->m_mapName = QStringLiteral("d");
    fixture(0x4, QStringLiteral("e"), z);
    // An add places its own row only; a reset re-reads them all.
    m->m_pmuContainerModel->beginUpdateRVModel();
    m->m_pmuContainerModel->endUpdateRVModel();
    EXPECT_EQ(column(pmus, 1), (QStringList{"a", "c", "d", "e"}));

    // A drag of many fixtures announces the whole table once at the release.
    m->purge();
    const QUuid z2 = zone(QStringLiteral("Z2"));
    QList<PMU*> many;
    for (int i = 0; i < 80; ++i) {
        many << fixture(0x100 + i, QStringLiteral("F%1").arg(i), z2);
        // Positions start in ascending order, 0 for F0 up to 1264 for F79, and are all reversed
        // during the drag.
        many.last()->setX(16 * i);
    }
    pmus->sort(14);
    auto* table = qobject_cast<PMUContainerModel*>(m->m_pmuContainerModel);
    // The press must come before the moves and the release after them, because the release is what
    // makes the proxy sort again.
    table->slotMousePressInFixtureMovingMode();
    for (int i = 0; i < 80; ++i)
        many[i]->setX(16 * (79 - i));
    table->slotMouseReleaseInFixtureMovingMode();
    QStringList expected;
    // After the reversal F79 is at 0 and F0 at 1264, so sorting by x lists the names backwards.
    for (int i = 79; i >= 0; --i)
        expected << QStringLiteral("F%1").arg(i);
    EXPECT_EQ(column(pmus, 1), expected);
}

TEST_F(DataViewTest, GroupsSortAsTheirTree)
{
    // Each call passes the id 1, so the test does not assume which id a group got; it finds the
    // groups by name and reads B's id from the record.
    m->createGroup(1, QStringLiteral("B"));
    const quint16 b = m->getGroupByName(QStringLiteral("B"))->m_id;
    m->createGroup(1, QStringLiteral("A"));
    m->createGroup(1, QStringLiteral("B1"));
    m->getGroupByName(QStringLiteral("B1"))->m_parentId = b;
    // The list order B1, A, B (the root first).
    Group* b1 = m->getGroupByName(QStringLiteral("B1"));
    // Creation leaves root, B, A, B1. Moving B1 to index 1 and then A to index 2 gives root, B1,
    // A, B, so the child now stands before its parent in the list.
    m->m_groups.removeOne(b1);
    m->m_groups.insert(1, b1);
    Group* a = m->getGroupByName(QStringLiteral("A"));
    m->m_groups.removeOne(a);
    m->m_groups.insert(2, a);
    // Nothing here recalculates the ranks explicitly, though parent and list order were changed
    // directly. The sort must still give the tree: A before B as in the list, and B1 under B
    // despite its earlier place.
    m->m_groupProxyModel->sort(0);
    EXPECT_EQ(column(m->m_groupProxyModel, 1), (QStringList{"Root Group", "  A", "  B", "    B1"}));
    EXPECT_EQ(a->m_treeRank, 1);
    EXPECT_EQ(m->getGroupByName(QStringLiteral("B"))->m_treeRank, 2);
    EXPECT_EQ(b1->m_treeRank, 3);
    EXPECT_EQ(b1->m_treeDepth, 2);
}

TEST_F(DataViewTest, TabsAreFoundByKindAndKeepTheirOrder)
{
    EXPECT_EQ(tabRow(), (QStringList{"Fixtures", "Sensors", "Zones", "Networks", "Lighting Gateways",
                                     "Ruvela Keypads", "Vantora Keypads", "Power Gateways", "Power Meters", "Groups"}));
    EXPECT_EQ(dataView().tabAt(dataView().getActiveTab()), DataView::FixturesTab);
    // These numbers are tab kinds and not positions. Position 4 holds Lighting Gateways, which
    // stays, while the two keypad tabs, Power Gateways and Power Meters disappear.
    for (int tab : {4, 5, 6, 7})
        EXPECT_TRUE(dataView().setTabHidden(tab, true));
    // False reports that nothing changed, because this tab is hidden already.
    EXPECT_FALSE(dataView().setTabHidden(4, true));
    EXPECT_EQ(tabRow(), (QStringList{"Fixtures", "Sensors", "Zones", "Networks", "Lighting Gateways", "Groups"}));
    // The tab at position 1 is the Sensors tab, not the Zones tab that number 1 names.
    EXPECT_EQ(dataView().tabAt(1), DataView::SensorsTab);
    // A tab shown again goes to the end of the row, here after Groups, and not back to its earlier
    // place.
    EXPECT_TRUE(dataView().setTabHidden(DataView::MetersTab, false));
    EXPECT_EQ(tabRow().last(), QStringLiteral("Power Meters"));
    // 12 is not the number of a tab, so the call is refused.
    EXPECT_FALSE(dataView().setTabHidden(12, false));

    // Saving covers all ten tables, including those whose tabs are hidden at this moment.
    dataView().slotAboutToQuit();
    QSettings s;
    for (const char* key : {"pmuTableColState", "zoneTableColState", "networkTableColState", "gatewayTableColState",
                            "keypadTableColState", "levkeypadTableColState", "mbGatewayTableColState",
                            "meterTableColState", "sensorTableColState", "groupTableColState"})
        EXPECT_TRUE(s.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(s.contains(QStringLiteral("dataWindowTab")));
}

TEST_F(DataViewTest, SelectionInOneTableSilentlyClearsTheOthers)
{
    const QUuid z = zone(QStringLiteral("Z"));
    PMU* a = fixture(0x10, QStringLiteral("a"), z);
    fixture(0x11, QStringLiteral("b"), z);
    DataView& dv = dataView();
    QList<QUuid> wanted{a->m_uuid};
    QSignalSpy pmuSignal(&dv, &DataView::signalPMUSelectionChanged);
    dv.setSelectedPMUList(wanted);
    EXPECT_EQ(pmuSignal.count(), 1);
    QList<QUuid> got;
    dv.getSelectedPMUList(got);
    EXPECT_EQ(got, wanted);
    EXPECT_TRUE(dv.editButton(DataView::FixturesTab)->isEnabled());

    // Emptied so that the count below covers only what selecting a zone does to the fixtures.
    pmuSignal.clear();
    QSignalSpy zoneSignal(&dv, &DataView::signalZoneSelectionChanged);
    dv.table(DataView::ZonesTab)->selectRow(0);
    EXPECT_EQ(zoneSignal.count(), 1);
    EXPECT_EQ(pmuSignal.count(), 0);
    // got still holds the uuid from before; the getter has to replace the list's content and not
    // add to it.
    dv.getSelectedPMUList(got);
    EXPECT_TRUE(got.isEmpty());
    // The fixtures were deselected without a signal, and the button keeps the state it had.
    EXPECT_TRUE(dv.editButton(DataView::FixturesTab)->isEnabled());

    // The fixtures' Edit button, left enabled, sends an empty list.
    QSignalSpy edits(&dv, &DataView::signalEditPMUs);
    dv.editButton(DataView::FixturesTab)->click();
    ASSERT_EQ(edits.count(), 1);
    EXPECT_TRUE(edits.first().first().value<QList<QUuid>>().isEmpty());

    // An empty list clears with notice; unknown identities deselect every row.
    dv.setSelectedPMUList(wanted);
    pmuSignal.clear();
    QList<QUuid> none;
    dv.setSelectedPMUList(none);
    EXPECT_EQ(pmuSignal.count(), 1);
    QList<QUuid> strangers{QUuid::createUuid()};
    // A real row is selected first, so that the unknown uuid has a selection to remove.
    dv.setSelectedPMUList(wanted);
    dv.setSelectedPMUList(strangers);
    dv.getSelectedPMUList(got);
    EXPECT_TRUE(got.isEmpty());
}

TEST_F(DataViewTest, OneRecordEditorsNeedExactlyOneRow)
{
    m->createRVNetwork(QStringLiteral("A02"));
    m->createRVNetwork(QStringLiteral("A03"));
    DataView& dv = dataView();
    QSignalSpy edits(&dv, &DataView::signalEditNetwork);
    // With two networks selected the editor of a single record has no clear target, so the click
    // sends nothing.
    dv.table(DataView::NetworksTab)->selectAll();
    dv.editButton(DataView::NetworksTab)->click();
    EXPECT_EQ(edits.count(), 0);
    dv.table(DataView::NetworksTab)->selectRow(0);
    dv.editButton(DataView::NetworksTab)->click();
    ASSERT_EQ(edits.count(), 1);
    EXPECT_FALSE(edits.first().first().toString().isEmpty());
}

TEST_F(DataViewTest, AddButtonsActOnPressOrOnClick)
{
    DataView& dv = dataView();
    QSignalSpy fixtures(&dv, &DataView::signalNewFixture);
    QSignalSpy sensors(&dv, &DataView::signalNewTempRhSensor);
    auto* addFixtures = dv.findChild<QPushButton*>(QStringLiteral("pmuAdd_pushButton"));
    auto* addTrh = dv.findChild<QPushButton*>(QStringLiteral("tempRhSensorAdd_pushButton"));
    ASSERT_TRUE(addFixtures && addTrh);
    // Emitting pressed alone imitates a mouse button held down without release. The fixtures
    // button acts on it at once, while the sensor button waits for the full click.
    emit addFixtures->pressed();
    emit addTrh->pressed();
    EXPECT_EQ(fixtures.count(), 1);
    EXPECT_EQ(sensors.count(), 0);
    addTrh->click();
    EXPECT_EQ(sensors.count(), 1);
}

TEST_F(DataViewTest, NeverReadFixtureShowsNotAvailable)
{
    const QUuid z = zone(QStringLiteral("Z"));
    fixture(0x12, QStringLiteral("a"), z)->m_lastCommandState = 1;  // never read from its device
    RVContainerModel* t = m->m_pmuContainerModel;
    const QModelIndex fw = t->index(0, 10);
    // A value that comes from the device shows the placeholder, while the zone name and the 30s
    // delay checked below come from the map's own records and are still shown.
    EXPECT_EQ(t->data(fw).toString(), PMUContainerModel::s_PmuNotAvailableStr);
    EXPECT_EQ(t->data(t->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(t->data(t->index(0, 3)).toString(), QStringLiteral("Z"));
    EXPECT_EQ(t->data(t->index(0, 8)).toString(), QStringLiteral("30s"));
    EXPECT_EQ(t->data(t->index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Unprogrammed Fixture"));
    EXPECT_EQ(t->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("The fixture's serial number"));
    // Not every column explains itself: column 2 has a header tool tip, column 23 has none.
    EXPECT_FALSE(t->headerData(23, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(t->headerData(0, Qt::Horizontal).isValid());
}

// The sort keys a table reads from its records are those the sort rules
// derive from the cells, also for positions near a rounding boundary of the
// position text and for a fixture whose zone is gone.
TEST_F(DataViewTest, SortKeysFromTheRecordsAreThoseOfTheCells)
{
    const QUuid z10 = zone(QStringLiteral("Zone 10"));
    const QUuid z9 = zone(QStringLiteral("Zone 9"));
    m->getRVRulebyUUID(m->getRVZonebyUUID(z9)->m_ruleUuid)->m_delay = 3600;
    const double positions[] = {0.0,       -0.0,      5,         12,        7.5,       -3,        0.4999996,
                                0.9999996, 9.999996,  9.9999949, 99999.95,  99999.97,  99999.7,   100000.5,
                                123456.4,  999999.4,  999999.5,  1e6,       -1e7,      1e-5,      -2.5e-7,
                                65535.999, 4095.0001, 1.0 / 3,   -654321.5, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    int i = 0;
    for (const double x : positions) {
        // The first serial is 0. Of the others, two in three go past 32 bits: i = 1 gives
        // 0x10000000B, while i = 3 gives 0x0D. The names carry leading, doubled and trailing
        // spaces that a text key must keep.
        PMU* p = fixture(i == 0 ? 0 : 0x0A + quint64(i) + 0x100000000ull * (i % 3),QStringLiteral("  F%1 x  %2 ").arg(i).arg(20 - i),
                         i % 2 ? z9 : z10);
        p->setX(x);
        p->setY(-x * 3);
        // Only four different descriptions, so many rows share the same text key.
        p->m_description = QStringLiteral("d%1").arg(i % 4);
        ++i;
    }
    // The zone id is overwritten after the add with a number that neither zone was given here, so
    // the zone lookup for this row finds nothing.
    fixture(0x77, QStringLiteral("lost"), z9)->m_zoneId = 0x6FFF;

    const auto* table = qobject_cast<const CanvasTableModel*>(m->m_pmuContainerModel);
    ASSERT_NE(table, nullptr);
    // Derives the number from the cell's text. "12" gives 12, while "7.5" is no whole number and
    // counts as 0. "-3" is read as signed and then wraps to 18446744073709551613, so negative
    // numbers rank above all positive ones.
    const auto numberOf = [](const QString& text, int base) -> quint64 {
        bool ok = false;
        if (base == 10) {
            const qint64 v = text.toLongLong(&ok);
            return ok ? quint64(v) : 0;
        }
        const quint64 v = text.toULongLong(&ok, 16);
        return ok ? v : 0;
    };
    using As = CanvasTableModel::SortAs;
    // States how each column is meant to be compared. It has to agree with the proxy's own rules,
    // since the test asks the table for a key of exactly this kind.
    const auto asOf = [](int column) {
        switch (column) {
        case 0: return As::Role1;
        case 2: return As::Hex;
        case 6: case 7: case 14: case 15: return As::Decimal;
        case 8: return As::Role2;
        default: return As::Text;
        }
    };
    int fromFields = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            CanvasTableModel::SortKey key;
            const As as = asOf(column);
            // False means that the table offers no key from its fields for this cell. Such cells
            // are skipped here and only lower the count checked at the end.
            if (!table->sortKey(row, column, as, key))
                continue;
            ++fromFields;
            const QModelIndex cell = table->index(row, column);
            const QString text = table->data(cell).toString();
            // Each kind fills a different member of the key: text, number or rank. Only the one
            // that belongs to the kind is compared.
            switch (as) {
            case As::Text: EXPECT_EQ(key.text, text) << row << " " << column; break;
            case As::Decimal: EXPECT_EQ(key.number, numberOf(text, 10)) << row << " " << column << " " << qPrintable(text); break;
            case As::Hex: EXPECT_EQ(key.number, numberOf(text, 16)) << row << " " << column; break;
            case As::Role1: EXPECT_EQ(key.rank, table->data(cell, Qt::UserRole + 1).toInt()) << row; break;
            case As::Role2: EXPECT_EQ(key.rank, table->data(cell, Qt::UserRole + 2).toInt()) << row; break;
            }
        }
    }
    // Nearly every key of the sorted columns came from the fields.
    EXPECT_GT(fromFields, 10 * table->rowCount());

    // The sorts order the rows as the cells' texts would.
    QSortFilterProxyModel* pmus = m->m_pmuProxyModel;
    pmus->sort(14);
    quint64 last = 0;
    for (int r = 0; r < pmus->rowCount(); ++r) {
        // Compared as unsigned, like the keys: texts that are not whole numbers count as 0 and
        // come first, wrapped negatives come last.
        const quint64 x = numberOf(pmus->data(pmus->index(r, 14)).toString(), 10);
        EXPECT_LE(last, x) << r;
        last = x;
    }
}

// Rows are selected by their records' uuids through the table model, in a
// sorted and filtered table: hidden rows and rows without an identity stay
// unselected, and one notice follows.
TEST_F(DataViewTest, SelectionFindsRowsThroughTheModel)
{
    const QUuid z = zone(QStringLiteral("Z"));
    QList<PMU*> all;
    for (int i = 0; i < 20; ++i)
        all << fixture(0x100 + i, QStringLiteral("F%1").arg(i), z);
    PMU* lost = fixture(0x200, QStringLiteral("F1 lost"), z);
    // The name "F1 lost" passes the filter set below, so this row is visible. It stays unselected
    // because it shows no identity, not because it is hidden.
    lost->m_zoneId = 0x6FFF;
    DataView& dv = dataView();
    QSortFilterProxyModel* pmus = m->m_pmuProxyModel;
    pmus->sort(1, Qt::DescendingOrder);
    pmus->setFilterKeyColumn(1);
    pmus->setFilterFixedString(QStringLiteral("F1"));  // F1 and F10 to F19
    const auto selected = [&] {
        QList<QUuid> got;
        dv.getSelectedPMUList(got);
        // A set, because the view may return the uuids in row order and not in the order they were
        // asked for.
        return QSet<QUuid>(got.cbegin(), got.cend());
    };
    QSignalSpy notices(&dv, &DataView::signalPMUSelectionChanged);

    // F3 is hidden by the filter and the lost fixture has no identity, so only F12 and F15 remain,
    // with one signal for the whole call.
    QList<QUuid> few{all[3]->m_uuid, all[12]->m_uuid, all[15]->m_uuid, lost->m_uuid};
    dv.setSelectedPMUList(few);
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(selected(), (QSet<QUuid>{all[12]->m_uuid, all[15]->m_uuid}));

    QList<QUuid> many;
    QSet<QUuid> shown;
    // Ten even-numbered fixtures are asked for, but only F10, F12, F14, F16 and F18 pass the
    // filter.
    for (int i = 0; i < 20; i += 2) {
        many << all[i]->m_uuid;
        if (i >= 10)
            shown << all[i]->m_uuid;
    }
    many << lost->m_uuid;
    dv.setSelectedPMUList(many);
    EXPECT_EQ(selected(), shown);
    QList<QUuid> one{all[19]->m_uuid};
    dv.setSelectedPMUList(one);
    EXPECT_EQ(selected(), QSet<QUuid>{all[19]->m_uuid});
    // Descending names: F19 is the first row, the one scrolled to.
    EXPECT_EQ(pmus->data(pmus->index(0, 1)).toString(), QStringLiteral("F19"));

    // In a lookup scope one uuid's rows are the model's: a uuid two fixtures
    // share selects both rows, one whose row shows no identity none.
    all[17]->m_uuid = all[13]->m_uuid;
    // The scope lasts to the end of the test, so both selections below are made inside it.
    const RVModel::LookupScope scope(m.get());
    QItemSelectionModel* rows = dv.findChild<QTableView*>(QStringLiteral("pmuTableView"))->selectionModel();
    QList<QUuid> twin{all[13]->m_uuid};
    dv.setSelectedPMUList(twin);
    // Rows are counted here because selected() merges equal uuids into one entry and cannot show
    // that both rows were taken.
    EXPECT_EQ(rows->selectedRows().size(), 2);
    EXPECT_EQ(selected(), QSet<QUuid>{all[13]->m_uuid});
    QList<QUuid> lostOnly{lost->m_uuid};
    dv.setSelectedPMUList(lostOnly);
    // Asking only for the row without identity must also drop the two rows selected before.
    EXPECT_FALSE(rows->hasSelection());
}

// Every row of a table has the one height, the rows added since the last
// call too; a row of another height gets it again.
TEST_F(DataViewTest, RowsKeepTheirOneHeight)
{
    const QUuid z = zone(QStringLiteral("Z"));
    for (int i = 0; i < 3; ++i)
        fixture(0x100 + i, QStringLiteral("F%1").arg(i), z);
    DataView& dv = dataView();
    QTableView* table = dv.table(DataView::FixturesTab);
    const auto heights = [&] {
        QList<int> out;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            out << table->rowHeight(r);
        return out;
    };
    dv.resizeRowsToContents(table);
    // Parentheses make a list of three entries of 22; braces would make the two entries 3 and 22.
    EXPECT_EQ(heights(), QList<int>(3, 22));
    fixture(0x200, QStringLiteral("Late"), z);
    dv.resizeRowsToContents(table);
    EXPECT_EQ(heights(), QList<int>(4, 22));
    // A height changed by hand, on a row that an earlier call had already set, must be found and
    // put back to 22.
    table->setRowHeight(1, 40);
    dv.resizeRowsToContents(table);
    EXPECT_EQ(heights(), QList<int>(4, 22));
    EXPECT_TRUE(table->verticalHeader()->isHidden());
}

// An added fixture's row goes where the table's sort and filter place it; the
// table keeps its selected rows and its current row, and the undo of the add
// takes out that one row again.
TEST_F(DataViewTest, AnAddIsOneRowInItsSortedPlace)
{
    struct Case
    {
        int column;
        Qt::SortOrder order;
        quint64 sn;
        const char* name;
        QStringList shown;  // names, as the table shows them after the add
    };
    // Each case adds one fixture to Lamp b, d and f with serials 0x20, 0x40 and 0x60. In the third
    // case the serial column decides: 0x50 puts Lamp a between d and f, although its name would
    // come first.
    const Case cases[] = {
        {1, Qt::AscendingOrder, 0x30, "Lamp c", {"Lamp b", "Lamp c", "Lamp d", "Lamp f"}},
        {1, Qt::DescendingOrder, 0x50, "Lamp e", {"Lamp f", "Lamp e", "Lamp d", "Lamp b"}},
        {2, Qt::AscendingOrder, 0x50, "Lamp a", {"Lamp b", "Lamp d", "Lamp a", "Lamp f"}},
        {1, Qt::AscendingOrder, 0x10, "Lamp 0", {"Lamp 0", "Lamp b", "Lamp d", "Lamp f"}},
        {1, Qt::AscendingOrder, 0x70, "Lamp z", {"Lamp b", "Lamp d", "Lamp f", "Lamp z"}},
        {1, Qt::AscendingOrder, 0x30, "Desk c", {"Lamp b", "Lamp d", "Lamp f"}},  // the filter hides it
    };
    DataView& dv = dataView();
    QTableView* table = dv.findChild<QTableView*>(QStringLiteral("pmuTableView"));
    auto* filter = dv.findChild<QLineEdit*>(QStringLiteral("pmuFilter_lineEdit"));
    ASSERT_TRUE(table && filter);
    QAbstractItemModel* shown = table->model();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filter->clear();
        m->purge();
        const QUuid z = zone(QStringLiteral("Hall"));
        fixture(0x60, QStringLiteral("Lamp f"), z);
        PMU* d = fixture(0x40, QStringLiteral("Lamp d"), z);
        fixture(0x20, QStringLiteral("Lamp b"), z);
        fixture(0x35, QStringLiteral("Desk a"), z);
        table->sortByColumn(c.column, c.order);
        // Lower case still matches the names, and it hides Desk a, so three of the four fixtures
        // are shown.
        filter->setText(QStringLiteral("lamp"));
        const QStringList before = column(shown, 1);
        ASSERT_EQ(before.size(), 3);
        QList<QUuid> selected{d->m_uuid};
        dv.setSelectedPMUList(selected);
        // NoUpdate moves the current cell without touching the selection, so that the two can be
        // checked separately.
        table->selectionModel()->setCurrentIndex(shown->index(before.indexOf("Lamp d"), 1),
                                                 QItemSelectionModel::NoUpdate);
        const auto keeps = [&] {
            QList<QUuid> got;
            dv.getSelectedPMUList(got);
            EXPECT_EQ(got, selected);
            EXPECT_EQ(table->currentIndex().data().toString(), QStringLiteral("Lamp d"));
        };
        // The spies are made after the set-up, so they count only what the command does.
        QSignalSpy resets(shown, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(shown, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(shown, &QAbstractItemModel::rowsRemoved);
        const bool visible = c.shown.size() > before.size();
        // This is -1 when the filter hides the new fixture, so it is used only under visible. In
        // the first case Lamp c is at 1.
        const int at = int(c.shown.indexOf(QLatin1String(c.name)));

        QUndoStack stack;
        // push runs the command at once and the stack takes ownership of it, so the fixture is
        // already in the table when the next line reads it.
        stack.push(new AddPMUCommand(m.get(), new TestPMU(c.sn, QLatin1String(c.name)), z, QString()));
        EXPECT_EQ(column(shown, 1), c.shown);
        keeps();
        ASSERT_EQ(inserted.count(), visible ? 1 : 0);
        if (visible) {
            // The signal carries parent, first row and last row. Dropping the parent leaves the
            // range, which must be the one new row.
            EXPECT_EQ(inserted[0].mid(1), (QVariantList{at, at}));
        }

        stack.undo();
        EXPECT_EQ(column(shown, 1), before);
        // The undo takes out only the added fixture; the three lamps and the hidden Desk a stay in
        // the table.
        EXPECT_EQ(m->m_pmuContainerModel->rowCount(), 4);
        keeps();
        ASSERT_EQ(removed.count(), visible ? 1 : 0);
        if (visible) {
            EXPECT_EQ(removed[0].mid(1), (QVariantList{at, at}));
        }

        stack.redo();
        EXPECT_EQ(column(shown, 1), c.shown);
        // Checked after add, undo and redo together. A model reset would give the same names but
        // lose the selection and the current cell.
        EXPECT_EQ(resets.count(), 0);
    }
    filter->clear();
}
