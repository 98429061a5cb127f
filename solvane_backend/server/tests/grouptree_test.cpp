/*
 * Checks the operations that keep the group tree consistent: moving a group, deleting one, passing
 * on its timestamp, and validating it before it is saved. A group's position is stored twice, as
 * parent_id and as parent_path, which lists organisation, site and ancestors from the top down and
 * leaves out the group itself. A move therefore has to rewrite the paths of all descendants. The
 * tests change a loaded group in memory, call the operation, and then read the rows or the logged
 * statements back.
 */
#include <algorithm>

#include "group.h"
#include "groupserver.h"
#include "mapper.h"
#include "pgtest.h"
#include "tables.h"

namespace {

using api::ResourceID;

// Organisation 7 with sites 42 and 43, organisation 8 with site 44.
//   site 42: 50 (root) → 60, 100 → 230 → 300 (node 1)
//   site 43: 70 (root) → 71 (node 2)
//   site 44: 80 (root) → 81
constexpr const char* kTree = R"(
INSERT INTO organizations (id, name) VALUES (7, 'seven'), (8, 'eight');
INSERT INTO sites (id, organization_id, name) VALUES (42, 7, 'a'), (43, 7, 'b'), (44, 8, 'c'), (45, 7, 'd');
INSERT INTO nodes (id, name) VALUES (1, 'n1'), (2, 'n2');
INSERT INTO groups (id, parent_id, parent_path, name, site_id, node_id) VALUES
  (50, NULL, '7.42', 'root', 42, NULL),
  (60, 50, '7.42.50', 'sixty', NULL, NULL),
  (100, 50, '7.42.50', 'hundred', NULL, NULL),
  (230, 100, '7.42.50.100', 'two-thirty', NULL, NULL),
  (300, 230, '7.42.50.100.230', 'three-hundred', NULL, 1),
  (70, NULL, '7.43', 'root b', 43, NULL),
  (71, 70, '7.43.70', 'leaf b', NULL, 2),
  (80, NULL, '8.44', 'root c', 44, NULL),
  (81, 80, '8.44.80', 'child c', NULL, NULL);
)";

class GroupTree : public pgtest::DbTest
{
protected:
    void SetUp() override
    {
        pgtest::DbTest::SetUp();
        if (!IsSkipped())
            sql(kTree);
    }

    // A failed load is recorded as a test failure but still returns an empty group, because a
    // function with a return value cannot use the ASSERT macros.
    models::Group load(std::int64_t id)
    {
        auto g = db::get<models::Group>(*m_db, ResourceID::of(id));
        EXPECT_TRUE(g && g->has_value()) << id;
        return g && g->has_value() ? **g : models::Group{};
    }

    // Gives one "id|parent|path" line per existing row in id order. A deleted id simply yields no
    // line.
    std::vector<std::string> paths(const std::string& ids)
    {
        return rows("SELECT id, parent_id, parent_path FROM groups WHERE id IN (" + ids + ") ORDER BY id");
    }
};

// The new path is the parent's path plus the parent's id: 7.42.50 and 60 give 7.42.50.60.
// Descendants are written at once, but the moved group changes only in memory until the caller
// saves it. Stopping between the two steps would leave the subtree's paths disagreeing with the
// group's own row.
TEST_F(GroupTree, MovingUnderASiblingRewritesTheSubtreeButNotTheGroup)
{
    auto g = load(100);
    g.ParentID = ResourceID::of(60);
    ASSERT_TRUE(srv::UpdateParentPath(g));
    EXPECT_EQ(g.ParentPath, "7.42.50.60");
    // Group 100 still shows its old parent here, while 230 and 300 already carry the 60 in their
    // paths.
    EXPECT_EQ(paths("60,100,230,300"), (std::vector<std::string>{"60|50|7.42.50", "100|50|7.42.50",
                                                                  "230|100|7.42.50.60.100",
                                                                  "300|230|7.42.50.60.100.230"}));
    ASSERT_TRUE(db::update(*m_db, g));
    EXPECT_EQ(paths("100"), std::vector<std::string>{"100|60|7.42.50.60"});
    // The moved subtree's rows were written through the mapper, so their hooks bumped them.
    EXPECT_EQ(scalar("SELECT count(*) FROM groups WHERE id IN (230, 300) AND updated_at > now() - interval '1 minute'"),
              "2");
}

TEST_F(GroupTree, MovingInsideTheCallersTransactionIsUndoneWithIt)
{
    auto g = load(100);
    g.ParentID = ResourceID::of(60);
    {
        auto tx = m_db->begin();
        ASSERT_TRUE(tx);
        // Passing the transaction makes the descendants' updates part of it. The earlier test
        // leaves it out, and there the changes last without a commit by the caller.
        ASSERT_TRUE(srv::UpdateParentPath(g, tx->get()));
        ASSERT_TRUE((*tx)->rollback());
    }
    EXPECT_EQ(paths("230"), std::vector<std::string>{"230|100|7.42.50.100"});

    // A parent that does not exist fails and leaves every path as it was.
    g = load(100);
    g.ParentID = ResourceID::of(999);
    auto r = srv::UpdateParentPath(g);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Unable to load parent group id 999");
    EXPECT_EQ(paths("230,300"), (std::vector<std::string>{"230|100|7.42.50.100", "300|230|7.42.50.100.230"}));
}

// Moving the descendants and removing the row share one transaction, so neither takes effect
// without the other. The move comes first, while the group's row still exists.
TEST_F(GroupTree, DeletingAGroupHangsItsSubtreeUnderItsParent)
{
    auto g = load(100);
    auto tx = m_db->begin();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(srv::UpdateParentPathForDelete(g, **tx));
    ASSERT_TRUE(db::remove(**tx, g));
    ASSERT_TRUE((*tx)->commit());
    // Both 230 and 300 end with parent 50 and path 7.42.50, so the levels below the deleted group
    // are flattened. Group 100 is asked for as well, and its missing line proves the removal.
    EXPECT_EQ(paths("100,230,300"), (std::vector<std::string>{"230|50|7.42.50", "300|50|7.42.50"}));
}

TEST_F(GroupTree, BumpTouchesSiteAndAncestorsOrTheWholeTreeOfARoot)
{
    auto g = load(230);
    m_log.mark();
    ASSERT_TRUE(srv::BumpTimestamp(*m_db, g));
    // PostgreSQL keeps microseconds, so a finer value would no longer equal the stored one. The
    // comparison with the root's timestamp further down relies on this.
    EXPECT_EQ(g.UpdatedAt.nanos % 1000, 0);
    EXPECT_EQ(g.UpdatedAt.offsetSeconds, 0);
    auto st = m_log.statements();
    ASSERT_EQ(st.size(), 2u);
    // A logged statement is its SQL, a line break and then the parameter values, so the text is
    // cut at the first break to compare the SQL alone.
    EXPECT_EQ(st[0].substr(0, st[0].find('\n')), "UPDATE sites SET updated_at=$1 WHERE id=$2");
    EXPECT_NE(st[0].find("$2 = '42'"), std::string::npos) << st[0];
    EXPECT_EQ(st[1].substr(0, st[1].find('\n')), "UPDATE groups SET updated_at=$1 WHERE id IN ($2,$3)");
    EXPECT_NE(st[1].find("$2 = '50', $3 = '100'"), std::string::npos) << st[1];

    // A root: every group of its tree.
    auto root = load(50);
    ASSERT_TRUE(srv::BumpTimestamp(*m_db, root));
    // An exact match on the new timestamp picks out just the rows this call wrote. Root 50 is
    // missing because its own row is left to the caller.
    EXPECT_EQ(scalar("SELECT string_agg(id::text, ',' ORDER BY id) FROM groups WHERE updated_at = '"
                     + root.UpdatedAt.toRfc3339() + "'"),
              "60,100,230,300");

    // A root without descendants: only the site.
    sql("INSERT INTO groups (id, parent_path, name, site_id) VALUES (90, '7.45', 'lonely', 45)");
    auto lonely = load(90);
    m_log.mark();
    ASSERT_TRUE(srv::BumpTimestamp(*m_db, lonely));
    st = m_log.statements();
    // The second statement is the search for descendants. It finds none, and no update of groups
    // with an empty id list follows.
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].rfind("UPDATE sites", 0), 0u);
    EXPECT_EQ(st[1].rfind("SELECT * FROM groups WHERE parent_path ~ $1", 0), 0u);
}

// Validation gathers its errors in a fixed order instead of stopping at the first, so the expected
// lists depend on that order.
TEST_F(GroupTree, Validate)
{
    const auto details = [](const api::Errors& errors) {
        std::vector<std::string> out;
        for (const auto& e : errors) {
            EXPECT_EQ(e.Code, "4008");
            out.push_back(e.Detail);
        }
        return out;
    };
    models::Group fresh;
    fresh.SiteID = ResourceID::of(42);
    fresh.Name = "new root";
    EXPECT_TRUE(srv::Validate(fresh).empty());

    models::Group nothing;
    EXPECT_EQ(details(srv::Validate(nothing)), (std::vector<std::string>{"One of Group site_id or parent_id must be set",
                                                                         "Group name must not be empty"}));

    // Group 5 is not in the database, so naming it as its own parent breaks two rules at once.
    // With the missing site and both links set, that makes four errors.
    models::Group both;
    both.ID = ResourceID::of(5);
    both.SiteID = ResourceID::of(999);
    both.ParentID = ResourceID::of(5);
    both.Name = "x";
    EXPECT_EQ(details(srv::Validate(both)),
              (std::vector<std::string>{"Only one of Group site_id or parent_id can be set",
                                        "Group site_id must exist if not null", "Group can't be its own parent",
                                        "Group parent_id must exist if not null"}));

    // 100 under 230: 230's parent is 100.
    auto hundred = load(100);
    hundred.ParentID = ResourceID::of(230);
    // The path of 230 also contains 100, yet only the direct parent error is expected, so the
    // ancestor error is not added on top.
    EXPECT_EQ(details(srv::Validate(hundred)),
              std::vector<std::string>{"Group parent " + ResourceID::of(230).String() + " has group "
                                       + ResourceID::of(100).String() + " as a parent "
                                       + ResourceID::of(100).String()});
    // 100 under 300: 100 is one of 300's ancestors.
    hundred.ParentID = ResourceID::of(300);
    // The direct parent of 300 is 230, so the loop shows only in its path, 7.42.50.100.230.
    EXPECT_EQ(details(srv::Validate(hundred)), std::vector<std::string>{"Group parent has group as an ancestor"});
}

} // namespace
