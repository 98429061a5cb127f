// The compare page of the cloud platform dialog: the rows that the download
// and the open map give, the ignore boxes, select-all and sorting, and the
// apply to the open map.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "gateway.h"
#include "group.h"
#include "kxaiosensor.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "rvzone.h"
#include "sensor.h"
#include "tcpembergateway.h"
#include "temprhsensor.h"
#include "vantorakit.h"

using Json = nlohmann::json;

namespace {

// Platform networks of the kit: nw1 A01 (zone 80), nw2 A01E (81), nw3 B03 (82).
Json node(const std::string& name, int type, double x, double y, quint64 sn, const std::string& network)
{
    // The id carries the serial in decimal: 0x1000 becomes "nd4096". Other records that refer to a
    // node must use that form.
    Json n = {{"type", "nodes"},
              {"id", "nd" + std::to_string(sn)},
              {"attributes", {{"name", name}, {"node_type", type}, {"pos_x", x}, {"pos_y", y}, {"sn", sn}}}};
    // An empty network leaves the relationship out altogether instead of sending an empty id.
    if (!network.empty())
        n["relationships"]["network"]["data"] = {{"type", "networks"}, {"id", network}};
    return n;
}

Json gateway(const std::string& name, double x, double y, quint64 sn, const std::string& network)
{
    // The doubled braces matter. A list of pairs becomes a JSON object, while a lone {"data", x}
    // with two elements would become an array.
    return {{"type", "gateways"},
            {"id", "gw" + std::to_string(sn)},
            {"attributes", {{"name", name}, {"pos_x", x}, {"pos_y", y}, {"sn", sn}}},
            {"relationships", {{"network", {{"data", {{"type", "networks"}, {"id", network}}}}}}}};
}

// One table row as plain values: the three visible texts, the command kept behind the item, and
// the state of the check box. Whole tables can then be compared with a single EXPECT_EQ.
struct Row
{
    QString item;
    QString vantora;
    QString fieldwright;
    QString command;
    bool checked = false;

    bool operator==(const Row&) const = default;
};

// Lets Google Test print rows readably when a comparison fails. It has to live in the namespace of
// Row to be found.
std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << '{' << r.item.toStdString() << " | " << r.vantora.toStdString() << " | "
              << r.fieldwright.toStdString() << " | " << r.command.toStdString() << " | " << r.checked << '}';
}

}  // namespace

// Shared steps for the compare page. A test first sets the platform's replies with the serve
// methods and fills the open map with the openX methods, then calls open() and compare(), and
// finally reads the table through rows(), items(), rowOf() and box(). The replies must be in place
// before compare() runs the queue. A test that serves no gateways gets the two that the kit
// supplies.
class VantoraCompareTest : public VantoraDialogTest
{
protected:
    void SetUp() override
    {
        VantoraDialogTest::SetUp();
        // The open map as a map file gives it: its root group first.
        model.purge();
    }
    void serveNodes(const std::vector<Json>& nodes)
    {
        // The reply is tied to this exact path and query, so it answers only for site st2 and area
        // ar5.
        backend->on("GET", "/api/v1/nodes?site_id=st2&area_id=ar5", listReply(Json{{"data", nodes}}.dump()));
    }
    void serveGateways(const std::vector<Json>& gateways)
    {
        backend->on("GET", "/api/v1/gateways?site_id=st2&area_id=ar5", listReply(Json{{"data", gateways}}.dump()));
    }
    RVZone* openZone(const QString& nwid)
    {
        // Makes a new zone on each call, even for a network that already has one. Tests use this
        // to put two zones on the same network.
        RVZone* zone = model.createNewZone();
        zone->m_networkId = nwid;
        return zone;
    }
    PMU* openFixture(quint64 sn, const QString& name, double x, double y, RVZone* zone)
    {
        auto* pmu = new PMU_Remote;
        pmu->m_EEsn = sn;
        // Both names get the same text, because a platform node has one name that is compared with
        // each of them. A test that needs a difference in the stored name alone overwrites
        // m_EEname afterwards.
        pmu->m_mapName = name;
        pmu->m_EEname = name;
        pmu->setX(x);
        pmu->setY(y);
        // Copied from the zone so that the fixture and its zone name the same network.
        pmu->m_networkId = zone->m_networkId;
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(model.addPMU(pmu, zone->m_uuid));
        return pmu;
    }
    Sensor* openSensor(Sensor* sensor, quint64 sn, const QString& name, double x, double y, RVZone* zone)
    {
        sensor->m_EEsn = sn;
        sensor->m_mapName = name;
        sensor->m_EEname = name;
        sensor->setX(x);
        sensor->setY(y);
        sensor->m_networkId = zone->m_networkId;
        // addSensor takes no zone, unlike addPMU, so the link has to be set on the sensor
        // beforehand.
        sensor->m_zoneId = zone->m_zoneId;
        EXPECT_TRUE(model.addSensor(sensor));
        return sensor;
    }
    Gateway* openGateway(quint64 sn, const QString& name, double x, double y, const QString& nwid)
    {
        // A gateway is given a network id and no zone, so a test can add one without calling
        // openZone first.
        auto* g = new TCPEmberGateway(QStringLiteral("0.0.0.0"), 26);
        g->setSN(sn);
        g->setName(name);
        g->setX(x);
        g->setY(y);
        g->m_networkId = nwid;
        EXPECT_TRUE(model.addGateway(g));
        return g;
    }
    void compare()
    {
        press("compare_pushButton");
        // The press starts the download, and the table can be read only once the queue has run.
        // The page check below shows that the compare page was really reached.
        ASSERT_TRUE(runQueue());
        ASSERT_EQ(driver->find<QStackedWidget>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
                  QStringLiteral("compare_page"));
    }
    QTableWidget* table() const { return driver->find<QTableWidget>(QStringLiteral("tableWidget")); }
    QCheckBox* box(int row) const
    {
        // The check box sits inside a holder widget, so the cell widget itself is not the box. A
        // row without a holder gives null, which rows() reports as unchecked.
        QWidget* holder = table()->cellWidget(row, 0);
        return holder ? holder->findChild<QCheckBox*>() : nullptr;
    }
    // The rows as shown, top to bottom.
    std::vector<Row> rows() const
    {
        std::vector<Row> out;
        QTableWidget* t = table();
        for (int r = 0; r < t->rowCount(); ++r) {
            QCheckBox* b = box(r);
            // Column 1 names the record, column 2 is the platform's side and column 3 the open
            // map's. The command is stored under Qt::UserRole of the column 1 item and so travels
            // with it when the table is sorted.
            out.push_back({t->item(r, 1)->text(), t->item(r, 2)->text(), t->item(r, 3)->text(),
                           t->item(r, 1)->data(Qt::UserRole).toString(), b && b->isChecked()});
        }
        return out;
    }
    std::vector<QString> items() const
    {
        std::vector<QString> out;
        for (const Row& r : rows())
            out.push_back(r.item);
        return out;
    }
    int rowOf(const QString& item) const
    {
        // Gives the row as shown at this moment. After a sort or a new fill the number must be
        // looked up again.
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->item(r, 1)->text() == item)
                return r;
        return -1;
    }
    bool isRed(int row, int column) const
    {
        return table()->item(row, column)->foreground().color() == QColor(255, 0, 0);
    }
    void pressTool(const char* name)
    {
        auto* b = driver->find<QToolButton>(QLatin1String(name));
        ASSERT_TRUE(b);
        // Emits pressed directly, so a handler connected to clicked would not run.
        emit b->pressed();
    }
};

TEST(VantoraPositionText, SixSignificantDigits)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"}, {100, "100"}, {1234567, "1.23457e+06"}, {0.00001, "1e-05"}, {0.0001, "0.0001"},
        {123456, "123456"}, {-2.25, "-2.25"}, {0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VantoraDialog::positionText(c.value).toStdString(), c.text) << c.value;
}

// Every row kind, the pieces of each side in their order, and red for the missing side.
TEST_F(VantoraCompareTest, RowsOfEachKindWithTheirPieces)
{
    // Node type 0 arrives as a fixture, while types 1, 4 and 5 arrive as sensors. Lamp A and its
    // partner in the open map share Y=20 and the network A01E, so only the name and X may appear
    // in its row.
    serveNodes({node("Lamp A", 0, 10.5, 20, 0x1000, "nw2"), node("Lamp P", 0, 0, 0, 0x1001, "nw2"),
                node("Temp", 1, 1, 2, 0x3000, "nw3"), node("IO new", 4, 0, 0, 0x3001, "nw1"),
                // Same serial as an open-map fixture, but a sensor: not matched.
                node("Cord", 5, 0, 0, 0x2000, "nw1")});
    serveGateways({gateway("GW A", 5, 6, 0x5000, "nw3")});
    RVZone* a01 = openZone(QStringLiteral("A01"));
    RVZone* a01e = openZone(QStringLiteral("A01E"));
    RVZone* b03 = openZone(QStringLiteral("B03"));
    openFixture(0x1000, QStringLiteral("Lamp B"), 1234567, 20, a01e);
    // Serial 0x2000 gives two rows, a fixture that only the open map has and a sensor that only
    // the platform has, because records are matched within their own kind.
    openFixture(0x2000, QStringLiteral("Mine"), 3, 4, a01);
    // One binary digit away from the platform's 1.
    openSensor(new TempRhSensor, 0x3000, QStringLiteral("Temp"), std::nextafter(1.0, 2.0), 2, b03);
    openSensor(new KXAIOSensor, 0x3001, QStringLiteral("IO old"), 0, 0, a01);
    // The name alone differs, and gateway names are ignored by default.
    openGateway(0x5000, QStringLiteral("GW B"), 5, 6, QStringLiteral("B03"));
    openGateway(0x6000, QStringLiteral("Spare"), 0, 0, QStringLiteral("A01"));
    open();
    compare();

    // Fixtures come first, then sensors, then gateways. Within the fixtures the platform's records
    // stand in reply order, followed by those only the open map has. The X of sensor 3000 reads 1
    // on both sides, yet the row exists because the comparison uses the full value and not the
    // shown text. The command tells the direction: Patch for a record on both sides, FdCreate for
    // one the open map lacks, VnCreate for one the platform lacks.
    const std::vector<Row> expected = {
        {"Fixture 00001000", "MAPName=\"Lamp A\"  X=10.5  ", "MAPName=\"Lamp B\"  X=1.23457e+06  ",
         "PatchFixture 00001000", true},
        {"Fixture 00001001", "Exists", "Does not exist", "FdCreateFixture 00001001", true},
        {"Fixture 00002000", "Does not exist", "Exists", "VnCreateNode 00002000", true},
        {"Sensor 00003000", "X=1  ", "X=1  ", "PatchSensor 00003000", true},
        {"Sensor 00003001", "MAPName=\"IO new\"  EEName=\"IO new\"  ", "MAPName=\"IO old\"  EEName=\"IO old\"  ",
         "PatchSensor 00003001", true},
        {"Sensor 00002000", "Exists", "Does not exist", "FdCreateSensor 00002000", true},
        {"Gateway 00006000", "Does not exist", "Exists", "VnCreateGateway 00006000", true},
    };
    EXPECT_EQ(rows(), expected);
    // Pairs of row and column, counted from 0. Row 1 lacks the record in the open map, hence
    // column 3; row 2 lacks it on the platform, hence column 2. Patch rows have no red cell.
    const std::vector<std::pair<int, int>> red = {{1, 3}, {2, 2}, {5, 3}, {6, 2}};
    for (int r = 0; r < table()->rowCount(); ++r)
        for (int c = 1; c <= 3; ++c) {
            // Every text cell is checked, so a red cell in the wrong place fails as well as a
            // missing one.
            const bool want = std::find(red.begin(), red.end(), std::make_pair(r, c)) != red.end();
            EXPECT_EQ(isRed(r, c), want) << r << "," << c;
        }
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("vantoradialog_compare_rows"));
}

// A record on both sides that agrees in every compared value gives no row.
TEST_F(VantoraCompareTest, AgreeingSiteGivesAnEmptyTable)
{
    serveNodes({node("Lamp", 0, 1.5, 2.5, 0x1000, "nw2"), node("Temp", 1, 3, 4, 0x3000, "nw3")});
    serveGateways({gateway("GW", 5, 6, 0x5000, "nw3")});
    // The zone's network has to match the platform's too: nw2 is A01E here, and nw3 is B03 for the
    // sensor and the gateway.
    openFixture(0x1000, QStringLiteral("Lamp"), 1.5, 2.5, openZone(QStringLiteral("A01E")));
    openSensor(new TempRhSensor, 0x3000, QStringLiteral("Temp"), 3, 4, openZone(QStringLiteral("B03")));
    openGateway(0x5000, QStringLiteral("GW"), 5, 6, QStringLiteral("B03"));
    open();
    compare();
    EXPECT_EQ(table()->rowCount(), 0);
    // Nothing to toggle, nothing to apply.
    pressTool("check_toolButton");
    // The spy must exist before the press, or the signal would be missed. Apply ends the dialog
    // through rejected, even when it had work to do, as the later tests show.
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    press("applyFd_pushButton");
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 0);
}

// Stored names of fixtures and gateways' names count only while their box is unchecked;
// a sensor's stored name always counts.
TEST_F(VantoraCompareTest, IgnoreBoxesDecideWhetherNamesCount)
{
    serveNodes({node("Lamp", 0, 0, 0, 0x1000, "nw2"), node("Temp", 1, 0, 0, 0x3000, "nw3")});
    serveGateways({gateway("GW A", 0, 0, 0x5000, "nw3")});
    RVZone* a01e = openZone(QStringLiteral("A01E"));
    RVZone* b03 = openZone(QStringLiteral("B03"));
    // Changed after the helper has set both names alike, so the stored name is the only difference
    // left.
    openFixture(0x1000, QStringLiteral("Lamp"), 0, 0, a01e)->m_EEname = QStringLiteral("Old lamp");
    openSensor(new TempRhSensor, 0x3000, QStringLiteral("Temp"), 0, 0, b03)->m_EEname = QStringLiteral("Temp dev");
    openGateway(0x5000, QStringLiteral("GW B"), 0, 0, QStringLiteral("B03"));
    const Row fixtureRow{"Fixture 00001000", "EEName=\"Lamp\"  ", "EEName=\"Old lamp\"  ", "PatchFixture 00001000", true};
    const Row sensorRow{"Sensor 00003000", "EEName=\"Temp\"  ", "EEName=\"Temp dev\"  ", "PatchSensor 00003000", true};
    const Row gatewayRow{"Gateway 00005000", "EEName=\"GW A\"  ", "EEName=\"GW B\"  ", "PatchGateway 00005000", true};
    // All four settings of the two boxes. The sensor row is in each result, the fixture row needs
    // the first box off and the gateway row the second.
    const struct
    {
        bool ignoreEE;
        bool ignoreGatewayName;
        std::vector<Row> rows;
    } cases[] = {
        {true, true, {sensorRow}},
        {false, true, {fixtureRow, sensorRow}},
        {true, false, {sensorRow, gatewayRow}},
        {false, false, {fixtureRow, sensorRow, gatewayRow}},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ignoreEE << c.ignoreGatewayName);
        // Both boxes are set before the compare, because the rows are built according to them.
        driver->find<QCheckBox>(QStringLiteral("ignoreEEDifferences_checkBox"))->setChecked(c.ignoreEE);
        driver->find<QCheckBox>(QStringLiteral("ignoreGatewayNameDifferences_checkBox"))->setChecked(c.ignoreGatewayName);
        compare();
        EXPECT_EQ(rows(), c.rows);
        // Leaves the compare page so that the next pass can start a new compare from the page
        // before it.
        press("back_pushButton");
    }
}

TEST_F(VantoraCompareTest, SelectAllChecksOrUnchecksEveryRow)
{
    serveNodes({node("A", 0, 0, 0, 0x1001, "nw2"), node("B", 0, 0, 0, 0x1002, "nw2"), node("C", 1, 0, 0, 0x3000, "nw3")});
    open();
    compare();
    ASSERT_EQ(table()->rowCount(), 5);  // and the two platform-only gateways of the kit
    // Reads the boxes anew on each call, so that every check sees the state after the latest
    // press.
    auto states = [&] {
        std::vector<bool> out;
        for (const Row& r : rows())
            out.push_back(r.checked);
        return out;
    };
    // All rows start checked, so the first press clears them and the second checks them again.
    pressTool("check_toolButton");
    EXPECT_EQ(states(), std::vector<bool>(5, false));
    pressTool("check_toolButton");
    EXPECT_EQ(states(), std::vector<bool>(5, true));
    // With one of five boxes off, the press must check all of them. Flipping each box would leave
    // four off, and clearing would leave none on.
    box(0)->setChecked(false);
    pressTool("check_toolButton");
    EXPECT_EQ(states(), std::vector<bool>(5, true));
}

// Sorting moves each row with its check box and its command, also through a new fill;
// the apply leaves out exactly the unchecked row's record and tells the host once.
TEST_F(VantoraCompareTest, SortedTableAppliesEachRowsOwnRecord)
{
    serveNodes({node("Lamp", 0, 1, 2, 0x1001, "nw2"), node("Temp", 1, 3, 4, 0x3000, "nw3")});
    serveGateways({gateway("GW", 5, 6, 0x5000, "nw3"), gateway("GW 2", 7, 8, 0x5001, "nw3")});
    open();
    compare();
    EXPECT_EQ(items(), (std::vector<QString>{"Fixture 00001001", "Sensor 00003000", "Gateway 00005000",
                                             "Gateway 00005001"}));
    // Sorts by the text of column 1, descending, so the kinds come out as Sensor, Gateway, Fixture
    // and serial 5001 stands before 5000.
    table()->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    const std::vector<QString> sorted = {"Sensor 00003000", "Gateway 00005001", "Gateway 00005000",
                                         "Fixture 00001001"};
    EXPECT_EQ(items(), sorted);
    // A new fill under the sort in force.
    press("back_pushButton");
    compare();
    EXPECT_EQ(items(), sorted);
    // The part after the space is the serial, as in "Gateway 00005001". A command ending in
    // another serial would mean that the command had parted from its row.
    for (const Row& r : rows())
        EXPECT_TRUE(r.command.endsWith(r.item.section(QLatin1Char(' '), 1))) << r;

    // Fourth when filled, second as shown.
    const int row = rowOf(QStringLiteral("Gateway 00005001"));
    ASSERT_EQ(row, 1);
    // Apply must go by the record of the row. Going by the fill order would leave out the second
    // record, sensor 3000, instead of gateway 5001.
    box(row)->setChecked(false);
    fwtest::saveScreenshot(dialog.get(), QStringLiteral("vantoradialog_compare_sorted"));
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    press("applyFd_pushButton");
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(model.getPMUbySN(0x1001));
    EXPECT_TRUE(model.getSensorBySN(0x3000));
    EXPECT_TRUE(model.getGatewayBySN(0x5000));
    EXPECT_FALSE(model.getGatewayBySN(0x5001));
    // A record that is not applied stays with the downloaded set, which goes on owning it.
    EXPECT_TRUE(dialog->downloadedSet()->getGatewayBySN(0x5001));
    // Three records were applied, yet the host gets a single call.
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("slotMapChanged")});
}

// The platform's records move into the open map: zones found or made by network,
// the network of a gateway made, a patch copying names, position and network. The
// records the open map took are gone from the downloaded set, so that the dialog's
// end and a purge of the open map each delete every record once.
TEST_F(VantoraCompareTest, ApplyMovesThePlatformRecordsIntoTheOpenMap)
{
    serveNodes({node("Lamp A", 0, 10.5, 20, 0x1000, "nw2"), node("P1", 0, 1, 1, 0x1001, "nw2"),
                node("P2", 0, 2, 2, 0x1002, "nw2"), node("P3", 0, 3, 3, 0x1003, "nw3"),
                node("Sensor P", 1, 4, 4, 0x3002, "nw1")});
    serveGateways({gateway("GW P", 5, 6, 0x5001, "nw3")});
    // Two zones share the network B03, so that the choice between them can be tested. P3 must land
    // in the one created first.
    RVZone* first = openZone(QStringLiteral("B03"));
    openZone(QStringLiteral("B03"));
    // The fixture starts on A01 while the platform has it on nw2, which is A01E. The patch must
    // therefore change its network as well as its names and position.
    PMU* patched = openFixture(0x1000, QStringLiteral("Old"), 0, 0, openZone(QStringLiteral("A01")));
    patched->m_EEname = QStringLiteral("Old device");
    // Counted after the three zones above were made. Only A01E has no zone yet, so exactly one
    // more is expected.
    const qsizetype zonesBefore = model.m_zones.size();
    open();
    compare();
    // One patch, four new nodes and one new gateway.
    ASSERT_EQ(table()->rowCount(), 6);
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    press("applyFd_pushButton");
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("slotMapChanged")});

    // P1 and P2 share the one zone made for A01E; P3 joins the first B03 zone, the sensor the A01 zone.
    ASSERT_EQ(model.m_zones.size(), zonesBefore + 1);
    PMU* p1 = model.getPMUbySN(0x1001);
    PMU* p2 = model.getPMUbySN(0x1002);
    PMU* p3 = model.getPMUbySN(0x1003);
    ASSERT_TRUE(p1 && p2 && p3);
    ASSERT_TRUE(model.getRVZonebyID(p1->m_zoneId));
    EXPECT_EQ(model.getRVZonebyID(p1->m_zoneId)->m_networkId, QStringLiteral("A01E"));
    // Had each record made its own zone, P1 and P2 would sit in two zones for A01E, and the count
    // above would be one too high.
    EXPECT_EQ(p2->m_zoneId, p1->m_zoneId);
    EXPECT_EQ(p3->m_zoneId, first->m_zoneId);
    Sensor* sensor = model.getSensorBySN(0x3002);
    ASSERT_TRUE(sensor);
    ASSERT_TRUE(model.getRVZonebyID(sensor->m_zoneId));
    EXPECT_EQ(model.getRVZonebyID(sensor->m_zoneId)->m_networkId, QStringLiteral("A01"));
    EXPECT_TRUE(model.getRVNetworkByNwid(QStringLiteral("B03")));
    Gateway* gw = model.getGatewayBySN(0x5001);
    ASSERT_TRUE(gw);
    EXPECT_EQ(gw->getName(), QStringLiteral("GW P"));
    EXPECT_EQ(gw->x(), 5.0);

    EXPECT_EQ(patched->m_mapName, QStringLiteral("Lamp A"));
    // The stored name is overwritten too, although a difference in it is ignored by default when
    // rows are built. A patch copies the record's values and not just the pieces listed in its
    // row.
    EXPECT_EQ(patched->m_EEname, QStringLiteral("Lamp A"));
    EXPECT_EQ(patched->x(), 10.5);
    EXPECT_EQ(patched->y(), 20.0);
    EXPECT_EQ(patched->m_networkId, QStringLiteral("A01E"));

    RVModel* set = dialog->downloadedSet();
    // A patch copies values, so its source record stays behind, while records created in the open
    // map are moved out.
    EXPECT_EQ(set->m_pmus.size(), 1);  // the patched fixture's platform record stays
    EXPECT_TRUE(set->m_sensors.isEmpty());
    EXPECT_TRUE(set->m_gateways.isEmpty());
    // The driver goes first because it looks up the widgets of the dialog. Once the dialog is
    // gone, the same sensor pointer must still be in the open map, which shows that the record was
    // moved and not copied.
    driver.reset();
    dialog.reset();
    EXPECT_EQ(model.getSensorBySN(0x3002), sensor);
    model.purge();
    EXPECT_TRUE(model.m_sensors.isEmpty());
}

// Unchecked rows and map-only rows change nothing; with no row processed the host hears nothing.
TEST_F(VantoraCompareTest, ApplyWithoutACheckedPlatformRowLeavesTheOpenMapAlone)
{
    serveNodes({node("P1", 0, 1, 1, 0x1001, "nw2")});
    serveGateways({gateway("GW P", 5, 6, 0x5001, "nw3")});
    openGateway(0x6000, QStringLiteral("Mine"), 0, 0, QStringLiteral("A01"));
    open();
    compare();
    // One fixture and one gateway from the platform, plus the gateway that only the open map has.
    ASSERT_EQ(table()->rowCount(), 3);
    // The row of gateway 6000 stays checked on purpose. Its command is VnCreateGateway, which this
    // apply button does not carry out.
    box(rowOf(QStringLiteral("Fixture 00001001")))->setChecked(false);
    box(rowOf(QStringLiteral("Gateway 00005001")))->setChecked(false);
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    press("applyFd_pushButton");
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(model.m_pmus.isEmpty());
    EXPECT_EQ(model.m_gateways.size(), 1);
    // No zone or network may be prepared for records that were unchecked, so the zone list stays
    // empty.
    EXPECT_TRUE(model.m_zones.isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());
    // The checked row for the map's own gateway must not lead to an upload either.
    EXPECT_EQ(backend->count("POST", "/api/v1/gateways"), 0);
}

// A three-level group tree, a child listed before its parent: Download gives the
// open map each group under the parent the platform names, without a box, and a
// Compare right after finds the groups as they are; a parent the platform did not
// send is told, and its group stays under the root.
TEST_F(VantoraCompareTest, DownloadKeepsTheGroupTree)
{
    const auto group = [](const std::string& id, const std::string& name, const std::string& parent) {
        Json g = {{"type", "groups"}, {"id", id}, {"attributes", {{"name", name}}}};
        // A group at the top sends an explicit null as its parent. Both branches have to be Json
        // for the conditional to compile.
        g["relationships"]["parent_group"]["data"] =
            parent.empty() ? Json(nullptr) : Json{{"type", "groups"}, {"id", parent}};
        return g;
    };
    // This group links one node into the tree: its node is nd4096, the decimal form of serial
    // 0x1000, and its parent is Deep. It must not turn up as a group of its own, so the expected
    // map leaves it out.
    Json leaf = group("gp9", "leaf", "gp3");
    leaf["relationships"]["node"]["data"] = {{"type", "nodes"}, {"id", "nd4096"}};
    // Deep is listed before its parent South, and South after North, so parents cannot all be
    // resolved in a single pass down the list.
    const std::vector<Json> tree = {group("gp3", "Deep", "gp2"), group("gp1", "North", ""),
                                    group("gp2", "South", "gp1"), leaf};
    backend->on("GET", "/api/v1/groups?site_id=st2", listReply(Json{{"data", tree}}.dump()));
    Json lamp = node("Lamp", 0, 1.5, 2.5, 0x1000, "nw2");
    // The lamp names the linking group gp9, not gp3. Its group in the open map must still come out
    // as Deep.
    lamp["relationships"]["leaf_group"]["data"] = {{"type", "groups"}, {"id", "gp9"}};
    serveNodes({lamp});
    serveGateways({gateway("GW", 5, 6, 0x5000, "nw3")});
    // Each group's name with its parent's.
    const auto parents = [](RVModel& m) {
        // Keyed by name, so the groups of one tree need different names. The root, with id 0, is
        // left out as an entry but appears as a parent, and an unknown parent gives an empty
        // string.
        std::map<QString, QString> out;
        for (Group* g : m.m_groups)
            if (g->m_id != 0)
                out[g->m_name] = m.getGroupByID(g->m_parentId) ? m.getGroupByID(g->m_parentId)->m_name : QString();
        return out;
    };
    const std::map<QString, QString> platform = {
        {QStringLiteral("North"), QStringLiteral("Root Group")},
        {QStringLiteral("South"), QStringLiteral("North")},
        {QStringLiteral("Deep"), QStringLiteral("South")},
    };

    open();
    press("download_pushButton");
    ASSERT_TRUE(runQueue());
    // value(0) gives a default entry when the list is empty, so the message can be built whether
    // or not there was a prompt.
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.asked.value(0).text.toStdString();
    EXPECT_EQ(parents(model), platform);
    ASSERT_EQ(model.m_pmus.size(), 1);
    Group* lampGroup = model.getGroupByID(model.m_pmus[0]->m_groupId);
    ASSERT_TRUE(lampGroup);
    EXPECT_EQ(lampGroup->m_name, QStringLiteral("Deep"));

    // The open map now holds what was just downloaded, so comparing it with the same replies must
    // give the same tree and no rows.
    open();
    compare();
    EXPECT_EQ(parents(*dialog->downloadedSet()), platform);
    EXPECT_EQ(table()->rowCount(), 0) << (rows().empty() ? Row{} : rows()[0]);
    EXPECT_TRUE(prompts.asked.isEmpty());

    // South's parent is not in the reply: said once, and South stays under the root.
    backend->on("GET", "/api/v1/groups?site_id=st2",
                listReply(Json{{"data", {group("gp1", "North", ""), group("gp2", "South", "gp404"),
                                         group("gp3", "Deep", "gp2")}}}
                              .dump()));
    open();
    press("download_pushButton");
    ASSERT_TRUE(runQueue());
    // The list was still empty after the first two rounds, so a size of 1 counts this download
    // alone.
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Parent Group Missing"));
    // South is the one name after the blank line. Deep is not reported, because its parent gp2 is
    // in the reply even though that parent's own parent is not.
    EXPECT_TRUE(prompts.asked[0].text.endsWith(QStringLiteral("\n\nSouth"))) << prompts.asked[0].text.toStdString();
    // Only South moves up to the root. Deep keeps its place below South, so one missing parent
    // does not flatten the rest of the tree.
    EXPECT_EQ(parents(model), (std::map<QString, QString>{{QStringLiteral("North"), QStringLiteral("Root Group")},
                                                          {QStringLiteral("South"), QStringLiteral("Root Group")},
                                                          {QStringLiteral("Deep"), QStringLiteral("South")}}));
}
