// Writing the compare page's rows to the platform: creates of map-only
// records, lookups by serial number and the changes built from them, one
// request at a time, against the fake backend's record store.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QStackedWidget>
#include <QTableWidget>

#include <nlohmann/json.hpp>

#include "fakebackend.h"
#include "gateway.h"
#include "kxaiosensor.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "recordstore.h"
#include "rvzone.h"
#include "sensor.h"
#include "smartcord.h"
#include "tcpembergateway.h"
#include "temprhsensor.h"
#include "vantorakit.h"

using fwpeer::BackendRequest;
using Json = nlohmann::json;

namespace {

// Platform networks of the kit: nw1 A01, nw2 A01E, nw3 B03.
Json node(const std::string& name, int type, double x, double y, quint64 sn, const std::string& network)
{
    return {{"type", "nodes"},
            {"id", "nd" + std::to_string(sn)},
            {"attributes", {{"name", name}, {"node_type", type}, {"pos_x", x}, {"pos_y", y}, {"sn", sn}}},
            {"relationships", {{"network", {{"data", {{"type", "networks"}, {"id", network}}}}}}}};
}

Json gateway(const std::string& name, double x, double y, quint64 sn, const std::string& network)
{
    return {{"type", "gateways"},
            {"id", "gw" + std::to_string(sn)},
            {"attributes", {{"name", name}, {"pos_x", x}, {"pos_y", y}, {"sn", sn}}},
            {"relationships", {{"network", {{"data", {{"type", "networks"}, {"id", network}}}}}}}};
}

}  // namespace

class VantoraWriteTest : public VantoraDialogTest
{
protected:
    void SetUp() override
    {
        VantoraDialogTest::SetUp();
        model.purge();
        // The platform's side of the comparison: one fixture, one sensor and one
        // gateway; the records that lookups find are in the record store.
        backend->records();
        serve({node("Lamp", 0, 10.5, 20, 0x1000, "nw2"), node("Temp", 1, 1, 2, 0x3000, "nw3")},
              {gateway("GW", 5, 6, 0x5000, "nw3")});
        a01 = openZone(QStringLiteral("A01"));
        a01e = openZone(QStringLiteral("A01E"));
        b03 = openZone(QStringLiteral("B03"));
    }
    void serve(const std::vector<Json>& nodes, const std::vector<Json>& gateways)
    {
        backend->on("GET", "/api/v1/nodes?site_id=st2&area_id=ar5", listReply(Json{{"data", nodes}}.dump()));
        backend->on("GET", "/api/v1/gateways?site_id=st2&area_id=ar5", listReply(Json{{"data", gateways}}.dump()));
    }
    RVZone* openZone(const QString& nwid)
    {
        RVZone* zone = model.createNewZone();
        zone->m_networkId = nwid;
        return zone;
    }
    PMU* openFixture(quint64 sn, const QString& name, double x, double y, RVZone* zone)
    {
        auto* pmu = new PMU_Remote;
        pmu->m_EEsn = sn;
        pmu->m_mapName = name;
        pmu->m_EEname = name;
        pmu->setX(x);
        pmu->setY(y);
        pmu->m_networkId = zone->m_networkId;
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
        sensor->m_zoneId = zone->m_zoneId;
        EXPECT_TRUE(model.addSensor(sensor));
        return sensor;
    }
    Gateway* openGateway(quint64 sn, const QString& name, double x, double y, const QString& nwid)
    {
        auto* g = new TCPEmberGateway(QStringLiteral("0.0.0.0"), 26);
        g->setSN(sn);
        g->setName(name);
        g->setX(x);
        g->setY(y);
        g->m_networkId = nwid;
        EXPECT_TRUE(model.addGateway(g));
        return g;
    }
    // A platform record the lookups find; its id.
    std::string storeRecord(const std::string& type, const std::string& name, quint64 sn, double x = 0)
    {
        return backend->records().add(type,
                                      {{"name", name}, {"sn", sn}, {"pos_x", x}, {"pos_y", 0}, {"node_type", 0},
                                       {"firmware", "1.2.3"}, {"tags", {"a", "b"}}},
                                      {{"network", "nw9"}, {"gateway", ""}});
    }
    // The reply the store gives to a lookup by serial number, as a document.
    Json lookup(const std::string& type, quint64 sn)
    {
        BackendRequest r;
        r.method = "GET";
        r.path = "/api/v1/" + type;
        r.query = "sn=" + std::to_string(sn);
        r.target = r.path + "?" + r.query;
        return Json::parse(backend->records().handle(r)->body);
    }
    void compareThenApply()
    {
        open();
        press("compare_pushButton");
        ASSERT_TRUE(runQueue());
        ASSERT_EQ(driver->find<QStackedWidget>(QStringLiteral("stackedWidget"))->currentWidget()->objectName(),
                  QStringLiteral("compare_page"));
        backend->clearLog();
        press("applyVn_pushButton");
    }
    std::vector<BackendRequest> sent(const std::string& method) const
    {
        std::vector<BackendRequest> out;
        for (const BackendRequest& r : backend->requests())
            if (r.method == method)
                out.push_back(r);
        return out;
    }
    int rowOf(const QString& item) const
    {
        auto* t = driver->find<QTableWidget>(QStringLiteral("tableWidget"));
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 1)->text() == item)
                return r;
        return -1;
    }
    void uncheck(const QString& item)
    {
        auto* t = driver->find<QTableWidget>(QStringLiteral("tableWidget"));
        const int row = rowOf(item);
        ASSERT_GE(row, 0) << item.toStdString();
        t->cellWidget(row, 0)->findChild<QCheckBox*>()->setChecked(false);
    }

    RVZone* a01 = nullptr;
    RVZone* a01e = nullptr;
    RVZone* b03 = nullptr;
};

// Each map-only record is one POST; a sensor's node type follows its kind; the
// network's platform id comes from the table, or is empty when the platform lacks it.
// Platform-only rows send nothing.
TEST_F(VantoraWriteTest, MapOnlyRecordsArePosted)
{
    openFixture(0x2000, QStringLiteral("Mine"), 3.5, 4, a01e);
    openFixture(0x2001, QStringLiteral("Elsewhere"), 0, 0, openZone(QStringLiteral("C05")));
    openSensor(new KXAIOSensor, 0x3001, QStringLiteral("IO"), 1, 1, a01);
    openSensor(new TempRhSensor, 0x3002, QStringLiteral("TH"), 2, 2, b03);
    openSensor(new SmartCord, 0x3003, QStringLiteral("Cord"), 3, 3, a01);
    openGateway(0x6000, QStringLiteral("Spare"), 7, 8, QStringLiteral("B03"));
    compareThenApply();
    ASSERT_TRUE(runQueue());

    const struct
    {
        const char* path;
        const char* name;
        int nodeType;  // -1: a gateway
        double x;
        quint64 sn;
        const char* network;
    } expected[] = {
        {"/api/v1/nodes", "Mine", 0, 3.5, 0x2000, "nw2"},     {"/api/v1/nodes", "Elsewhere", 0, 0, 0x2001, ""},
        {"/api/v1/nodes", "IO", 4, 1, 0x3001, "nw1"},         {"/api/v1/nodes", "TH", 1, 2, 0x3002, "nw3"},
        {"/api/v1/nodes", "Cord", 5, 3, 0x3003, "nw1"},       {"/api/v1/gateways", "Spare", -1, 7, 0x6000, "nw3"},
    };
    const auto posts = sent("POST");
    ASSERT_EQ(posts.size(), std::size(expected));
    EXPECT_EQ(backend->requests().size(), posts.size());
    for (size_t i = 0; i < posts.size(); ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(posts[i].target, e.path);
        EXPECT_EQ(posts[i].header("content-type"), "application/vnd.api+json");
        EXPECT_EQ(posts[i].header("authorization"), "Bearer tok");
        const Json doc = Json::parse(posts[i].body);
        const Json& data = doc.at("data");
        EXPECT_EQ(data.at("type"), e.nodeType < 0 ? "gateways" : "nodes");
        EXPECT_EQ(data.at("id"), "");
        const Json& a = data.at("attributes");
        EXPECT_EQ(a.at("name"), e.name);
        EXPECT_TRUE(a.at("sn").is_number_integer()) << a.at("sn");
        EXPECT_EQ(a.at("sn").get<quint64>(), e.sn);
        EXPECT_EQ(a.at("pos_x").get<double>(), e.x);
        const Json& rel = data.at("relationships");
        EXPECT_EQ(rel.at("network").at("data"), Json({{"id", e.network}, {"type", "networks"}}));
        if (e.nodeType < 0) {
            EXPECT_FALSE(a.contains("node_type"));
            EXPECT_EQ(rel.at("nodes"), Json({{"data", Json::array()}}));
        } else {
            EXPECT_TRUE(a.at("node_type").is_number_integer());
            EXPECT_EQ(a.at("node_type").get<int>(), e.nodeType);
            EXPECT_EQ(rel.at("gateway"), Json({{"data", nullptr}}));
            EXPECT_EQ(rel.at("leaf_group"), Json({{"data", nullptr}}));
            EXPECT_EQ(rel.at("tags"), Json({{"data", Json::array()}}));
        }
    }
    // The platform took them; the table still shows the state before.
    EXPECT_EQ(backend->records().size("nodes"), 5u);
    EXPECT_EQ(backend->records().size("gateways"), 1u);
    EXPECT_EQ(driver->find<QTableWidget>(QStringLiteral("tableWidget"))->rowCount(), 9);
    EXPECT_TRUE(host.calls.isEmpty());
}

// An apply that has nothing to send or queue says why in a box: only platform-only rows
// checked, or the one row it would take left unchecked.
TEST_F(VantoraWriteTest, ApplyWithNothingToSendSaysSo)
{
    for (const bool mapOnlyRow : {false, true}) {
        SCOPED_TRACE(mapOnlyRow);
        if (mapOnlyRow)
            openFixture(0x2000, QStringLiteral("Mine"), 3.5, 4, a01e);
        open();
        press("compare_pushButton");
        ASSERT_TRUE(runQueue());
        if (mapOnlyRow)
            uncheck(QStringLiteral("Fixture 00002000"));
        backend->clearLog();
        prompts.asked.clear();
        press("applyVn_pushButton");
        ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Nothing Applied")});
        EXPECT_EQ(prompts.asked[0].text, QStringLiteral("No checked row has a change for the Vantora instance: "
                                                        "check a row that differs or that only the Fieldwright map has."));
        EXPECT_TRUE(dialog->actionQueue().isEmpty());
        ASSERT_TRUE(runQueue());
        EXPECT_TRUE(backend->requests().empty());
        EXPECT_TRUE(driver->isEnabled(QStringLiteral("applyVn_pushButton")));
    }
}

// Serial numbers above 2^63-1 go out as the exact unsigned integers, not as doubles.
TEST_F(VantoraWriteTest, SerialsPastTheSignedRangeArePostedExactly)
{
    openFixture(0xFFFFFFFFFFFFFFFFull, QStringLiteral("Top"), 1, 1, a01);
    openGateway(0x8000000000000001ull, QStringLiteral("Edge"), 2, 2, QStringLiteral("B03"));
    compareThenApply();
    ASSERT_TRUE(runQueue());
    const auto posts = sent("POST");
    ASSERT_EQ(posts.size(), 2u);
    const quint64 expected[] = {0xFFFFFFFFFFFFFFFFull, 0x8000000000000001ull};
    for (size_t i = 0; i < posts.size(); ++i) {
        const Json sn = Json::parse(posts[i].body).at("data").at("attributes").at("sn");
        EXPECT_TRUE(sn.is_number_unsigned()) << posts[i].body;
        EXPECT_EQ(sn.get<quint64>(), expected[i]) << posts[i].body;
    }
    EXPECT_NE(posts[0].body.find("\"sn\":18446744073709551615"), std::string::npos) << posts[0].body;
}

// A change to a platform record whose serial number is above 2^63-1 sends it back as the
// exact unsigned integer it was looked up by.
TEST_F(VantoraWriteTest, SerialPastTheSignedRangeIsPatchedBackExactly)
{
    constexpr quint64 top = 0x8000000000000000ull;  // read exactly from the platform's list
    serve({node("Lamp", 0, 10.5, 20, top, "nw2")}, {gateway("GW", 5, 6, 0x5000, "nw3")});
    openFixture(top, QStringLiteral("Lamp B"), 3.25, 4, a01e);
    openGateway(0x5000, QStringLiteral("GW"), 5, 6, QStringLiteral("B03"));
    storeRecord("nodes", "Lamp", top);
    compareThenApply();
    ASSERT_TRUE(runQueue());
    const auto patches = sent("PATCH");
    ASSERT_EQ(patches.size(), 1u);
    const Json sn = Json::parse(patches[0].body).at("data").at("attributes").at("sn");
    EXPECT_TRUE(sn.is_number_unsigned()) << patches[0].body;
    EXPECT_EQ(sn.get<quint64>(), top) << patches[0].body;
}

// A patch row looks its record up by serial number and sends back the looked-up
// document with only the name, the position and the network changed.
TEST_F(VantoraWriteTest, PatchSendsBackTheLookedUpDocument)
{
    openFixture(0x1000, QStringLiteral("Lamp B"), 3.25, 4, a01e);
    openGateway(0x5000, QStringLiteral("GW"), 7.5, 8, QStringLiteral("B03"));
    openSensor(new TempRhSensor, 0x3000, QStringLiteral("Temp"), 1, 2, b03);  // agrees: no row
    const std::string lampId = storeRecord("nodes", "Lamp", 0x1000);
    const std::string gatewayId = storeRecord("gateways", "GW", 0x5000);
    const Json lampBefore = lookup("nodes", 0x1000);
    const Json gatewayBefore = lookup("gateways", 0x5000);
    compareThenApply();
    ASSERT_EQ(dialog->actionQueue().size(), 4);
    ASSERT_TRUE(runQueue());

    std::vector<std::string> targets;
    for (const BackendRequest& r : backend->requests())
        targets.push_back(r.method + " " + r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"GET /api/v1/nodes?sn=4096", "PATCH /api/v1/nodes/" + lampId,
                                                 "GET /api/v1/gateways?sn=20480",
                                                 "PATCH /api/v1/gateways/" + gatewayId}));
    const auto patches = sent("PATCH");
    ASSERT_EQ(patches.size(), 2u);
    const struct
    {
        const Json& before;
        const char* name;
        double x;
        double y;
        const char* network;
    } expected[] = {{lampBefore, "Lamp B", 3.25, 4, "nw2"}, {gatewayBefore, "GW", 7.5, 8, "nw3"}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(patches[i].header("content-type"), "application/vnd.api+json");
        EXPECT_EQ(patches[i].header("accept"), "application/vnd.api+json");
        EXPECT_EQ(patches[i].header("authorization"), "Bearer tok");
        ASSERT_EQ(expected[i].before.at("data").size(), 1u);
        Json want = expected[i].before;
        want["data"] = want["data"][0];
        want["data"]["attributes"]["name"] = expected[i].name;
        want["data"]["attributes"]["pos_x"] = expected[i].x;
        want["data"]["attributes"]["pos_y"] = expected[i].y;
        want["data"]["relationships"]["network"]["data"]["id"] = expected[i].network;
        const Json got = Json::parse(patches[i].body);
        EXPECT_TRUE(got.at("data").is_object());
        EXPECT_EQ(got, want) << got.dump(1);
    }
    EXPECT_EQ(backend->records().find("nodes", lampId)->attributes.at("name"), "Lamp B");
    EXPECT_EQ(backend->records().find("nodes", lampId)->one.at("network"), "nw2");
    EXPECT_EQ(backend->records().find("nodes", lampId)->attributes.at("firmware"), "1.2.3");
    EXPECT_EQ(backend->records().find("gateways", gatewayId)->attributes.at("pos_x"), 7.5);
}

// A lookup that finds no record or two sends no change and drops what was queued behind it.
TEST_F(VantoraWriteTest, LookupWithOtherThanOneRecordStopsThePatches)
{
    openFixture(0x1000, QStringLiteral("Lamp B"), 0, 0, a01e);
    openSensor(new TempRhSensor, 0x3000, QStringLiteral("Temp B"), 1, 2, b03);
    storeRecord("nodes", "Temp", 0x3000);
    for (int records : {0, 2}) {
        SCOPED_TRACE(records);
        for (int i = 0; i < records; ++i)
            storeRecord("nodes", "Lamp", 0x1000);
        compareThenApply();
        ASSERT_EQ(dialog->actionQueue().size(), 4);
        ASSERT_TRUE(runQueue());
        EXPECT_EQ(status(), QStringLiteral("Error: getNode returned %1 items").arg(records));
        EXPECT_TRUE(statusIsRed());
        EXPECT_TRUE(sent("PATCH").empty());
        EXPECT_EQ(backend->count("GET", "/api/v1/nodes"), 1);
        driver.reset();
        dialog.reset();
    }
}

// Every request waits for the one before: a create's late reply ends only its own
// wait, and each change goes to the record of the lookup just before it.
TEST_F(VantoraWriteTest, CreateAndPatchesEachGetTheirOwnReply)
{
    openFixture(0x1000, QStringLiteral("Lamp B"), 0, 0, a01e);  // patch row
    openFixture(0x2000, QStringLiteral("Mine"), 3, 4, a01e);    // map-only row, after it
    openSensor(new TempRhSensor, 0x3000, QStringLiteral("Temp B"), 1, 2, b03);  // patch row, after both
    const std::string lampId = storeRecord("nodes", "Lamp", 0x1000);
    const std::string tempId = storeRecord("nodes", "Temp", 0x3000);
    backend->hold("POST", "/api/v1/nodes");
    compareThenApply();
    EXPECT_EQ(dialog->actionQueue().size(), 5);

    // The lamp's change goes out first; then the create, whose reply is held.
    ASSERT_TRUE(waitHeld(1));
    EXPECT_EQ(sent("PATCH").size(), 1u);
    for (int i = 0; i < 20; ++i)
        clock.advance(100);
    fwtest::pumpUntil([] { return false; }, 100);
    // Nothing more goes out while the create waits for its reply.
    EXPECT_EQ(backend->count("GET", "/api/v1/nodes"), 1);
    EXPECT_TRUE(dialog->waitingForResponse());
    backend->release("POST", "/api/v1/nodes");
    ASSERT_TRUE(runQueue());

    std::vector<std::string> targets;
    for (const BackendRequest& r : backend->requests())
        targets.push_back(r.method + " " + r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"GET /api/v1/nodes?sn=4096", "PATCH /api/v1/nodes/" + lampId,
                                                 "POST /api/v1/nodes", "GET /api/v1/nodes?sn=12288",
                                                 "PATCH /api/v1/nodes/" + tempId}));
    const auto patches = sent("PATCH");
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(Json::parse(patches[0].body)["data"]["attributes"]["name"], "Lamp B");
    EXPECT_EQ(Json::parse(patches[1].body)["data"]["attributes"]["name"], "Temp B");
    EXPECT_EQ(backend->records().find("nodes", lampId)->attributes.at("name"), "Lamp B");
    EXPECT_EQ(backend->records().find("nodes", tempId)->attributes.at("name"), "Temp B");
}

// The looked-up id goes into the change's address: one that is no record id sends
// nothing and ends the run.
TEST_F(VantoraWriteTest, LookedUpIdThatIsNoRecordIdSendsNoPatch)
{
    openFixture(0x1000, QStringLiteral("Lamp B"), 0, 0, a01e);
    openSensor(new TempRhSensor, 0x3000, QStringLiteral("Temp B"), 1, 2, b03);
    storeRecord("nodes", "Temp", 0x3000);
    backend->on("GET", "/api/v1/nodes?sn=4096",
                listReply(R"({"data":[{"type":"nodes","id":"x/../y","attributes":{"name":"Lamp","sn":4096}}]})"));
    compareThenApply();
    ASSERT_TRUE(runQueue());
    EXPECT_TRUE(sent("PATCH").empty());
    for (const BackendRequest& r : backend->requests())
        EXPECT_EQ(r.target.find("x/../y"), std::string::npos) << r.target;
    EXPECT_EQ(backend->count("GET", "/api/v1/nodes"), 1);
    EXPECT_EQ(status(), QStringLiteral("Error: Bad record id: x/../y"));
    EXPECT_TRUE(statusIsRed());
}

// Apply pressed again while its run goes: the button is grey, the press starts
// nothing and asks nothing; one record, one POST. Once the run is over it is
// back, and its end is told once.
TEST_F(VantoraWriteTest, ApplyPressedAgainWhileItRunsPostsOnce)
{
    openFixture(0x2000, QStringLiteral("Mine"), 3.5, 4, a01e);
    compareThenApply();
    prompts.asked.clear();
    auto* apply = driver->find<QPushButton>(QStringLiteral("applyVn_pushButton"));
    EXPECT_FALSE(apply->isEnabled());
    const qsizetype queued = dialog->actionQueue().size();
    emit apply->pressed();
    EXPECT_EQ(dialog->actionQueue().size(), queued);
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(prompts.titles(), QStringList{QStringLiteral("Apply Ended")});
    EXPECT_EQ(sent("POST").size(), 1u);
    clock.advance(100);
    EXPECT_TRUE(apply->isEnabled());
}

// Actions still queued: the apply asks first, its box held as a person keeps it
// while the queue goes on. No queues nothing; Yes queues the rows pressed on;
// when a compare run under the box built the table anew, Yes queues nothing
// and says so: the new rows are shown for a press of their own.
TEST_F(VantoraWriteTest, ApplyAsksWhileActionsArePending)
{
    openFixture(0x1000, QStringLiteral("Lamp B"), 0, 0, a01e);
    open();
    press("compare_pushButton");
    ASSERT_TRUE(runQueue());
    const QList<VantoraDialog::QueuedAction> lamp = {{VantoraDialog::ActionGetNode, QStringLiteral("4096")},
                                                     {VantoraDialog::ActionPatchNode, QStringLiteral("4096")}};
    prompts.holdMs = 20000;
    prompts.realHoldMs = 0;
    dialog->actionQueue().append({VantoraDialog::ActionDone, QString()});
    prompts.answers = {QMessageBox::No};
    press("applyVn_pushButton");
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Actions Pending"));
    EXPECT_TRUE(dialog->actionQueue().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Done"));

    dialog->actionQueue().append({VantoraDialog::ActionDone, QString()});
    prompts.answers = {QMessageBox::Yes};
    press("applyVn_pushButton");
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(dialog->actionQueue(), lamp);

    // The apply's run taken off the queue: its button is back at the next turn,
    // its end told with nothing made.
    dialog->actionQueue().clear();
    clock.advance(1000);
    ASSERT_EQ(prompts.asked.size(), 3);
    EXPECT_EQ(prompts.asked[2].title, QStringLiteral("Apply Ended"));
    EXPECT_TRUE(prompts.asked[2].text.contains(QStringLiteral("Not created or changed: Fixture 00001000.")))
        << prompts.asked[2].text.toStdString();
    press("compare_pushButton");
    ASSERT_EQ(prompts.asked.size(), 3);
    prompts.holdMs = 0;
    prompts.heldUntil = [this] {
        if (!dialog->waitingForResponse())
            clock.advance(100);
        return dialog->actionQueue().isEmpty() && !dialog->waitingForResponse();
    };
    prompts.answers = {QMessageBox::Yes};
    press("applyVn_pushButton");
    ASSERT_EQ(prompts.asked.size(), 5);
    EXPECT_EQ(prompts.asked[4].title, QStringLiteral("Nothing Applied"));
    EXPECT_EQ(prompts.asked[4].text, QStringLiteral("The comparison was made again while the question was up. "
                                                    "Check the rows it shows now and apply again."));
    EXPECT_TRUE(dialog->actionQueue().isEmpty());
    runQueue();
    for (const BackendRequest& r : backend->requests())
        EXPECT_EQ(r.target.find("sn="), std::string::npos) << r.target;
}

// A map-only fixture on a network the platform lacks goes out with an empty
// network, and the platform makes it: the Apply's end names what it made and the
// network that is missing there. A create the platform refuses is named as not made.
TEST_F(VantoraWriteTest, ApplyTellsItsEndAndTheNetworkMissing)
{
    openFixture(0x2001, QStringLiteral("Elsewhere"), 0, 0, openZone(QStringLiteral("C05")));
    compareThenApply();
    prompts.asked.clear();
    ASSERT_TRUE(runQueue());
    ASSERT_EQ(sent("POST").size(), 1u);
    EXPECT_EQ(Json::parse(sent("POST")[0].body).at("data").at("relationships").at("network").at("data").at("id"), "");
    ASSERT_EQ(prompts.titles(), QStringList{QStringLiteral("Apply Ended")});
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("The changes to the Vantora instance have ended.\n"
                             "Created there: Fixture 00002001.\n"
                             "Changed there: none.\n"
                             "Sent with no network, the Vantora instance having none of its network: "
                             "Fixture 00002001 (network C05)."));
    EXPECT_EQ(status(), QStringLiteral("The changes to the Vantora instance have ended."));
    EXPECT_TRUE(statusIsRed());

    // Refused: not made, and why.
    backend->on("POST", "/api/v1/nodes", fwpeer::BackendReply(500, R"({"errors":[]})", "application/json"));
    backend->clearLog();
    prompts.asked.clear();
    press("applyVn_pushButton");
    ASSERT_TRUE(runQueue());
    EXPECT_EQ(sent("POST").size(), 1u);
    ASSERT_EQ(prompts.titles(), QStringList{QStringLiteral("Apply Ended")});
    const QStringList lines = prompts.asked[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6) << prompts.asked[0].text.toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Created there: none."));
    EXPECT_EQ(lines[3], QStringLiteral("Not created or changed: Fixture 00002001."));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Error: Command failed"))) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral("Fixture 00002001 (network C05)."))) << lines[5].toStdString();
    EXPECT_TRUE(driver->isEnabled(QStringLiteral("applyVn_pushButton")));
}
