/*
 * Tests data sources with the copy kept in the time-series table data_source_relationships, and
 * the interval facts, sensor readings and alarms that hang on them. Inserting, updating or
 * removing a data source or a power value through the mapper also refreshes that copy. A failure
 * there doesn't reach the caller of the write, so the fixture collects error log lines in m_errors
 * and the tests count them. Relational rows are read through m_db, time-series rows through
 * tsRows.
 */
#include <cmath>
#include <limits>

#include "alarmserver.h"
#include "datasource.h"
#include "datasourceserver.h"
#include "intervalfact.h"
#include "mapper.h"
#include "nodepowervalue.h"
#include "pgtest.h"
#include "productpowervalue.h"
#include "sensordata.h"
#include "sensordataalarm.h"
#include "sensordataalarmincident.h"
#include "srvlog.h"
#include "tables.h"

namespace {

using api::ResourceID;

// Nodes 1 to 3 lead through network 1 and area 5 to site 42. Site 43 belongs to the same
// organisation 7 but has no areas, and node 4 has no network.
class DataSources : public pgtest::DbTest
{
protected:
    void SetUp() override
    {
        pgtest::DbTest::SetUp();
        // Without this return a skipped test would go on to open the time-series handle and run
        // SQL.
        if (IsSkipped())
            return;
        openTimeSeries();
        // The sink captures this fixture by pointer, so it must be removed before the fixture is
        // destroyed.
        services::Log().setSink([this](services::Level level, const std::string& line) {
            // Levels compare downwards in severity: this keeps Error and whatever ranks below it
            // in value, and drops the rest.
            if (level <= services::Level::Error)
                m_errors.push_back(line);
        });
        // Nodes 1 and 2 share product 0x51; node 3 has product 0x52.
        sql("INSERT INTO organizations (id) VALUES (7); INSERT INTO sites (id, organization_id) VALUES (42, 7), (43, 7);"
            "INSERT INTO areas (id, site_id) VALUES (5, 42); INSERT INTO networks (id, area_id) VALUES (1, 5);"
            "INSERT INTO nodes (id, network_id, product_code) VALUES (1, 1, 81), (2, 1, 81), (3, 1, 82), (4, NULL, 0);"
            "INSERT INTO product_power_values (product_code, power_at_100) VALUES (81, 30.5)");
    }
    void TearDown() override
    {
        // Cleared before the base tears down, so that no later log line is pushed into a destroyed
        // m_errors. GoogleTest calls TearDown after a skipped SetUp too.
        services::Log().setSink({});
        pgtest::DbTest::TearDown();
    }

    // Builds an unsaved source on site 42. Node 0 stands for "no node" and leaves NodeID unset,
    // which is stored as NULL.
    models::DataSource source(std::int64_t node, api::SensorDeviceType type = api::SensorDeviceType{1})
    {
        models::DataSource d;
        d.SiteID = ResourceID::of(42);
        if (node)
            d.NodeID = ResourceID::of(node);
        d.DeviceType = type;
        d.DataType = api::SensorDataType{2};
        // A distinctive gain, so the copy's "1.5" shows that the field was carried over.
        d.ConvertGain = 1.5;
        return d;
    }

    // The copy's columns as one text joined by "|", taken from the first row. "missing" means
    // there is no row, as opposed to a row whose column prints "NULL".
    std::string copy(const models::DataSource& d, const std::string& columns = "power_at_100")
    {
        auto r = tsRows("SELECT " + columns + " FROM data_source_relationships WHERE data_source_id = "
                        + std::to_string(d.ID.Int64));
        return r.empty() ? "missing" : r.front();
    }

    // Lines in the order logged; a test expects this to stay empty unless it provokes a
    // time-series failure.
    std::vector<std::string> m_errors;
};

TEST_F(DataSources, TheTimeSeriesCopyFollowsThePowerValues)
{
    // Node 1 gets its own figure before any source exists, so the first copy must already prefer
    // 12.25 to the product's 30.5.
    models::NodePowerValue own;
    own.NodeID = ResourceID::of(1);
    own.PowerAt100 = 12.25;
    ASSERT_TRUE(db::insert(*m_db, own));

    auto light = source(1);
    ASSERT_TRUE(db::insert(*m_db, light));
    // Area 5 isn't a field set on the source: it is found through node 1 and network 1.
    EXPECT_EQ(copy(light, "site_id, node_id, sensor_id, area_id, device_type, data_type, convert_gain, power_at_100"),
              "42|1|NULL|5|1|2|1.5|12.25");
    // Four contrasts with the first source: node 2 has no figure of its own and takes 30.5 from
    // product 81; node 3's product 82 has no row, giving 0; device type 2 gets 0 even on node 1,
    // which has a figure; and a source without a node gets area 0 and power 0.
    auto sibling = source(2);
    auto other = source(3);
    auto meter = source(1, api::SensorDeviceType{2});
    auto loose = source(0);
    // Iterates over pointers so that each insert sets the id on the original object, which copy()
    // needs later.
    for (auto* d : {&sibling, &other, &meter, &loose})
        ASSERT_TRUE(db::insert(*m_db, *d));
    EXPECT_EQ(copy(sibling), "30.5");
    EXPECT_EQ(copy(other), "0");
    EXPECT_EQ(copy(meter), "0");
    EXPECT_EQ(copy(loose, "node_id, area_id, power_at_100"), "NULL|0|0");

    // Without the node's own figure, the product's; then none at all.
    ASSERT_TRUE(db::remove(*m_db, own));
    // The source itself wasn't written again; removing the node's power value refreshed its copy.
    EXPECT_EQ(copy(light), "30.5");
    auto product = db::selectOne<models::ProductPowerValue>(*m_db, "SELECT * FROM product_power_values");
    ASSERT_TRUE(product);
    // One product row feeds several nodes: the change from 30.5 to 40 must reach the sources on
    // nodes 1 and 2, and leave node 3 and the device type 2 source at 0.
    product->PowerAt100 = 40;
    ASSERT_TRUE(db::update(*m_db, *product));
    EXPECT_EQ(copy(light), "40");
    EXPECT_EQ(copy(sibling), "40");
    EXPECT_EQ(copy(other), "0");
    EXPECT_EQ(copy(meter), "0");
    ASSERT_TRUE(db::remove(*m_db, *product));
    EXPECT_EQ(copy(light), "0");

    ASSERT_TRUE(db::remove(*m_db, sibling));
    // Removing a source deletes its copy as well, rather than leaving it with zeroes.
    EXPECT_EQ(copy(sibling), "missing");
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(DataSources, ATimeSeriesFailureNeverFailsTheRelationalWrite)
{
    // A time-series handle without the copy's table.
    srv::installTsDbMap(m_db);
    auto d = source(1);
    // The relational insert succeeds even though the copy's upsert fails; the failure shows up as
    // one logged error.
    ASSERT_TRUE(db::insert(*m_db, d));
    EXPECT_EQ(scalar("SELECT count(*) FROM data_sources"), "1");
    ASSERT_EQ(m_errors.size(), 1u);
    // rfind with position 0 is a prefix test, which leaves the tail of the database's message
    // open.
    EXPECT_EQ(m_errors[0].rfind("TSDB: UpsertDataSourceRelationship " + d.ID.String() + " upsert failed: \"pq: relation", 0),
              0u)
        << m_errors[0];
    // Two further writes each try to touch the copy and fail: the power value refreshes node 1's
    // source, and the removal tries to delete its copy. With the first error that makes three.
    models::NodePowerValue own;
    own.NodeID = ResourceID::of(1);
    ASSERT_TRUE(db::insert(*m_db, own));
    ASSERT_TRUE(db::remove(*m_db, d));
    EXPECT_EQ(m_errors.size(), 3u);

    // No time-series handle: nothing is written and nothing fails.
    srv::installTsDbMap(nullptr);
    auto quiet = source(1);
    ASSERT_TRUE(db::insert(*m_db, quiet));
    // Still three: a null handle skips the copy without logging an error.
    EXPECT_EQ(m_errors.size(), 3u);
}

TEST_F(DataSources, ValidationAndIndex)
{
    sql("INSERT INTO tags (id, site_id) VALUES (8, 42), (9, 43); INSERT INTO tags_nodes VALUES (8, 2)");
    auto d = source(1);
    // Tag 77 has no row and gives two errors, the second with a "null" site. Tag 8 is on the right
    // site but is linked to node 2, which gives the third.
    d.TagIDs = {ResourceID::of(77), ResourceID::of(8)};
    std::vector<std::string> details;
    for (const auto& e : srv::Validate(d))
        details.push_back(e.Detail);
    EXPECT_EQ(details, (std::vector<std::string>{"Tag id " + ResourceID::of(77).String() + " does not exist in database",
                                                 "Data source and tag site id mismatch: " + ResourceID::of(42).String()
                                                     + " null",
                                                 "Tag must not have nodes"}));
    auto moved = source(1);
    // Node 1 lies on site 42, so a source claiming site 43 contradicts its own node.
    moved.SiteID = ResourceID::of(43);
    ASSERT_EQ(srv::Validate(moved).size(), 1u);
    EXPECT_EQ(srv::Validate(moved)[0].Detail, "Data source site id does not match for node " + ResourceID::of(1).String());
    EXPECT_EQ(srv::Validate(models::DataSource{}).at(0).Detail, "DataSource site_id must not be null");

    // Both sources carry site 42, so only the node sets them apart in the listing below.
    auto loose = source(0);
    auto placed = source(2);
    ASSERT_TRUE(db::insert(*m_db, loose));
    ASSERT_TRUE(db::insert(*m_db, placed));
    srv::QueryParams all;
    auto listed = srv::AuthScopedIndex(models::DataSource{}, all, {{"site_ids", "42"}});
    ASSERT_TRUE(listed.errors.empty());
    ASSERT_EQ(listed.records.size(), 1u); // never one without a node
    EXPECT_EQ(listed.records[0].ID, placed.ID);

    // The fact is stored in the time-series database while the data source is relational, so the
    // filter below has to resolve the fact to a source id first.
    models::IntervalFact f;
    f.SiteID = ResourceID::of(42);
    f.DataSourceID = placed.ID;
    ASSERT_TRUE(srv::Insert(f));
    srv::QueryParams byFact{{"interval_factsName", {"data_source"}}, {"interval_factsID", {f.ID.String()}}};
    auto viaFact = srv::AuthScopedIndex(models::DataSource{}, byFact, {});
    ASSERT_TRUE(viaFact.errors.empty());
    ASSERT_EQ(viaFact.records.size(), 1u);
    EXPECT_EQ(viaFact.records[0].ID, placed.ID);

    m_log.mark();
    // This filter takes a single fact id; two are refused before any SELECT, which the marked log
    // confirms.
    srv::QueryParams two{{"interval_factsName", {"data_source"}}, {"interval_factsID", {f.ID.String(), "2"}}};
    auto refused = srv::AuthScopedIndex(models::DataSource{}, two, {});
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.errors[0].Code, "4006");
    EXPECT_EQ(refused.errors[0].Detail, "must specify exactly one interval fact");
    EXPECT_EQ(m_log.countStarting("SELECT"), 0);
}

// Reuses the seeded tables, the helpers and the log sink under a suite name of its own.
class IntervalFacts : public DataSources
{
};

TEST_F(IntervalFacts, InsertStoresSixDecimalsAndValidateRefusesNonNumbers)
{
    auto d = source(1);
    ASSERT_TRUE(db::insert(*m_db, d));
    models::IntervalFact f;
    f.SiteID = ResourceID::of(42);
    f.DataSourceID = d.ID;
    f.IntervalType = api::IntervalFactType{7};
    // Seven decimals: stored with six, 0.1234567 is rounded up to 0.123457.
    f.Data = 0.1234567;
    EXPECT_TRUE(srv::Validate(f).empty()); // type 7 passes
    ASSERT_TRUE(srv::Insert(f));
    EXPECT_TRUE(f.ID.Valid);
    EXPECT_EQ(tsRows("SELECT data FROM interval_facts")[0], "0.123457");
    auto back = srv::Get<models::IntervalFact>(f.ID);
    // Two layers are checked: the outer value says the query worked, the inner one that a row was
    // found.
    ASSERT_TRUE(back && back->has_value());
    EXPECT_DOUBLE_EQ((**back).Data, 0.123457);
    EXPECT_EQ(srv::AuthOrgID(f).value(), ResourceID::of(7));

    struct Case
    {
        double data;
        const char* detail;
    };
    // NaN needs the finiteness check, because every ordering comparison with NaN is false and a
    // test for "below zero" would let it pass.
    for (const auto& c : {Case{std::nan(""), "Fact data must be a finite number"},
                          Case{std::numeric_limits<double>::infinity(), "Fact data must be a finite number"},
                          Case{-1, "Fact data must be non-negative"}}) {
        // A copy of a fact that validates, so the changed number is the sole cause of the one
        // error.
        auto bad = f;
        bad.Data = c.data;
        auto errors = srv::Validate(bad);
        ASSERT_EQ(errors.size(), 1u) << c.detail;
        EXPECT_EQ(errors[0].Detail, c.detail);
    }
    // With no data source there is no site to match either, so both errors appear.
    models::IntervalFact orphan;
    orphan.SiteID = ResourceID::of(42);
    std::vector<std::string> details;
    for (const auto& e : srv::Validate(orphan))
        details.push_back(e.Detail);
    EXPECT_EQ(details, (std::vector<std::string>{"DataSourceID must not be null", "SiteID must match DataSource.SiteID"}));
}

TEST_F(IntervalFacts, PagedIndex)
{
    // Organisation 9 gets no sites, for the scope check further down.
    sql("INSERT INTO organizations (id) VALUES (9)");
    auto d = source(1);
    ASSERT_TRUE(db::insert(*m_db, d));
    for (int start : {100, 200, 300}) {
        models::IntervalFact f;
        // The facts starting at 100 and 200 belong to site 42, the one at 300 to site 43, so the
        // two scopes give different counts.
        f.SiteID = ResourceID::of(start == 300 ? 43 : 42);
        f.DataSourceID = d.ID;
        f.IntervalStart = start;
        ASSERT_TRUE(srv::Insert(f));
    }
    // Builds a new map per call, because an index empties the map it is given.
    auto page = [](std::string limit) {
        return srv::QueryParams{{"start_time", {"0"}}, {"end_time", {"1000"}}, {"page[offset]", {"0"}},
                                {"page[limit]", {limit}}};
    };
    auto p = page("200");
    auto ok = srv::PaginatedAuthScopedIndex(models::IntervalFact{}, p, {{"organization_id", "7"}});
    ASSERT_TRUE(ok.errors.empty()) << ok.errors[0].Detail;
    // Organisation 7 owns both sites, so all three facts count. The limit of 200 is the largest
    // accepted, and the newest fact comes first.
    EXPECT_EQ(ok.count, 3);
    ASSERT_EQ(ok.records.size(), 3u);
    EXPECT_EQ(ok.records[0].IntervalStart, 300);

    auto scoped = page("1");
    auto one = srv::PaginatedAuthScopedIndex(models::IntervalFact{}, scoped, {{"site_ids", "42"}});
    ASSERT_TRUE(one.errors.empty());
    // The count covers the two facts in scope, while the limit of 1 cuts the records to the newest
    // of them, start 200.
    EXPECT_EQ(one.count, 2);
    ASSERT_EQ(one.records.size(), 1u);
    EXPECT_EQ(one.records[0].IntervalStart, 200);

    auto big = page("201");
    auto refused = srv::PaginatedAuthScopedIndex(models::IntervalFact{}, big, {});
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.errors[0].Detail, "page[limit] must not exceed 200");

    auto q = page("10");
    // An organisation without sites is an error here, not an empty page.
    auto none = srv::PaginatedAuthScopedIndex(models::IntervalFact{}, q, {{"organization_id", "9"}});
    ASSERT_EQ(none.errors.size(), 1u);
    EXPECT_EQ(none.errors[0].Code, "4006");
    EXPECT_EQ(none.errors[0].Detail, "org 9 has no sites");

    // Both window errors are collected in one call: start_time given twice, and end_time absent.
    srv::QueryParams bare{{"page[offset]", {"0"}}, {"page[limit]", {"5"}}, {"start_time", {"1", "2"}}};
    std::vector<std::string> details;
    for (const auto& e : srv::PaginatedAuthScopedIndex(models::IntervalFact{}, bare, {}).errors)
        details.push_back(e.Detail);
    EXPECT_EQ(details, (std::vector<std::string>{"query param start_time may only specify single value",
                                                 "end_time is a required parameter if interval_start is not specified"}));

    // Exact start times replace the window, so start_time and end_time aren't required.
    srv::QueryParams starts{{"interval_start", {"100", "300"}}, {"page[offset]", {"0"}}, {"page[limit]", {"5"}}};
    EXPECT_EQ(srv::PaginatedAuthScopedIndex(models::IntervalFact{}, starts, {}).records.size(), 2u);
}

TEST_F(DataSources, SensorReadingsAndTheirAlarms)
{
    auto d = source(1);
    ASSERT_TRUE(db::insert(*m_db, d));
    for (std::int64_t t : {10, 20, 30}) {
        models::SensorData r;
        r.SiteID = ResourceID::of(42);
        r.DataSourceID = d.ID;
        r.UnixTime = t;
        // Rounded to six decimals this is 1.000000, which reads back as "1".
        r.Value = 1.0000004;
        ASSERT_TRUE(srv::Validate(r).empty());
        ASSERT_TRUE(srv::Insert(r));
    }
    EXPECT_EQ(tsRows("SELECT value FROM sensor_data LIMIT 1")[0], "1");
    // The window runs from 10 up to but excluding 30, so the readings at 10 and 20 match.
    srv::QueryParams window{{"start_time", {"10"}}, {"end_time", {"30"}}, {"page[offset]", {"0"}}, {"page[limit]", {"100"}}};
    auto page = srv::PaginatedAuthScopedIndex(models::SensorData{}, window, {{"organization_id", "7"}});
    ASSERT_TRUE(page.errors.empty()) << page.errors[0].Detail;
    EXPECT_EQ(page.count, 2); // the end is not included
    ASSERT_EQ(page.records.size(), 2u);
    // Readings come oldest first, whereas interval facts come newest first.
    EXPECT_EQ(page.records[0].UnixTime, 10);
    // The limit for readings is 100; 101 is reported together with the two absent bounds.
    srv::QueryParams open{{"page[offset]", {"0"}}, {"page[limit]", {"101"}}};
    std::vector<std::string> details;
    for (const auto& e : srv::PaginatedAuthScopedIndex(models::SensorData{}, open, {}).errors)
        details.push_back(e.Detail);
    EXPECT_EQ(details, (std::vector<std::string>{"start_time is a required parameter", "end_time is a required parameter",
                                                 "page[limit] must not exceed 100"}));
    models::SensorData orphan;
    orphan.SiteID = ResourceID::of(42);
    orphan.UnixTime = -1;
    EXPECT_EQ(srv::Validate(orphan).size(), 3u);

    models::SensorDataAlarm a;
    EXPECT_EQ(srv::Validate(a).at(0).Detail, "Alarm data_source_id must not be null");
    a.DataSourceID = d.ID;
    // The stored source has data type 2, and with that neither this interval type nor this size is
    // accepted.
    a.IntervalSize = "hour";
    a.IntervalType = api::IntervalFactType{1};
    details.clear();
    for (const auto& e : srv::Validate(a))
        details.push_back(e.Detail);
    EXPECT_EQ(details, (std::vector<std::string>{"Alarm interval type incorrect for data alarm",
                                                 "Alarm interval size incorrect for data alarm"}));
    // Only the stored row changes, not d or the alarm. The same alarm now passes, so Validate
    // judges it by the data type read from the database.
    sql("UPDATE data_sources SET data_type = 9");
    EXPECT_TRUE(srv::Validate(a).empty());
    auto inserted = db::insert(*m_db, a);
    ASSERT_TRUE(inserted) << inserted.error().message;
    EXPECT_EQ(srv::AuthOrgID(a).value(), ResourceID::of(7));
    // An alarm has no node of its own: node and site are reached through its data source.
    srv::QueryParams byNode{{"node_id", {ResourceID::of(1).String()}}};
    auto alarms = srv::AuthScopedIndex(models::SensorDataAlarm{}, byNode, {{"site_ids", "42"}});
    ASSERT_TRUE(alarms.errors.empty());
    ASSERT_EQ(alarms.records.size(), 1u);
    EXPECT_EQ(alarms.records[0].IntervalSize, "hour");
    srv::QueryParams none;
    EXPECT_TRUE(srv::AuthScopedIndex(models::SensorDataAlarm{}, none, {{"site_ids", "43"}}).records.empty());

    models::SensorDataAlarmIncident incident;
    // Uses the id that the alarm's insert filled in.
    incident.SensorDataAlarmID = a.ID;
    ASSERT_TRUE(db::insert(*m_db, incident));
    sql("INSERT INTO sensor_data_alarm_events (id, sensor_data_alarm_incident_id) VALUES (70, "
        + std::to_string(incident.ID.Int64) + ")");
    // The incident's site is found by way of its alarm and that alarm's data source, which is on
    // site 42.
    EXPECT_EQ(srv::AuthSiteID(incident).value(), ResourceID::of(42));
    srv::QueryParams byEvent{{"sensor_data_alarm_eventsName", {"sensor_data_alarm_incident"}},
                             {"sensor_data_alarm_eventsID", {ResourceID::of(70).String()}}};
    auto incidents = srv::AuthScopedIndex(models::SensorDataAlarmIncident{}, byEvent, {{"organization_id", "7"}});
    ASSERT_TRUE(incidents.errors.empty());
    ASSERT_EQ(incidents.records.size(), 1u);
    // The event id is loaded from the event's row, which points back at the incident.
    ASSERT_TRUE(srv::LoadReferences(incidents.records[0]));
    EXPECT_EQ(incidents.records[0].SensorDataAlarmEventIDs, std::vector<ResourceID>{ResourceID::of(70)});
}

} // namespace
