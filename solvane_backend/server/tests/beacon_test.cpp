/*
 * Runs validation, reference loading, authorisation scope and index queries for beacons, beacon
 * groups, beacon tags, sensors and tags against seeded tables. The fixture builds two site trees
 * under different organisations, so a wrong site or scope shows up as an error or an empty list.
 * Within a test the steps build on each other: a record is validated, then inserted to get its id,
 * then linked by SQL, and only then looked up through an index. The query maps are built anew for
 * each call, because the readers remove what they read.
 */
#include "beacon.h"
#include "beacongroup.h"
#include "beacontag.h"
#include "mapper.h"
#include "pgtest.h"
#include "sensor.h"
#include "sensorserver.h"
#include "tables.h"
#include "tag.h"

namespace {

using api::ResourceID;

// Keeps the errors in the order Validate reports them, so comparing with a list checks order as
// well as text. An empty result means the record passed.
template <class R>
std::vector<std::string> details(const R& r)
{
    std::vector<std::string> out;
    for (const auto& e : srv::Validate(r))
        out.push_back(e.Detail);
    return out;
}

// Site 42 (organisation 7) has area 1, network 1, nodes 1 and 2, beacon group 3 and beacon tag 5.
// Site 43 (organisation 8) has area 2, network 2, node 3 and group 4. Site 44 also belongs to
// organisation 7 but has no area, hence no nodes.
class SiteRecords : public pgtest::DbTest
{
protected:
    void SetUp() override
    {
        // A skip in the base SetUp leaves only that function, so the flag has to be tested before
        // any SQL runs.
        pgtest::DbTest::SetUp();
        if (!IsSkipped())
            sql("INSERT INTO organizations (id) VALUES (7), (8);"
                "INSERT INTO sites (id, organization_id) VALUES (42, 7), (43, 8), (44, 7);"
                "INSERT INTO areas (id, site_id) VALUES (1, 42), (2, 43);"
                "INSERT INTO networks (id, area_id) VALUES (1, 1), (2, 2);"
                "INSERT INTO nodes (id, network_id) VALUES (1, 1), (2, 1), (3, 2);"
                "INSERT INTO beacon_groups (id, site_id, name) VALUES (3, 42, 'g'), (4, 43, 'h');"
                "INSERT INTO beacon_tags (id, site_id, name) VALUES (5, 42, 'l')");
    }
};

TEST_F(SiteRecords, BeaconsKeepTheirGroupsAndLabelsOnTheirSite)
{
    models::Beacon b;
    b.SiteID = ResourceID::of(42);
    // Id 99 has no row, which gives two errors: one for the absent tag and one for the site
    // comparison, where the tag's site prints as "null".
    b.BeaconTagIDs = {ResourceID::of(99)};
    EXPECT_EQ(details(b), (std::vector<std::string>{"empty Name", "empty EddystoneInstanceID",
                                                    "BeaconTag id " + ResourceID::of(99).String()
                                                        + " does not exist in database",
                                                    "Beacon and BeaconTag site id mismatch: "
                                                        + ResourceID::of(42).String() + " null"}));
    b.Name = "tag";
    b.EddystoneInstanceID = 0x123456789ABC;
    // Tag 5 is on the beacon's site 42 while group 4 is on site 43, so the group check alone
    // fails.
    b.BeaconTagIDs = {ResourceID::of(5)};
    b.BeaconGroupID = ResourceID::of(4);
    EXPECT_EQ(details(b), std::vector<std::string>{"Beacon and BeaconGroup site_id mismatch"});
    b.BeaconGroupID = ResourceID::of(3);
    EXPECT_TRUE(details(b).empty());
    // An unset site gives a single error, although the name is empty as well: the other checks
    // don't report without a site.
    EXPECT_EQ(details(models::Beacon{}), std::vector<std::string>{"site_id must not be null"});
    EXPECT_EQ(details(models::BeaconGroup{}), std::vector<std::string>{"site_id must not be null"});

    // The insert fills in b.ID, which the link row and the lookups below depend on.
    ASSERT_TRUE(db::insert(*m_db, b));
    // The link row holds the tag id first, then the beacon id.
    sql("INSERT INTO beacon_tags_beacons VALUES (5, " + std::to_string(b.ID.Int64) + ")");
    // Only the id is set, so the tag ids compared below must have come from the link table.
    models::Beacon back;
    back.ID = b.ID;
    ASSERT_TRUE(srv::LoadReferences(back));
    EXPECT_EQ(back.BeaconTagIDs, b.BeaconTagIDs);
    EXPECT_EQ(srv::AuthOrgID(b).value(), ResourceID::of(7));

    // A relation filter is a pair of parameters: "<collection>Name" holds the relationship as seen
    // from that collection, and "<collection>ID" holds the ids. Here it asks for the beacons of
    // tag 5.
    srv::QueryParams byLabel{{"beacon_tagsName", {"beacons"}}, {"beacon_tagsID", {ResourceID::of(5).String()}}};
    auto listed = srv::AuthScopedIndex(models::Beacon{}, byLabel, {{"organization_id", "7"}});
    ASSERT_TRUE(listed.errors.empty());
    ASSERT_EQ(listed.records.size(), 1u);
    // Organisation 8 owns site 43 only, so the beacon on site 42 stays out of its list.
    srv::QueryParams other;
    EXPECT_TRUE(srv::AuthScopedIndex(models::Beacon{}, other, {{"organization_id", "8"}}).records.empty());

    // The unpaged index doesn't read the page parameters, so they stay in the map and are reported
    // as unhandled.
    srv::QueryParams plain{{"page[limit]", {"10"}}};
    auto unhandled = srv::AuthScopedIndex(models::Beacon{}, plain, {});
    ASSERT_EQ(unhandled.errors.size(), 1u);
    EXPECT_EQ(unhandled.errors[0].Detail, "Unhandled query param page[limit]");
    // Marking the log here limits the count below to the refused call, which must fail before it
    // sends a SELECT.
    m_log.mark();
    srv::QueryParams big{{"page[offset]", {"0"}}, {"page[limit]", {"1001"}}};
    auto refused = srv::PaginatedAuthScopedIndex(models::Beacon{}, big, {});
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.errors[0].Detail, "page[limit] must not exceed 1000");
    EXPECT_EQ(m_log.countStarting("SELECT"), 0);
    // The limit is inclusive: 1000 passes where 1001 was refused.
    srv::QueryParams page{{"page[offset]", {"0"}}, {"page[limit]", {"1000"}}};
    auto paged = srv::PaginatedAuthScopedIndex(models::Beacon{}, page, {{"site_ids", "42"}});
    ASSERT_TRUE(paged.errors.empty());
    EXPECT_EQ(paged.count, 1);

    // The relationship is singular because a beacon has one group; this beacon was stored with
    // group 3.
    srv::QueryParams ofBeacon{{"beaconsName", {"beacon_group"}}, {"beaconsID", {b.ID.String()}}};
    auto groups = srv::AuthScopedIndex(models::BeaconGroup{}, ofBeacon, {});
    ASSERT_EQ(groups.records.size(), 1u);
    EXPECT_EQ(groups.records[0].ID, ResourceID::of(3));

    // The message puts the tag's own site (43) first and the beacon's site (42) second.
    models::BeaconTag label;
    label.SiteID = ResourceID::of(43);
    label.Name = "l";
    label.BeaconIDs = {b.ID};
    EXPECT_EQ(details(label), std::vector<std::string>{"BeaconTag and Beacon site id mismatch: "
                                                       + ResourceID::of(43).String() + " "
                                                       + ResourceID::of(42).String()});
}

TEST_F(SiteRecords, SensorsAndTags)
{
    // Sensor 30 points at power meter 20, which sits on node 2; sensor 31 points at node 2 itself;
    // sensor 32 points at node 1 but carries site 44. Data sources 10 and 11 are on sites 43 and
    // 42.
    sql("INSERT INTO data_sources (id, site_id, node_id) VALUES (10, 43, 3), (11, 42, 1);"
        "INSERT INTO modbus_power_meters (id, node_id) VALUES (20, 2);"
        "INSERT INTO sensors (id, site_id, device_type, device_id) VALUES (30, 42, 7, 20), (31, 42, 1, 2), (32, 44, 1, 1)");
    models::Sensor s;
    // Unlike an absent beacon tag, absent data source 77 gives just the "does not exist" error,
    // with no site mismatch after it.
    s.DataSourceIDs = {ResourceID::of(10), ResourceID::of(77)};
    EXPECT_EQ(details(s), (std::vector<std::string>{
                              "Sensor site_id must not be null",
                              "Data source and sensor site id mismatch: " + ResourceID::of(43).String() + " null",
                              "Data source id " + ResourceID::of(77).String() + " does not exist"}));

    // The WattNode sensor is found through its power meter's node; a site without areas lists nothing.
    srv::QueryParams byNode{{"nodesName", {"sensor"}}, {"nodesID", {ResourceID::of(2).String()}}};
    auto viaNode = srv::AuthScopedIndex(models::Sensor{}, byNode, {});
    ASSERT_TRUE(viaNode.errors.empty());
    std::vector<ResourceID> ids;
    for (const auto& r : viaNode.records)
        ids.push_back(r.ID);
    // The vectors are compared element by element, so the index must return the sensors in this
    // order.
    EXPECT_EQ(ids, (std::vector<ResourceID>{ResourceID::of(30), ResourceID::of(31)}));
    srv::QueryParams bySite{{"site_id", {ResourceID::of(44).String()}}};
    // Sensor 32 does carry site 44, yet it isn't listed.
    EXPECT_TRUE(srv::AuthScopedIndex(models::Sensor{}, bySite, {}).records.empty());

    models::Sensor stored;
    stored.ID = ResourceID::of(30);
    // A sensor's data sources are found through sensor_id on their own rows, not through a link
    // table, so this update must come before LoadReferences.
    sql("UPDATE data_sources SET sensor_id = 30 WHERE id = 11");
    ASSERT_TRUE(srv::LoadReferences(stored));
    EXPECT_EQ(stored.DataSourceIDs, std::vector<ResourceID>{ResourceID::of(11)});

    models::Tag t;
    t.SiteID = ResourceID::of(42);
    // Nodes 1 and 2 and data source 11 are all on the tag's site 42, which leaves the mix of both
    // kinds as the one error.
    t.NodeIDs = {ResourceID::of(1), ResourceID::of(2)};
    t.DataSourceIDs = {ResourceID::of(11)};
    EXPECT_EQ(details(t), std::vector<std::string>{"Tag has both nodes and data sources"});
    t.DataSourceIDs.clear();
    // Node 3 reaches site 43 through network 2 and area 2; the message names the node's site
    // before the tag's.
    t.NodeIDs = {ResourceID::of(3)};
    EXPECT_EQ(details(t), std::vector<std::string>{"Node and tag site id mismatch: " + ResourceID::of(43).String() + " "
                                                   + ResourceID::of(42).String()});
    // Cleared before the insert, so the two ids counted at the end can only come from the rows in
    // tags_nodes.
    t.NodeIDs = {};
    ASSERT_TRUE(db::insert(*m_db, t));
    sql("INSERT INTO tags_nodes VALUES (" + std::to_string(t.ID.Int64) + ", 1), (" + std::to_string(t.ID.Int64) + ", 2)");
    // The tag is linked to both nodes asked for, but must be listed once, not once per matching
    // link.
    srv::QueryParams ofNodes{{"nodesName", {"tags"}}, {"nodesID", {ResourceID::of(1).String(), ResourceID::of(2).String()}}};
    auto tags = srv::AuthScopedIndex(models::Tag{}, ofNodes, {{"organization_id", "7"}});
    ASSERT_TRUE(tags.errors.empty());
    EXPECT_EQ(tags.records.size(), 1u);
    ASSERT_TRUE(srv::LoadReferences(t));
    EXPECT_EQ(t.NodeIDs.size(), 2u);
}

} // namespace
