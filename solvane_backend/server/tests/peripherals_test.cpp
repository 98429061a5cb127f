/*
 * Keypads, their buttons, DALI ballasts and battery backup records are written and queried against
 * a freshly seeded database. Models go in through db::insert, which also stamps the parent row, or
 * through raw SQL where a test needs fixed ids and times. The results are then read back through
 * validation, the authorization lookups and the plain and paginated indexes. Two sites are seeded
 * so that a wrong pairing of group and node, or a leak across sites, shows up.
 */
#include "batterybackupconfig.h"
#include "batterybackupnodetest.h"
#include "batterybackuptest.h"
#include "daliballast.h"
#include "group.h"
#include "keypad.h"
#include "keypadbutton.h"
#include "mapper.h"
#include "peripheralserver.h"
#include "pgtest.h"
#include "tables.h"

namespace {

using api::ResourceID;
using Strings = std::vector<std::string>;

// Organisation 7: site 42 (area 1, network 1, nodes 1 and 2; groups 100 → 200)
// and site 43 (area 2, network 2, node 3; group 150).
constexpr const char* kSite = R"(
INSERT INTO organizations (id) VALUES (7);
INSERT INTO sites (id, organization_id) VALUES (42, 7), (43, 7);
INSERT INTO areas (id, site_id) VALUES (1, 42), (2, 43);
INSERT INTO networks (id, area_id) VALUES (1, 1), (2, 2);
INSERT INTO nodes (id, network_id, updated_at) VALUES (1, 1, '2020-01-01Z'), (2, 1, '2020-01-01Z'), (3, 2, '2020-01-01Z');
INSERT INTO groups (id, parent_id, parent_path, name, site_id) VALUES
  (100, NULL, '7.42', 'root', 42), (200, 100, '7.42.100', 'child', NULL), (150, NULL, '7.43', 'other', 43);
)";

class Peripherals : public pgtest::DbTest
{
protected:
    void SetUp() override
    {
        pgtest::DbTest::SetUp();
        if (!IsSkipped())
            sql(kSite);
    }

    // Joins code and text, as in "4008 Keypad node_id must exist", so that one comparison covers
    // the number of errors, their order, codes and wording.
    static Strings details(const api::Errors& errors)
    {
        Strings out;
        for (const auto& e : errors)
            out.push_back(e.Code + " " + e.Detail);
        return out;
    }
};

TEST_F(Peripherals, KeypadWritesNeedTheirNodeAndStampIt)
{
    models::Keypad orphan;
    orphan.Name = "no node";
    auto r = db::insert(*m_db, orphan);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "BumpTimestamp: Keypad.NodeID not valid");
    EXPECT_EQ(scalar("SELECT count(*) FROM keypads"), "0");

    models::Keypad k;
    k.NodeID = ResourceID::of(1);
    k.GroupID = ResourceID::of(200);
    k.Name = "hall";
    ASSERT_TRUE(db::insert(*m_db, k));
    EXPECT_EQ(scalar("SELECT n.updated_at = k.updated_at FROM nodes n, keypads k WHERE n.id = 1"), "t");
    // Group 200 has no site_id of its own. It still counts as site 42, that of node 1, because of
    // its place below group 100.
    EXPECT_TRUE(srv::Validate(k).empty());
    EXPECT_EQ(srv::AuthSiteID(k).value(), ResourceID::of(42));
    EXPECT_EQ(srv::AuthOrgID(k).value(), ResourceID::of(7));

    // Group 150 lies in site 43 and node 1 in site 42. Only the model in memory changes here. The
    // stored keypad stays in group 200, which is the group the button check quotes further down.
    k.GroupID = ResourceID::of(150);
    EXPECT_EQ(details(srv::Validate(k)), Strings{"4008 Keypad Group and Node site_id mismatch"});
    models::Keypad lost;
    lost.NodeID = ResourceID::of(99);
    // Validation does not stop at the first error, so a missing node is reported twice: as a bad
    // reference and as a failed site lookup.
    EXPECT_EQ(details(srv::Validate(lost)),
              (Strings{"4008 Keypad node_id must exist",
                       "4008 Keypad Node AuthSiteID returned an error: Node does not have a valid NetworkID"}));

    sql("INSERT INTO scenes (id, group_id, name) VALUES (1, 200, 's'), (2, 100, 't')");
    models::KeypadButton b;
    b.KeypadID = k.ID;
    b.SceneID = ResourceID::of(1);
    b.ButtonNumber = 9; // beyond the button count: not checked
    ASSERT_TRUE(db::insert(*m_db, b));
    EXPECT_EQ(scalar("SELECT k.updated_at = b.updated_at FROM keypads k, keypad_buttons b"), "t");
    ASSERT_TRUE(srv::LoadReferences(k));
    EXPECT_EQ(k.KeypadButtonIDs, std::vector<ResourceID>{b.ID});

    models::KeypadButton other = b;
    // Clearing the ID makes the copy a new button beside b. Its scene 2 belongs to group 100,
    // which clashes both with the keypad's group 200 and with the scene of b, also in group 200,
    // hence two errors.
    other.ID = {};
    other.SceneID = ResourceID::of(2);
    auto e = details(srv::Validate(other));
    EXPECT_EQ(e, (Strings{"4008 Keypad group_id " + ResourceID::of(200).String() + " does not match scene group_id "
                              + ResourceID::of(100).String(),
                          "4008 Scene group_id " + ResourceID::of(200).String()
                              + " does not match other button scene group_id " + ResourceID::of(100).String()}));
    EXPECT_EQ(details(srv::Validate(models::KeypadButton{})),
              (Strings{"4008 KeypadButton keypad_id must not be null", "4008 KeypadButton scene_id must not be null"}));

    // Several values match as alternatives: no organization 8 is seeded, yet the keypad of
    // organization 7 is found.
    srv::QueryParams q{{"organization_id", {ResourceID::of(7).String(), ResourceID::of(8).String()}}};
    EXPECT_EQ(srv::AuthScopedIndex(models::Keypad{}, q, {{"site_ids", "42"}}).records.size(), 1u);
    srv::QueryParams byButton{{"keypad_buttonsName", {"keypad"}}, {"keypad_buttonsID", {b.ID.String()}}};
    EXPECT_EQ(srv::AuthScopedIndex(models::Keypad{}, byButton, {}).records.size(), 1u);

    // The button goes first because it refers to the keypad.
    ASSERT_TRUE(db::remove(*m_db, b));
    ASSERT_TRUE(db::remove(*m_db, k));
}

TEST_F(Peripherals, DaliPaginatedIndex)
{
    // Five ballasts of site 42, two with one updated_at; one of site 43.
    sql("INSERT INTO dali_ballasts (id, group_id, node_id, device_uuid, updated_at) VALUES"
        " (5, 200, 1, 'a', '2024-01-03Z'), (3, 200, 1, 'b', '2024-01-01Z'), (4, 100, 2, 'c', '2024-01-02Z'),"
        " (1, 200, 2, 'd', '2024-01-02Z'), (2, 100, 1, 'e', '2024-01-05Z'), (6, 150, 3, 'f', '2024-01-01Z')");
    const auto page = [&](const std::string& offset, const std::string& limit) {
        srv::QueryParams p{{"page[offset]", {offset}}, {"page[limit]", {limit}}};
        return srv::PaginatedAuthScopedIndex(models::DaliBallast{}, p, {{"site_ids", "42"}});
    };
    auto all = page("0", "1000");
    // The streamed text is evaluated only when the assertion fails, so errors[0] is not touched on
    // an empty list.
    ASSERT_TRUE(all.errors.empty()) << all.errors[0].Detail;
    EXPECT_EQ(all.count, 5);
    std::vector<std::int64_t> order;
    for (const auto& b : all.records)
        order.push_back(b.ID.Int64);
    // Rows come ordered by updated_at, then by id: 3 is the oldest, 1 and 4 share the second of
    // January and fall back to their ids, then 5 and 2. Neither insertion order nor id order alone
    // would give this list. Ballast 6 is left out because it belongs to site 43.
    EXPECT_EQ(order, (std::vector<std::int64_t>{3, 1, 4, 5, 2}));

    auto second = page("2", "2");
    // The count is the total before paging. Offset 2 skips ballasts 3 and 1, so the page holds 4
    // and 5 while the count stays 5.
    EXPECT_EQ(second.count, 5);
    ASSERT_EQ(second.records.size(), 2u);
    EXPECT_EQ(second.records[0].ID.Int64, 4);

    auto refused = page("0", "1001");
    EXPECT_EQ(details(refused.errors), Strings{"4012 page[limit] must not exceed 1000"});
    EXPECT_EQ(refused.count, 0);

    srv::QueryParams twoSites{{"site_id", {ResourceID::of(42).String(), ResourceID::of(43).String()}},
                              {"page[offset]", {"0"}}, {"page[limit]", {"10"}}};
    // The paginated index takes a single site_id, whereas the plain index below accepts both sites
    // and returns all six ballasts.
    EXPECT_EQ(details(srv::PaginatedAuthScopedIndex(models::DaliBallast{}, twoSites, {}).errors),
              Strings{"4012 Multi-value query param site_id in a single value context"});
    srv::QueryParams plain{{"site_id", {ResourceID::of(42).String(), ResourceID::of(43).String()}}};
    EXPECT_EQ(srv::AuthScopedIndex(models::DaliBallast{}, plain, {}).records.size(), 6u);

    models::DaliBallast b;
    b.NodeID = ResourceID::of(3);
    b.GroupID = ResourceID::of(200);
    EXPECT_EQ(details(srv::Validate(b)),
              (Strings{"4008 DaliBallast Group and Node site_id mismatch", "4008 DaliBallast DeviceUUID is empty"}));
    models::DaliBallast orphan;
    auto r = db::insert(*m_db, orphan);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "BumpTimestamp: DaliBallast.NodeID not valid");
}

TEST_F(Peripherals, BatteryBackupValidationAndQueryParameters)
{
    // Explicit ids do not advance a sequence. Without the setval, the insert at the end of the
    // test would draw a low id that is already taken; now it gets 101.
    sql("INSERT INTO battery_backup_tests (id, group_id, test_type, status, started_at) VALUES"
        " (1, 200, 1, 2, '2024-01-01T00:00:10Z'), (2, 100, 2, 1, '2024-01-02Z');"
        "INSERT INTO battery_backup_node_tests (id, battery_backup_test_id, node_id, status) VALUES"
        " (1, 1, 1, 1), (2, 1, 2, 2), (3, 2, 1, 1);"
        "SELECT setval('battery_backup_node_tests_id_seq', 100)");
    struct Case
    {
        std::uint8_t status;
        bool valid;
    };
    // Validity depends on the combination of bits and not on a range: 9 passes and 10 fails, 18
    // passes and 19 fails. 10 is 8 + 2 and is refused, while 26 is 16 + 8 + 2 and is accepted.
    for (const Case c : {Case{10, false}, Case{18, true}, Case{26, true}, Case{0, false}, Case{19, false}, Case{9, true}}) {
        models::BatteryBackupNodeTest t;
        t.NodeID = ResourceID::of(1);
        t.BatteryBackupTestID = ResourceID::of(1);
        t.Status = static_cast<api::BatteryBackupNodeTestStatus>(c.status);
        // The cast makes a failure print the number, since an eight-bit integer would be streamed
        // as a character.
        EXPECT_EQ(srv::Validate(t).empty(), c.valid) << int(c.status);
    }

    struct Query
    {
        const char* what;
        srv::QueryParams params;
        Strings errors;
        std::vector<std::int64_t> runs;
    };
    // The start_time 1704067210 is 2024-01-01T00:00:10Z, the exact start of run 1. The bound is
    // strict, so only run 2 remains. A start_time given twice is not consumed and therefore also
    // counts as unhandled. Node results 1 and 2 both belong to run 1, which must be listed once
    // and not once per result.
    const Query queries[] = {
        {"status 2", {{"status", {"2"}}}, {}, {1}},
        {"status 0", {{"status", {"0"}}}, {"4012 invalid status 0"}, {}},
        {"status 4", {{"status", {"4"}}}, {"4012 invalid status 4"}, {}},
        {"status 300", {{"status", {"300"}}}, {"4012 invalid status 300"}, {}},
        {"status text", {{"status", {"done"}}}, {"4012 invalid status done"}, {}},
        {"start_time strict", {{"start_time", {"1704067210"}}}, {}, {2}},
        {"start_time twice",
         {{"start_time", {"1", "2"}}},
         {"4012 invalid number of values (2) for param \"start_time\"", "4012 Unhandled query param start_time"},
         {}},
        {"runs of node results, each once",
         {{"battery_backup_node_testsName", {"battery_backup_test"}},
          {"battery_backup_node_testsID", {ResourceID::of(1).String(), ResourceID::of(2).String()}}},
         {},
         {1}},
    };
    for (const auto& q : queries) {
        // Reading the parameters consumes them, so each query works on a copy of its constant
        // table entry.
        auto params = q.params;
        auto l = srv::AuthScopedIndex(models::BatteryBackupTest{}, params, {{"organization_id", "7"}});
        EXPECT_EQ(details(l.errors), q.errors) << q.what;
        std::vector<std::int64_t> runs;
        for (const auto& t : l.records)
            runs.push_back(t.ID.Int64);
        EXPECT_EQ(runs, q.runs) << q.what;
    }
    srv::QueryParams paged{{"battery_backup_node_testsName", {"battery_backup_test"}},
                           {"battery_backup_node_testsID", {ResourceID::of(1).String(), ResourceID::of(2).String()}},
                           {"page[offset]", {"0"}},
                           {"page[limit]", {"10"}}};
    auto p = srv::PaginatedAuthScopedIndex(models::BatteryBackupTest{}, paged, {});
    // The total has to count runs as well, not the two matching node results.
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(p.records.size(), 1u);

    srv::QueryParams noOffset{{"page[limit]", {"10"}}};
    EXPECT_EQ(details(srv::PaginatedAuthScopedIndex(models::BatteryBackupNodeTest{}, noOffset, {}).errors),
              (Strings{"4012 page[offset] is a required parameter", "4012 unable to parse pagination query vars"}));

    models::BatteryBackupConfig c;
    c.NodeID = ResourceID::of(99);
    EXPECT_EQ(details(srv::Validate(c)), (Strings{"4008 invalid battery type 0", "4008 BBC node_id must exist"}));
    models::BatteryBackupNodeTest result;
    result.BatteryBackupTestID = ResourceID::of(2);
    result.NodeID = ResourceID::of(1);
    result.Status = static_cast<api::BatteryBackupNodeTestStatus>(1);
    // Moving the runs back to the year 2000 makes the stamp visible: only an insert that touches
    // run 2 can bring its time past 2001.
    sql("UPDATE battery_backup_tests SET updated_at = '2000-01-01Z'");
    auto inserted = db::insert(*m_db, result);
    ASSERT_TRUE(inserted) << inserted.error().message;
    EXPECT_EQ(scalar("SELECT updated_at > '2001-01-01Z' FROM battery_backup_tests WHERE id = 2"), "t");
    EXPECT_EQ(srv::AuthSiteID(result).value(), ResourceID::of(42));
}

} // namespace
