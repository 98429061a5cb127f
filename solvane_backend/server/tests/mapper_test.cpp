/*
 * Checks the database layer beneath the models: storing and loading whole objects, selecting
 * single values or lists, and the life of a transaction. Calls return a result that holds either a
 * value or an error, so the tests check it before they look inside. Lookups by id wrap the object
 * once more, because a missing row there is a normal answer and not a failure.
 */
#include "mapper.h"
#include "node.h"
#include "pgtest.h"
#include "site.h"
#include "tables.h"

namespace {

// The fixture adds no rows of its own, so each test inserts what it needs, beginning with the
// organisation its sites refer to.
class Mapper : public pgtest::DbTest
{
};

TEST_F(Mapper, InsertGetUpdateDeleteKeepEveryColumn)
{
    sql("INSERT INTO organizations (id, name) VALUES (7, 'o')");
    models::Site s;
    s.OrganizationID = api::ResourceID::of(7);
    // Both kinds of quote would break a value pasted into the SQL text without escaping.
    s.Name = "Main's \"site\"";
    // Seventeen significant digits are what a double may need to survive a trip through text;
    // fewer could make the comparison of the whole object fail.
    s.Lat = 47.123456789012345;
    s.UpdatedAt = *api::TimeStamp::fromRfc3339("2026-01-02T03:04:05.123456Z");
    ASSERT_TRUE(db::insert(*m_db, s));
    // The insert writes the generated id back into the object, and the later calls use it as the
    // key.
    ASSERT_TRUE(s.ID.Valid);

    auto got = db::get<models::Site>(*m_db, s.ID);
    ASSERT_TRUE(got);
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ(**got, s);

    s.Name = "renamed";
    auto n = db::update(*m_db, s);
    ASSERT_TRUE(n);
    // Updates and removals return the number of rows they touched.
    EXPECT_EQ(*n, 1);
    EXPECT_EQ(scalar("SELECT name FROM sites"), "renamed");

    n = db::remove(*m_db, s);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 1);
    got = db::get<models::Site>(*m_db, s.ID);
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->has_value()); // a missing row is no error

    // JSON columns and unsigned numbers.
    models::Node node;
    // This is above 2147483647, the largest signed 32-bit number, so a signed conversion on the
    // way would spoil it.
    node.ProductCode = 4000000000u;
    node.Attributes.SupportsOccupancy = true;
    ASSERT_TRUE(db::insert(*m_db, node));
    auto back = db::get<models::Node>(*m_db, node.ID);
    ASSERT_TRUE(back && back->has_value());
    EXPECT_EQ((*back)->ProductCode, 4000000000u);
    EXPECT_TRUE((*back)->Attributes.SupportsOccupancy);
}

// Selecting one row fails for none and for several alike, and only the noRows flag tells an empty
// result from other errors.
TEST_F(Mapper, SingleRowAndScalarSelects)
{
    sql("INSERT INTO organizations (id) VALUES (7); INSERT INTO sites (id, organization_id) VALUES (1, 7), (2, 7)");
    auto none = db::selectOne<models::Site>(*m_db, "SELECT * FROM sites WHERE id=$1", {"9"});
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().noRows);
    auto two = db::selectOne<models::Site>(*m_db, "SELECT * FROM sites");
    ASSERT_FALSE(two);
    EXPECT_FALSE(two.error().noRows);
    auto bad = db::selectOne<models::Site>(*m_db, "SELECT * FROM no_such_table");
    ASSERT_FALSE(bad);
    EXPECT_FALSE(bad.error().noRows);
    EXPECT_NE(bad.error().message.find("no_such_table"), std::string::npos);

    EXPECT_EQ(db::selectInt(*m_db, "SELECT count(*) FROM sites").value(), 2);
    // No row gives 0 here, so a caller cannot tell it from a stored 0.
    EXPECT_EQ(db::selectInt(*m_db, "SELECT id FROM sites WHERE id=9").value(), 0);
    EXPECT_EQ(db::selectNullInt(*m_db, "SELECT NULL::bigint").value(), std::nullopt);
    EXPECT_DOUBLE_EQ(db::selectFloat(*m_db, "SELECT 0.25::float8").value(), 0.25);
    // An id is read from two columns, its number and whether it is set, hence the two aliases.
    auto ids = db::selectIDs(*m_db, "SELECT sites.id as Int64, true as Valid FROM sites ORDER BY id");
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (std::vector<api::ResourceID>{api::ResourceID::of(1), api::ResourceID::of(2)}));
    auto bools = db::selectBools(*m_db, "SELECT id > 1 FROM sites ORDER BY id");
    EXPECT_EQ(bools.value(), (std::vector<bool>{false, true}));
}

TEST_F(Mapper, TransactionsCommitRollBackAndRefuseAnAbortedCommit)
{
    sql("INSERT INTO organizations (id) VALUES (7)");
    {
        auto tx = m_db->begin();
        ASSERT_TRUE(tx);
        ASSERT_TRUE((*tx)->exec("INSERT INTO sites (id, organization_id) VALUES (1, 7)"));
        // Outside the transaction the row is not there yet.
        EXPECT_EQ(scalar("SELECT count(*) FROM sites"), "0");
        ASSERT_TRUE((*tx)->commit());
    }
    {
        auto tx = m_db->begin();
        ASSERT_TRUE((*tx)->exec("INSERT INTO sites (id, organization_id) VALUES (2, 7)"));
        // Dropped open: rolled back.
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM sites"), "1");
    {
        auto tx = m_db->begin();
        // The organisation does not exist, so the insert fails, and PostgreSQL then treats the
        // whole transaction as aborted. It answers a COMMIT in that state with a rollback instead
        // of an error, so the failure has to be reported by commit itself.
        EXPECT_FALSE((*tx)->exec("INSERT INTO sites (id, organization_id) VALUES (3, 999)"));
        auto c = (*tx)->commit();
        ASSERT_FALSE(c);
        EXPECT_NE(c.error().message.find("failed transaction"), std::string::npos);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM sites"), "1");
}

} // namespace
