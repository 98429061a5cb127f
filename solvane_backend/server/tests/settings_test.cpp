/*
 * Settings attached to a tree of groups are tested here, along with the scenes, overrides and
 * permissions that hang on the same tree. A group without its own row takes the one of its nearest
 * ancestor, and the repair functions move, copy, create or delete rows along that line. The tests
 * seed rows by SQL, run a repair through inTx, and compare the tables or the resolved setting
 * afterwards. Index queries and validation follow the same rule of ancestry.
 */
#include "group.h"
#include "groupoverride.h"
#include "grouppermission.h"
#include "groupscenesetting.h"
#include "groupsetbacksetting.h"
#include "groupsetting.h"
#include "mapper.h"
#include "pgtest.h"
#include "scene.h"
#include "settingsserver.h"
#include "tables.h"

namespace {

using api::ResourceID;
using Strings = std::vector<std::string>;

// Organisation 7, site 42: root 100 → 200, 300, 20; 200 → 400, 500.
constexpr const char* kTree = R"(
INSERT INTO organizations (id) VALUES (7);
INSERT INTO sites (id, organization_id) VALUES (42, 7);
INSERT INTO groups (id, parent_id, parent_path, name, site_id) VALUES
  (100, NULL, '7.42', 'root', 42),
  (200, 100, '7.42.100', 'a', NULL),
  (300, 100, '7.42.100', 'b', NULL),
  (20, 100, '7.42.100', 'c', NULL),
  (400, 200, '7.42.100.200', 'd', NULL),
  (500, 200, '7.42.100.200', 'e', NULL);
)";

class Settings : public pgtest::DbTest
{
protected:
    void SetUp() override
    {
        pgtest::DbTest::SetUp();
        if (!IsSkipped())
            sql(kTree);
    }

    // Reads the group anew on each call. A value has to be returned, which rules out ASSERT, so a
    // missing group is recorded as a failure and an empty model is handed back.
    models::Group group(std::int64_t id)
    {
        auto g = db::get<models::Group>(*m_db, ResourceID::of(id));
        EXPECT_TRUE(g && g->has_value()) << id;
        return g && g->has_value() ? **g : models::Group{};
    }

    // Runs one repair in a transaction and commits it.
    template <class F>
    void inTx(F f)
    {
        auto tx = m_db->begin();
        ASSERT_TRUE(tx);
        auto r = f(**tx);
        // A failed repair returns before the commit. It leaves only this helper, so the calling
        // test goes on with its next statement.
        ASSERT_TRUE(r) << r.error();
        (void)r;
        ASSERT_TRUE((*tx)->commit());
    }
};

TEST_F(Settings, FixupParentPushesTheRootRowOntoTheBranchesOffTheLine)
{
    sql("INSERT INTO group_settings (group_id, active_level, inactive_level, vacancy_delay_sec, vacancy_enabled, dh_enabled)"
        " VALUES (100, 80, 20, 600, true, false)");
    // The line to 400 runs over 100 and 200. Groups 20 and 300 branch off at 100, and 500 branches
    // off at 200, so these three receive copies. The root's row is then gone: the branches keep
    // their effective values, and nothing is left on the line itself.
    inTx([&](db::Executor& tx) { return srv::FixupParentSettings(ResourceID::of(400), tx); });
    EXPECT_EQ(rows("SELECT group_id, active_level, inactive_level, vacancy_delay_sec, vacancy_enabled, dh_enabled"
                   " FROM group_settings ORDER BY group_id"),
              (Strings{"20|80|20|600|t|f", "300|80|20|600|t|f", "500|80|20|600|t|f"}));

    // With its own row the group is not on its effective row's path.
    sql("INSERT INTO group_settings (group_id) VALUES (400)");
    auto tx = m_db->begin();
    auto r = srv::FixupParentSettings(ResourceID::of(400), **tx);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "FixupParentSettings: could not find effective setting group 400 in parent path 7.42.100.200");
}

TEST_F(Settings, FixupParentStopsAtAChildThatHoldsARow)
{
    sql("INSERT INTO group_setback_settings (group_id, active_level) VALUES (100, 70), (500, 5)");
    // Meeting the row of 500 is not an error: the call succeeds, and inTx commits the copies made
    // so far.
    inTx([&](db::Executor& tx) { return srv::FixupParentSetbackSettings(ResourceID::of(400), tx); });
    // 20 and 300 got their copies before 500 was reached; the root's row stays.
    EXPECT_EQ(rows("SELECT group_id, active_level FROM group_setback_settings ORDER BY group_id"),
              (Strings{"20|70", "100|70", "300|70", "500|5"}));
}

TEST_F(Settings, FixupNoChildrenInsertsTheDefaultsOnce)
{
    sql("INSERT INTO scenes (id, group_id, name) VALUES (1, 100, 'root scene'), (2, 300, 'sibling scene')");
    // The second run finds the rows of the first and must add nothing. The queries below would
    // otherwise return more than one row each.
    for (int run = 0; run < 2; ++run)
        inTx([&](db::Executor& tx) { return srv::FixupNoChildren(group(400), tx); });
    EXPECT_EQ(rows("SELECT group_id, active_level, vacancy_enabled, inactive_level, vacancy_delay_sec, dh_enabled"
                   " FROM group_settings"),
              Strings{"400|100|t|100|300|t"});
    EXPECT_EQ(rows("SELECT group_id, enabled, active_level, inactive_level, vacancy_delay_sec, mode, delay_sec"
                   " FROM group_setback_settings"),
              Strings{"400|f|100|10|300|0|900"});
    // Only the scene of an ancestor applies.
    EXPECT_EQ(rows("SELECT scene_id, group_id, level FROM group_scene_settings"), Strings{"1|400|100"});
}

TEST_F(Settings, ClearChildSettingsReturnsAFailedDelete)
{
    sql("INSERT INTO group_settings (group_id) VALUES (100), (200), (400), (500);"
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$;"
        "CREATE TRIGGER refuse_500 BEFORE DELETE ON group_settings FOR EACH ROW WHEN (OLD.group_id = 500)"
        " EXECUTE FUNCTION refuse();");
    {
        auto tx = m_db->begin();
        // The trigger refuses only the row of 500. That one failure must reach the caller, and the
        // end of the block drops the uncommitted transaction, so all four rows are still there.
        auto r = srv::ClearChildSettings(ResourceID::of(100), **tx);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find("refused"), std::string::npos);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM group_settings"), "4");
    sql("DROP TRIGGER refuse_500 ON group_settings");
    inTx([&](db::Executor& tx) { return srv::ClearChildSettings(ResourceID::of(100), tx); });
    // The named group keeps its own row; only those of its descendants go.
    EXPECT_EQ(rows("SELECT group_id FROM group_settings"), Strings{"100"});
    // Group 400 has no children, and having nothing to delete counts as success.
    inTx([&](db::Executor& tx) { return srv::ClearChildSettings(ResourceID::of(400), tx); });
}

TEST_F(Settings, ResolutionCopiesAndClears)
{
    // No row anywhere on the line is a successful result holding an empty optional, as opposed to
    // an error.
    EXPECT_FALSE(srv::EffectiveSetting(group(400)).value().has_value());
    sql("INSERT INTO group_settings (id, group_id, active_level) VALUES (9, 100, 1), (10, 200, 2)");
    // Group 400 has no row and takes the one of its parent 200. Group 300 finds its row at the
    // root, and group 200 uses its own.
    EXPECT_EQ(srv::EffectiveSetting(group(400)).value()->ActiveLevel, 2);
    EXPECT_EQ(srv::EffectiveSetting(group(300)).value()->ActiveLevel, 1);
    EXPECT_EQ(srv::EffectiveSetting(group(200)).value()->ID, ResourceID::of(10));

    auto g = group(400);
    g.ParentPath = "7.42.x";
    EXPECT_EQ(srv::EffectiveSetting(g).value()->ActiveLevel, 2); // the parent's row needs no path
    g.ParentID = ResourceID::of(500);
    // Group 500 has no row, so the search has to go on along the path, and "7.42.x" cannot be read
    // as ids.
    EXPECT_FALSE(srv::EffectiveSetting(g));

    // A scene that does not exist is an error even with rows for the group.
    EXPECT_FALSE(srv::EffectiveSceneSetting(group(400), ResourceID::of(77)));

    models::GroupSetting s;
    s.ActiveLevel = 55;
    // The setting carries no GroupID, as each child gets its own copy. Group 200 itself keeps row
    // 10 with level 2.
    inTx([&](db::Executor& tx) { return srv::CopySettingToChildren(group(200), tx, s); });
    EXPECT_EQ(rows("SELECT group_id FROM group_settings WHERE active_level = 55 ORDER BY group_id"),
              (Strings{"400", "500"}));
    // Unlike ClearChildSettings, this also deletes the row of the named group, so only the root's
    // row is left.
    inTx([&](db::Executor& tx) { return srv::ClearSettings(group(200), tx); });
    EXPECT_EQ(rows("SELECT group_id FROM group_settings ORDER BY group_id"), Strings{"100"});

    auto root = group(100);
    ASSERT_TRUE(srv::LoadReferences(root));
    // Only direct children count: 200, 300 and 20, but not 400 and 500.
    EXPECT_EQ(root.ChildIDs.size(), 3u);
    EXPECT_EQ(root.EffectiveSettingID, ResourceID::of(9));
    EXPECT_FALSE(root.EffectiveOverrideID.Valid);
}

TEST_F(Settings, EffectiveSettingIndex)
{
    const auto index = [&](std::int64_t g) {
        srv::QueryParams p{{"groupsName", {"effective_setting"}}, {"groupsID", {ResourceID::of(g).String()}}};
        return srv::AuthScopedIndex(models::GroupSetting{}, p, {{"organization_id", "7"}});
    };
    auto none = index(400);
    EXPECT_TRUE(none.errors.empty());
    EXPECT_TRUE(none.records.empty());

    sql("INSERT INTO group_settings (id, group_id) VALUES (1, 100), (2, 400), (3, 300)");
    auto own = index(400);
    ASSERT_TRUE(own.errors.empty());
    ASSERT_EQ(own.records.size(), 1u);
    EXPECT_EQ(own.records[0].ID, ResourceID::of(2));
    // Neither 500 nor its parent 200 has a row, so the root's row 1 applies.
    EXPECT_EQ(index(500).records.at(0).ID, ResourceID::of(1));

    srv::QueryParams two{{"groupsName", {"effective_setback_setting"}},
                         {"groupsID", {ResourceID::of(1).String(), ResourceID::of(2).String()}}};
    // Marking here leaves the seeding statements out of the count. The zero below shows that two
    // groups are refused before any row is read.
    m_log.mark();
    auto refused = srv::AuthScopedIndex(models::GroupSetbackSetting{}, two, {});
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.errors[0].Detail, "Too many effective_setting queryVals: [1 2]");
    EXPECT_EQ(m_log.countStarting("SELECT"), 0);

    srv::QueryParams bySite{{"site_id", {ResourceID::of(42).String()}}};
    // Groups 300 and 400 have no site_id of their own but are found through their place below the
    // root.
    EXPECT_EQ(srv::AuthScopedIndex(models::GroupSetting{}, bySite, {{"site_ids", "12,42"}}).records.size(), 3u);
}

TEST_F(Settings, ScenesAndSceneSettings)
{
    models::Scene orphan;
    orphan.Name = "no group";
    auto r = db::insert(*m_db, orphan);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "BumpTimestamp: Scene.GroupID not valid");

    models::Scene scene;
    scene.GroupID = ResourceID::of(100);
    scene.Name = "evening";
    ASSERT_TRUE(db::insert(*m_db, scene));
    models::GroupSceneSetting s;
    s.SceneID = scene.ID;
    s.GroupID = ResourceID::of(400);
    s.Level = 30;
    EXPECT_TRUE(srv::Validate(s).empty());
    ASSERT_TRUE(db::insert(*m_db, s));
    // The mark comes after the insert, so that only the stamp made by the remove is counted. The
    // log keeps the placeholders $1 and $2 in the statement text, which makes the comparison
    // independent of the values.
    m_log.mark();
    ASSERT_TRUE(db::remove(*m_db, s));
    EXPECT_EQ(m_log.countStarting("update scenes set updated_at=$1 where id=$2"), 1);

    models::GroupSceneSetting empty;
    std::vector<std::string> details;
    for (const auto& e : srv::Validate(empty))
        details.push_back(e.Detail);
    EXPECT_EQ(details, (Strings{"GroupSceneSetting group_id must not be null", "GroupSceneSetting scene_id must not be null",
                                "GroupSceneSetting scene group_id must not be null"}));

    // A scene of group 20 does not apply below 200.
    sql("INSERT INTO scenes (id, group_id, name) VALUES (5, 20, 'side')");
    models::GroupSceneSetting misplaced;
    misplaced.SceneID = ResourceID::of(5);
    misplaced.GroupID = ResourceID::of(400);
    auto e = srv::Validate(misplaced);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Detail, "GroupSceneSetting must be applied to scene's group or its subgroup");

    srv::QueryParams names{{"name", {"evening", "side"}}};
    EXPECT_EQ(srv::AuthScopedIndex(models::Scene{}, names, {{"organization_id", "7"}}).records.size(), 2u);
}

TEST_F(Settings, OverridesAndPermissions)
{
    sql("INSERT INTO users (id, organization_id) VALUES (1, 7), (2, NULL)");
    models::GroupPermission p;
    p.GroupID = ResourceID::of(400);
    p.UserID = ResourceID::of(1);
    EXPECT_TRUE(srv::Validate(p).empty());
    ASSERT_TRUE(db::insert(*m_db, p));
    EXPECT_EQ(scalar("SELECT updated_at = (SELECT updated_at FROM group_permissions) FROM users WHERE id = 1"), "t");
    // User 2 has no organization, which counts as a mismatch with the group's organization 7.
    p.UserID = ResourceID::of(2);
    auto e = srv::Validate(p);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Detail, "GroupPermission user and group must belong to same organization");
    models::GroupPermission byUser;
    byUser.UserID = ResourceID::of(1);
    // Without a group, the organization is taken from the user.
    EXPECT_EQ(srv::AuthOrgID(byUser).value(), ResourceID::of(7));

    sql("INSERT INTO group_overrides (id, group_id, level) VALUES (3, 200, 10)");
    srv::QueryParams p1{{"groupsName", {"effective_override"}}, {"groupsID", {ResourceID::of(500).String()}}};
    auto l = srv::AuthScopedIndex(models::GroupOverride{}, p1, {});
    // Overrides are inherited like settings: 500 has none and gets the one of its parent 200.
    ASSERT_EQ(l.records.size(), 1u);
    EXPECT_EQ(l.records[0].Level, 10);
    srv::QueryParams p2{{"organization_id", {ResourceID::of(7).String(), ResourceID::of(8).String()}}};
    l = srv::AuthScopedIndex(models::GroupOverride{}, p2, {});
    // Two organizations are refused here, while the keypad index accepts such a list.
    ASSERT_EQ(l.errors.size(), 1u);
    EXPECT_EQ(l.errors[0].Code, "4012");
}

} // namespace
