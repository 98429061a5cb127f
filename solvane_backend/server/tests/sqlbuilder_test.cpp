/*
 * Checks the SQL text and the bound arguments that sql::Select gives for chained clauses. The
 * tests build a query, call ToSql() and assert that it holds a statement before reading through
 * it. Text and arguments are compared apart, so a slip in numbering and a slip in values show up
 * separately.
 */
#include <gtest/gtest.h>

#include "sqlbuilder.h"

namespace {

TEST(SqlBuilder, PlaceholdersRenumberAcrossJoinsConditionsAndPaging)
{
    sql::Select q("DISTINCT ON (g1.id) g1.*");
    // Offset is called before Limit, yet LIMIT stands first in the text. Numbers follow the
    // finished text and not the order of calls, so 10 is bound as $5 and 20 as $6.
    q.From("groups g1")
        .LeftJoin("groups g2 ON g1.id = g2.parent_id AND g2.name = ?", "x")
        .Where("g1.parent_path ~ ?", "*{1}.42.*")
        .WhereIn("g2.id", std::vector<std::string>{"5", "6"})
        .OrderBy("updated_at")
        .Offset(20)
        .Limit(10);
    auto st = q.ToSql();
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->text, "SELECT DISTINCT ON (g1.id) g1.* FROM groups g1 LEFT JOIN groups g2 ON g1.id = g2.parent_id "
                        "AND g2.name = $1 WHERE (g1.parent_path ~ $2) AND (g2.id IN ($3,$4)) ORDER BY updated_at "
                        "LIMIT $5 OFFSET $6");
    const db::Args want{"x", "*{1}.42.*", "5", "6", "10", "20"};
    EXPECT_EQ(st->args, want);
}

TEST(SqlBuilder, ValuesAreBoundNeverWritten)
{
    const std::string hostile = "'); DROP TABLE groups; --";
    auto st = sql::Select("*").From("groups").Where("name = ?", hostile).ToSql();
    ASSERT_TRUE(st);
    EXPECT_EQ(st->text, "SELECT * FROM groups WHERE name = $1");
    EXPECT_EQ(st->text.find("DROP"), std::string::npos);
    EXPECT_EQ(st->args, db::Args{hostile});
}

TEST(SqlBuilder, EdgeCases)
{
    // An empty IN list matches nothing; "??" is a literal question mark.
    auto st = sql::Select("*").From("t").WhereIn("id", std::vector<int>{}).Where("a ?? b").ToSql();
    ASSERT_TRUE(st);
    EXPECT_EQ(st->text, "SELECT * FROM t WHERE ((1=0)) AND (a ? b)");
    EXPECT_TRUE(st->args.empty());

    // NULL arguments and typed values.
    st = sql::Select("*").From("t").Where("a = ? AND b = ? AND c = ?", nullptr, std::int64_t(-3), true).ToSql();
    ASSERT_TRUE(st);
    // Arguments travel as text: -3 as "-3", true as "true". NULL is an empty optional, which keeps
    // it apart from an empty string.
    const db::Args want{std::nullopt, "-3", "true"};
    EXPECT_EQ(st->args, want);

    // Two placeholders with one value: the mismatch comes back from ToSql() as an error text.
    auto bad = sql::Select("*").From("t").Where("a = ? AND b = ?", 1).ToSql();
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("wrong number of arguments"), std::string::npos);

    // Without a column list there is no statement.
    EXPECT_FALSE(sql::Select().From("t").ToSql());
}

} // namespace
