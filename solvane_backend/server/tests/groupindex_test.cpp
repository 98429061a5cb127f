/*
 * Runs the group listing against a real database holding two small organisations, and checks which
 * groups come back, which errors are reported and which permission entries are attached. A request
 * passes through the fixture's index helper as two maps, the query parameters and the caller's
 * authorisation values, and the result carries records and errors side by side. The other helpers
 * flatten that result into sorted ids, error texts or a map per group, so expectations stay short.
 * The last test skips the listing and computes a permission for one group and user directly.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "group.h"
#include "groupserver.h"
#include "mapper.h"
#include "pgtest.h"
#include "tables.h"

namespace {

using api::ResourceID;

// Organisation 7: site 42 (50 → 60, 100 → 230 → 300 with node 1) and site 43
// (70 → 71 with node 2). Organisation 8: site 44 (80 → 81).
// Users: 1 plain (org 7), 2 superuser, 3 admin of org 7, 4 plain (org 8).
constexpr const char* kData = R"(
INSERT INTO organizations (id, name) VALUES (7, 'seven'), (8, 'eight');
INSERT INTO sites (id, organization_id, name) VALUES (42, 7, 'a'), (43, 7, 'b'), (44, 8, 'c');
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
INSERT INTO users (id, organization_id, name, superuser, org_admin) VALUES
  (1, 7, 'plain', false, false), (2, 7, 'super', true, false), (3, 7, 'admin', false, true),
  (4, 8, 'other', false, false), (5, 8, 'admin eight', false, true);
)";

// Query parameters and user ids travel in this text form, while organization_id and site_ids in
// the authorisation values are plain decimal numbers. Mixing the two up in a new case changes what
// it tests.
std::string b58(std::int64_t n) { return ResourceID::of(n).String(); }

class GroupIndex : public pgtest::DbTest
{
protected:
    // The base class goes first because it may skip the test. After a skip no statement must be
    // sent, hence the check before the rows are inserted.
    void SetUp() override
    {
        pgtest::DbTest::SetUp();
        if (!IsSkipped())
            sql(kData);
    }

    // With auth left empty the listing is not narrowed to an organisation or site. The parameters
    // are taken by value, so a case table can be reused after the call.
    srv::Listed<models::Group> index(srv::QueryParams params, const srv::AuthParams& auth = {})
    {
        return srv::AuthScopedIndex(models::Group{}, params, auth);
    }

    // Sorting makes the comparison independent of the order in which the groups are listed.
    // Duplicates are kept, so a group returned twice still fails a comparison.
    static std::vector<std::int64_t> ids(const srv::Listed<models::Group>& l)
    {
        std::vector<std::int64_t> out;
        for (const auto& g : l.records)
            out.push_back(g.ID.Int64);
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::vector<std::string> details(const api::Errors& errors)
    {
        std::vector<std::string> out;
        for (const auto& e : errors)
            out.push_back(e.Code + " " + e.Detail);
        return out;
    }

    // "user:permit" of each entry, groups in id order.
    static std::map<std::int64_t, std::string> permissions(const srv::Listed<models::Group>& l)
    {
        // A group without permissions maps to an empty string, which keeps it apart from a group
        // that was not listed at all: at() throws for the latter. Two entries are joined by a
        // space in the order received, so refusal for user 1 and permission for user 3 read as
        // "<user 1>:f <user 3>:t".
        std::map<std::int64_t, std::string> out;
        for (const auto& g : l.records) {
            std::string s;
            for (const auto& p : g.Permissions.value_or(std::vector<api::Json>{}))
                s += (s.empty() ? "" : " ") + p["user_id"].get<std::string>() + ":"
                     + (p["permit_control"].get<bool>() ? "t" : "f");
            out[g.ID.Int64] = s;
        }
        return out;
    }
};

using Ids = std::vector<std::int64_t>;

// Each case gives either a scope or a filter, so a wrong result points to one condition.
TEST_F(GroupIndex, FiltersAndAuthorisationScope)
{
    struct Case
    {
        const char* what;
        srv::QueryParams params;
        srv::AuthParams auth;
        Ids want;
    };
    // Scope values combine by intersection: sites 42 and 44 with organisation 7 leave only the
    // groups of 42, because 44 belongs to organisation 8. A leaf is a group with a node, not
    // merely one without children: under 50, group 60 has no children and is still left out, while
    // 300 has node 1. The child_of filter reaches any depth but leaves out the group itself,
    // whereas parent_id stops at direct children.
    const Case cases[] = {
        {"organisation scope", {}, {{"organization_id", "7"}}, {50, 60, 70, 71, 100, 230, 300}},
        {"two sites", {}, {{"site_ids", "42,43"}}, {50, 60, 70, 71, 100, 230, 300}},
        {"sites of another organisation", {}, {{"site_ids", "42,44"}, {"organization_id", "7"}},
         {50, 60, 100, 230, 300}},
        {"one site", {}, {{"site_ids", "43"}}, {70, 71}},
        {"name", {{"name", {"sixty", "root c"}}}, {}, {60, 80}},
        {"organization_id filter", {{"organization_id", {b58(8)}}}, {}, {80, 81}},
        {"site_id filter", {{"site_id", {b58(43)}}}, {}, {70, 71}},
        {"parent_id", {{"parent_id", {b58(50)}}}, {}, {60, 100}},
        {"child_of a root", {{"child_of", {b58(50)}}}, {}, {60, 100, 230, 300}},
        {"leaf_child_of a root", {{"leaf_child_of", {b58(50)}}}, {}, {300}},
        {"root group of sites", {{"sitesName", {"root_group"}}, {"sitesID", {b58(42), b58(44)}}}, {}, {50, 80}},
        {"leaf group of a node", {{"nodesName", {"leaf_group"}}, {"nodesID", {b58(2)}}}, {}, {71}},
        {"parent of a group", {{"groupsName", {"parent_group"}}, {"groupsID", {b58(230)}}}, {}, {100}},
        {"children of a group", {{"groupsName", {"child_groups"}}, {"groupsID", {b58(50)}}}, {}, {60, 100}},
    };
    for (const auto& c : cases) {
        auto l = index(c.params, c.auth);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(l.errors.empty()) << c.what << ": " << details(l.errors).front();
        EXPECT_EQ(ids(l), c.want) << c.what;
        // Each group once.
        EXPECT_EQ(l.records.size(), c.want.size()) << c.what;
    }
}

TEST_F(GroupIndex, ParameterErrorsRunNoStatement)
{
    struct Case
    {
        const char* what;
        srv::QueryParams params;
        srv::AuthParams auth;
        std::vector<std::string> want;
    };
    // Bad query parameters give code 4012 and bad authorisation values 4006. A relationship needs
    // a known name: with "cousins" both its halves are left over and reported, the ID before the
    // Name. The characters in "0OIl" are exactly those base58 leaves out, so that id cannot be
    // decoded.
    const Case cases[] = {
        {"organization_id twice",
         {{"organization_id", {b58(7), b58(8)}}},
         {},
         {"4012 Multi-value query param organization_id in a single value context"}},
        {"unknown relationship",
         {{"groupsName", {"cousins"}}, {"groupsID", {b58(50)}}},
         {},
         {"4012 Unhandled query param groupsID", "4012 Unhandled query param groupsName"}},
        {"bad id", {{"parent_id", {"0OIl"}}}, {}, {"4012 Unable to convert parent_id"}},
        {"two unknown", {{"colour", {"red"}}, {"size", {"1"}}}, {},
         {"4012 Unhandled query param colour", "4012 Unhandled query param size"}},
        {"organisation not a decimal id", {}, {{"organization_id", "7 OR 1=1"}},
         {"4006 invalid authorization organization_id \"7 OR 1=1\""}},
        {"site pattern instead of ids", {}, {{"site_ids", "*"}}, {"4006 invalid authorization site_ids \"*\""}},
        {"site list with an alternation", {}, {{"site_ids", "42|44"}},
         {"4006 invalid authorization site_ids \"42|44\""}},
    };
    for (const auto& c : cases) {
        // Marking the log here leaves the fixture's own statements and those of earlier cases out
        // of the count below.
        m_log.mark();
        auto l = index(c.params, c.auth);
        EXPECT_TRUE(l.records.empty()) << c.what;
        EXPECT_EQ(details(l.errors), c.want) << c.what;
        EXPECT_EQ(m_log.countStarting("SELECT"), 0) << c.what;
    }
}

TEST_F(GroupIndex, PermissionsFollowTheTreeAndTheUsersRole)
{
    // User 1: allowed on the root of site 42, refused from 100 down.
    sql("INSERT INTO group_permissions (group_id, user_id, permit_control) VALUES (50, 1, true), (100, 1, false)");
    // These ids serve both as the users asked about and as the caller's user_id, which uses the
    // same text form.
    const auto u1 = b58(1), u2 = b58(2), u3 = b58(3), u4 = b58(4);

    // The organisation scope keeps groups 80 and 81 out, so the exact map comparison below needs
    // only the seven groups of organisation 7.
    auto l = index({{"permissions_user_id", {u1}}}, {{"user_id", u1}, {"organization_id", "7"}});
    ASSERT_TRUE(l.errors.empty());
    // The nearest row up the tree decides. Group 60 has none and takes true from 50, while 230 and
    // 300 meet the false on 100 before they reach 50. No row exists on 70 or above 71, and that
    // counts as false.
    const std::map<std::int64_t, std::string> own = {
        {50, u1 + ":t"}, {60, u1 + ":t"}, {100, u1 + ":f"}, {230, u1 + ":f"}, {300, u1 + ":f"},
        {70, u1 + ":f"}, {71, u1 + ":f"}};
    EXPECT_EQ(permissions(l), own);

    // include=group_permissions takes the caller.
    l = index({{"include", {"group_permissions"}}}, {{"user_id", u1}, {"site_ids", "42"}});
    ASSERT_TRUE(l.errors.empty());
    EXPECT_EQ(permissions(l).at(230), u1 + ":f");
    l = index({{"include", {"nodes"}}}, {{"user_id", u1}, {"site_ids", "42"}});
    ASSERT_TRUE(l.errors.empty());
    // Another include value adds no permissions, so the entry is present but empty.
    EXPECT_EQ(permissions(l).at(230), "");

    // A superuser gets true everywhere without a look at the permission rows.
    m_log.mark();
    l = index({{"permissions_user_id", {u2}}}, {{"user_id", u2}});
    ASSERT_TRUE(l.errors.empty());
    // No scope is given, so all nine groups of both organisations are listed.
    EXPECT_EQ(l.records.size(), 9u);
    for (const auto& [id, p] : permissions(l))
        EXPECT_EQ(p, u2 + ":t") << id;
    EXPECT_EQ(m_log.countContaining("group_permissions"), 0);

    // The admin of organisation 7 asks about itself: true in 7, rows decide in 8.
    sql("INSERT INTO group_permissions (group_id, user_id, permit_control) VALUES (80, 3, true)");
    l = index({{"permissions_user_id", {u3}}}, {{"user_id", u3}});
    ASSERT_TRUE(l.errors.empty());
    // User 3 has no row in organisation 7, so the true on 230 comes from the admin role alone.
    // Group 81 gets its true from the row on its parent 80.
    auto p = permissions(l);
    EXPECT_EQ(p.at(230), u3 + ":t");
    EXPECT_EQ(p.at(81), u3 + ":t");
    // Turning the row to false changes 81, which shows that the admin role does not carry over to
    // organisation 8.
    sql("UPDATE group_permissions SET permit_control = false WHERE user_id = 3");
    EXPECT_EQ(permissions(index({{"permissions_user_id", {u3}}}, {{"user_id", u3}})).at(81), u3 + ":f");

    // Two users, in the order asked.
    l = index({{"permissions_user_id", {u1, u3}}, {"site_id", {b58(42)}}}, {{"user_id", u3}});
    ASSERT_TRUE(l.errors.empty());
    // Each user is resolved separately on the same group: the row on 100 refuses user 1, and the
    // role permits user 3.
    EXPECT_EQ(permissions(l).at(100), u1 + ":f " + u3 + ":t");
    (void)u4;
}

// A caller may ask about itself, an admin about users of its own organisation, and a superuser
// about anyone. One refusal rejects the whole request, so no groups are listed without their
// permissions.
TEST_F(GroupIndex, PermissionsOfOtherUsersAreRefused)
{
    const auto u1 = b58(1), u2 = b58(2), u3 = b58(3), u4 = b58(4), u5 = b58(5);
    struct Case
    {
        const char* what;
        std::vector<std::string> users;
        srv::AuthParams auth;
        bool allowed;
    };
    // The case without a caller is refused even though an empty scope lists groups freely
    // elsewhere: reading permissions needs a known user.
    const Case cases[] = {
        {"own", {u1}, {{"user_id", u1}}, true},
        {"plain user asks about another", {u4}, {{"user_id", u1}}, false},
        {"no caller", {u1}, {}, false},
        {"admin asks about its organisation", {u1, u3}, {{"user_id", u3}}, true},
        {"admin asks about another organisation", {u4}, {{"user_id", u3}}, false},
        {"admin of 8 asks about 7", {u1}, {{"user_id", u5}}, false},
        {"superuser asks about anyone", {u4, u1}, {{"user_id", u2}}, true},
    };
    for (const auto& c : cases) {
        auto l = index({{"permissions_user_id", c.users}}, c.auth);
        if (c.allowed) {
            EXPECT_TRUE(l.errors.empty()) << c.what;
            EXPECT_FALSE(l.records.empty()) << c.what;
        } else {
            // This one must stop the test on failure, since the next lines read the first error.
            ASSERT_EQ(l.errors.size(), 1u) << c.what;
            EXPECT_EQ(l.errors[0].Code, "4012") << c.what;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // check. The user id that follows is not compared.
            EXPECT_EQ(l.errors[0].Detail.rfind("Not permitted to read the permissions of user ", 0), 0u) << c.what;
            EXPECT_TRUE(l.records.empty()) << c.what;
        }
    }
}

TEST_F(GroupIndex, ComputePermission)
{
    sql("INSERT INTO group_permissions (group_id, user_id, permit_control) VALUES (50, 1, true), (100, 1, false)");
    struct Case
    {
        std::int64_t group;
        std::int64_t user;
        bool want;
    };
    // The rules match those of the listing: rows are inherited, a superuser or the organisation's
    // admin gets true. User 3 gets false on 81 because that group is in organisation 8 and no row
    // exists there in this test.
    const Case cases[] = {{50, 1, true}, {60, 1, true}, {100, 1, false}, {300, 1, false},
                          {70, 1, false}, {300, 2, true}, {300, 3, true}, {81, 3, false}};
    for (const auto& c : cases) {
        auto g = db::get<models::Group>(*m_db, ResourceID::of(c.group));
        // Two layers are checked: the first is empty when the query fails, the second when no such
        // row exists.
        ASSERT_TRUE(g && g->has_value());
        auto p = srv::ComputePermission(**g, ResourceID::of(c.user));
        ASSERT_TRUE(p) << p.error();
        EXPECT_EQ(p->UserID, b58(c.user));
        EXPECT_EQ(p->PermitControl, c.want) << c.group << " " << c.user;
    }
    auto g = db::get<models::Group>(*m_db, ResourceID::of(50));
    // An unknown user gives an error, not a permission of false, so callers can tell the two
    // apart.
    auto missing = srv::ComputePermission(**g, ResourceID::of(99));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Unable to load user " + b58(99));
}

} // namespace
