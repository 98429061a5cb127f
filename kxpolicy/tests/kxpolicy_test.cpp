/*
 * Checks the two role conditions, subject validation, reading of policy JSON and policy
 * validation, each in its own test. The condition tests call Fulfills directly on objects built by
 * hand, while the reading test goes through UnmarshalPolicy and so also covers the registry.
 * Several error texts are compared word for word, so changing a message breaks these tests.
 */
#include <gtest/gtest.h>

#include "grouprolecondition.h"
#include "kxpolicy.h"
#include "siterolecondition.h"

using namespace kxpolicy;
using nlohmann::json;

namespace {

// Only the subject is filled, since the role conditions read nothing else from the request.
AccessRequest as(const std::string& subject)
{
    AccessRequest r;
    r.subject = subject;
    return r;
}

}  // namespace

TEST(KXPolicy, SiteRoleCondition)
{
    SiteRoleCondition c;
    c.Role = "viewer";
    for (const char* s : {"viewer:site:42", "viewer:site:all"})
        EXPECT_TRUE(c.Fulfills("42", as(s))) << s;
    // These differ in site id, role, letter case and a trailing space, so the comparison has to be
    // exact.
    for (const char* s : {"viewer:site:43", "admin:site:42", "Viewer:site:42", "viewer:site:42 "})
        EXPECT_FALSE(c.Fulfills("42", as(s))) << s;
    EXPECT_FALSE(c.Fulfills(42, as("viewer:site:42")));
    EXPECT_FALSE(c.Fulfills(json::array({"42"}), as("viewer:site:42")));
}

TEST(KXPolicy, GroupRoleCondition)
{
    GroupRoleCondition c;
    c.Role = "operator";
    json ids = json::array({"7", "9"});
    EXPECT_TRUE(c.Fulfills(ids, as("operator:group:9")));
    EXPECT_TRUE(c.Fulfills(ids, as("operator:group:all")));
    EXPECT_FALSE(c.Fulfills(ids, as("operator:group:8")));
    EXPECT_FALSE(c.Fulfills(json::array(), as("operator:group:all")));
    EXPECT_FALSE(c.Fulfills("9", as("operator:group:9")));
    // The "9" matches, but the number 7 beside it spoils the whole list.
    EXPECT_FALSE(c.Fulfills(json::array({"9", 7}), as("operator:group:9")));
}

TEST(KXPolicy, ValidateSubject)
{
    // ":site:" has three parts with "site" in the middle; its empty role and id are allowed.
    for (const char* s : {"viewer", "", "<.*>", "viewer:site:all", "operator:group:12", ":site:"})
        EXPECT_TRUE(ValidateSubject(s)) << s;
    auto model = ValidateSubject("viewer:area:1");
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error(), "unsupported model in generic role name; only site and group are supported");
    for (const char* s : {"a:b", "a:site:1:2"}) {
        auto r = ValidateSubject(s);
        ASSERT_FALSE(r) << s;
        EXPECT_EQ(r.error(), "wrong use of delimiter \":\" in subject");
    }
}

TEST(KXPolicy, ReadsAndValidatesPolicyDocuments)
{
    const std::string text = R"({"id":"p1","description":"site viewers","subjects":["viewer:site:all","<.*>"],
        "effect":"allow","resources":["anything <.*>"],"actions":["get","control"],
        "conditions":{"site":{"type":"SiteRoleCondition","options":{"role":"viewer"}},
                      "group":{"type":"GroupRoleCondition","options":{"role":"operator"}},
                      "organization":{"type":"StringEqualCondition","options":{"equals":"12"}},
                      "limited":{"type":"BooleanCondition","options":{"value":true}}}})";
    auto p = UnmarshalPolicy(text);
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(p->id, "p1");
    ASSERT_EQ(p->conditions.size(), 4u);
    // The cast gives null for another kind, so this proves that the type name chose the right
    // factory.
    auto site = std::dynamic_pointer_cast<SiteRoleCondition>(p->conditions.at("site"));
    ASSERT_TRUE(site);
    EXPECT_EQ(site->Role, "viewer");
    EXPECT_TRUE(p->conditions.at("organization")->Fulfills("12", as("x")));
    EXPECT_TRUE(ValidatePolicy(*p));

    auto unknown = UnmarshalPolicy(R"({"id":"p2","conditions":{"site":{"type":"NoSuchCondition"}}})");
    ASSERT_FALSE(unknown);
    // The id is read before the conditions, so it survives in the partial document.
    EXPECT_EQ(unknown.error().partial.id, "p2");
    EXPECT_FALSE(UnmarshalPolicy("{"));
}

TEST(KXPolicy, ValidatePolicyNamesTheFirstFault)
{
    PolicyDocument p;
    p.actions = {"get", "GET"};
    EXPECT_EQ(ValidatePolicy(p).error(), "Unsupported action: GET");

    // The actions are still wrong, but subjects are checked first, and the second subject is
    // reported before the third.
    p.subjects = {"viewer:site:1", "a\"b:c", "x:y:z"};
    EXPECT_EQ(ValidatePolicy(p).error(),
              "Failed validate subject \"a\\\"b:c\": wrong use of delimiter \":\" in subject");

    PolicyDocument q;
    q.resources = {"", "::::"};
    // A role kind under "limited" passes because only the key is checked, not the kind stored
    // under it.
    q.conditions["limited"] = std::make_shared<SiteRoleCondition>();
    EXPECT_TRUE(ValidatePolicy(q));
    q.conditions["sites"] = std::make_shared<SiteRoleCondition>();
    EXPECT_EQ(ValidatePolicy(q).error(), "Unsupported condition key: sites");
}
