/*
 * The readers that turn URL query parameters into ids, numbers, flags and page bounds are tested
 * here without a database. They share two objects: the parameter map, from which an accepted entry
 * is removed, and the error list, which grows from call to call. Whatever is left in the map at
 * the end is reported as unhandled, so the order of calls and the state of both objects matter.
 */
#include <gtest/gtest.h>

#include "srvquery.h"

namespace {

std::vector<std::string> details(const api::Errors& errors)
{
    std::vector<std::string> out;
    for (const auto& e : errors)
        out.push_back(e.Code + " " + e.Detail);
    return out;
}

using Strings = std::vector<std::string>;

TEST(QueryParams, IdReaders)
{
    // "2" and "3" are the base-58 texts of 1 and 2.
    srv::QueryParams p{{"ids", {"2", "3"}}, {"one", {"2", "3"}}, {"bad", {"2", "0OIl"}}};
    api::Errors errors;
    EXPECT_EQ(srv::queryValsFromResourceIDs("ids", p, errors), (Strings{"1", "2"}));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(srv::queryValFromResourceIDs("one", p, errors).empty());
    EXPECT_TRUE(srv::queryValsFromResourceIDs("bad", p, errors).empty());
    EXPECT_EQ(details(errors), (Strings{"4012 Multi-value query param one in a single value context",
                                        "4012 Unable to convert bad"}));
    EXPECT_TRUE(p.empty());
    // With an error gathered, later readers consume but give nothing.
    p = {{"ids", {"2"}}};
    EXPECT_TRUE(srv::queryValsFromResourceIDs("ids", p, errors).empty());
    EXPECT_TRUE(p.empty());
}

TEST(QueryParams, RelationsPaginationNumbersAndFlags)
{
    api::Errors errors;
    srv::QueryParams p{{"groupsName", {"child_groups"}}, {"groupsID", {"2"}}};
    EXPECT_TRUE(srv::queryValsFromRelations("groups", "parent_group", p, errors).empty());
    // A relation name that does not match is no error and leaves both parameters in place, so that
    // a reader for another relation can still take them.
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(srv::queryValsFromRelations("groups", "child_groups", p, errors), Strings{"1"});
    EXPECT_TRUE(p.empty());
    EXPECT_TRUE(errors.empty());

    struct Case
    {
        srv::QueryParams params;
        std::uint64_t limit;
        bool paged;
        Strings errors;
    };
    // The limit is inclusive: 1000 passes and 1001 fails. Offset and limit are both examined
    // before giving up, so two bad values yield two errors and then the summary.
    const Case cases[] = {
        {{{"page[offset]", {"0"}}, {"page[limit]", {"1000"}}}, 1000, true, {}},
        {{{"page[offset]", {"0"}}, {"page[limit]", {"1001"}}}, 1000, false, {"4012 page[limit] must not exceed 1000"}},
        {{{"page[limit]", {"10"}}},
         1000,
         false,
         {"4012 page[offset] is a required parameter", "4012 unable to parse pagination query vars"}},
        {{{"page[offset]", {"-1"}}, {"page[limit]", {"x"}}},
         1000,
         false,
         {"4012 Unable to parse page[offset] -1", "4012 Unable to parse page[limit] x",
          "4012 unable to parse pagination query vars"}},
    };
    // The loop copies each case because the call consumes the parameters and the table is
    // constant.
    for (auto c : cases) {
        api::Errors e;
        auto paged = srv::evalPaginationQueryParams(e, sql::Select("*").From("t"), c.params, c.limit);
        EXPECT_EQ(paged.has_value(), c.paged);
        EXPECT_EQ(details(e), c.errors);
    }

    p = {{"n", {"12"}}, {"m", {"1", "2"}}, {"x", {"1.5"}}, {"b", {"True"}}, {"c", {"yes"}}};
    errors.clear();
    EXPECT_EQ(srv::queryValsInt64("n", p, errors), std::make_pair(std::int64_t(12), true));
    // The second member tells whether the parameter was present, not whether it was valid: two
    // values give 0 and true, an absent name gives 0 and false.
    EXPECT_EQ(srv::queryValsInt64("m", p, errors), std::make_pair(std::int64_t(0), true));
    EXPECT_EQ(srv::queryValsInt64("x", p, errors), std::make_pair(std::int64_t(0), true));
    EXPECT_EQ(srv::queryValsInt64("absent", p, errors), std::make_pair(std::int64_t(0), false));
    EXPECT_EQ(srv::queryValsBool("b", p, errors), std::make_pair(true, true));
    EXPECT_EQ(srv::queryValsBool("c", p, errors), std::make_pair(false, true));
    EXPECT_EQ(details(errors), (Strings{"4012 invalid number of values (2) for param \"m\"",
                                        "4012 invalid value \"1.5\" for param \"x\"",
                                        "4012 invalid value \"yes\" for param \"c\""}));
    // Bad numbers and flags stay in the map, so they are reported as unhandled too.
    srv::reportUnhandled(p, errors);
    // Three errors from the readers and one unhandled report each for c, m and x make six. The
    // reports follow the order of the names, so x comes last; n and b were consumed.
    EXPECT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors.back().Detail, "Unhandled query param x");
}

TEST(QueryParams, AuthorisationTextsMustBeDecimalIds)
{
    for (const char* good : {"7", "42,43", "1,2,3"})
        EXPECT_TRUE(srv::isDecimalIDList(good)) << good;
    // Only digits separated by single commas pass. Wildcards, empty items, spaces and signs are
    // refused, and so is an empty text.
    for (const char* bad : {"", "7.*", "42|43", "42,", ",42", "4 2", "*{1}.42", "-1", "42,43;--"})
        EXPECT_FALSE(srv::isDecimalIDList(bad)) << bad;
    api::Errors errors;
    // One bad entry is enough to refuse the whole set, and the valid site_ids adds no error of its
    // own.
    EXPECT_FALSE(srv::checkAuthParams({{"organization_id", "7.*"}, {"site_ids", "42"}}, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, "4006");
}

} // namespace
