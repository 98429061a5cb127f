// Battery-backup configurations, test runs and node results.
#include <algorithm>

#include "batterybackupconfig.h"
#include "batterybackupnodetest.h"
#include "batterybackuptest.h"
#include "group.h"
#include "peripheralserver.h"
#include "tables.h"

namespace db {

using namespace models;

// Writing a configuration also touches its node: the hook stamps the configuration and sets
// updated_at of the node row.
template <>
const TableSchema<BatteryBackupConfig>& tableOf<BatteryBackupConfig>()
{
    using C = BatteryBackupConfig;
    static const auto t = TableSchema<C>("battery_backup_configs", &C::ID)
        .col("id", &C::ID)
        .col("node_id", &C::NodeID)
        .col("battery_type", &C::BatteryType)
        .col("updated_at", &C::UpdatedAt)
        .preWrite([](Executor& ex, C& c) -> HookStatus {
            // The node id has to be set for this step; the first text is the message for the case
            // that it is not. In the statement $1 is the time and $2 the node. It runs on the
            // executor handed to the hook, the one used for the write itself.
            return srv::stampParent(ex, c.UpdatedAt, c.NodeID, "BumpTimestamp: BBC.NodeID not valid",
                                    "Bumping node " + c.NodeID.String(), "UPDATE nodes SET updated_at=$1 where id=$2");
        });
    return t;
}

// A test run has no parent to touch, so its hook sets its own time and cannot fail. The field Type
// is stored as test_type.
template <>
const TableSchema<BatteryBackupTest>& tableOf<BatteryBackupTest>()
{
    using T = BatteryBackupTest;
    static const auto t = TableSchema<T>("battery_backup_tests", &T::ID)
        .col("id", &T::ID)
        .col("group_id", &T::GroupID)
        .col("test_type", &T::Type)
        .col("status", &T::Status)
        .col("started_at", &T::StartedAt)
        .col("updated_at", &T::UpdatedAt)
        .preWrite([](Executor&, T& r) -> HookStatus {
            r.UpdatedAt = srv::nowMicros();
            return {};
        });
    return t;
}

// Maps a node's result within a test run. Writing one changes updated_at of the run, so a reader
// of the run can see that its results have moved on.
template <>
const TableSchema<BatteryBackupNodeTest>& tableOf<BatteryBackupNodeTest>()
{
    using T = BatteryBackupNodeTest;
    static const auto t = TableSchema<T>("battery_backup_node_tests", &T::ID)
        .col("id", &T::ID)
        .col("battery_backup_test_id", &T::BatteryBackupTestID)
        .col("node_id", &T::NodeID)
        .col("status", &T::Status)
        .col("test_duration_sec", &T::TestDurationSec)
        .col("expected_duration_sec", &T::ExpectedDurationSec)
        .col("started_at", &T::StartedAt)
        .preWrite([](Executor& ex, T& r) -> HookStatus {
            // The node result has no time of its own: only its test run's row is stamped.
            api::TimeStamp at;
            return srv::stampParent(ex, at, r.BatteryBackupTestID, "BumpTimestamp: BBNT.BatteryBackupTestID not valid",
                                    "", "UPDATE battery_backup_tests SET updated_at=$1 where id=$2");
        });
    return t;
}

} // namespace db

namespace srv {

using namespace models;

namespace {

// Gives the bare number and ignores the Valid flag. Validate checks the flag before using it in a
// query; groupOfTest uses it for an error text.
std::string num(const api::ResourceID& id) { return std::to_string(id.Int64); }

// Runs a query that selects one id column and turns a database error into text. On success the id
// goes on as nullableID gave it.
Owner ownerOfConfig(const sql::Select& q)
{
    auto id = nullableID(q);
    if (!id)
        return std::unexpected(errSelect(id.error()).text());
    return id;
}

// The result has two layers: the outer one holds a database error, the inner one is empty when the
// group does not exist. Both become errors here, so callers get a group or a text.
std::expected<Group, std::string> groupOfTest(const BatteryBackupTest& t)
{
    auto g = db::get<Group>(Db(), t.GroupID);
    if (!g)
        return std::unexpected(g.error().message);
    if (!*g)
        return std::unexpected("group with id " + num(t.GroupID) + " returned null");
    return std::move(**g);
}

std::expected<Group, std::string> groupOfNodeTest(const BatteryBackupNodeTest& t)
{
    // DISTINCT applies to the whole select list, in spite of the parentheses. The join gives one
    // row for each node result of the run, so five results would give the same group five times
    // without it.
    auto st = sql::Select("DISTINCT(groups.id), groups.*")
                  .From("groups")
                  .Join("battery_backup_tests BBT ON BBT.group_id = groups.id")
                  .Join("battery_backup_node_tests BBNT ON BBT.id = BBNT.battery_backup_test_id")
                  .Where("BBNT.battery_backup_test_id = ?", t.BatteryBackupTestID.Int64)
                  .ToSql();
    if (!st)
        return std::unexpected(errToSQL(st.error()).text());
    // One group however many node results the run has.
    auto groups = db::select<Group>(Db(), *st);
    if (!groups)
        return std::unexpected(groups.error().message);
    // No row counts as an error, which also keeps front() from being called on an empty list.
    if (groups->empty())
        return std::unexpected(db::Error::NoRows().message);
    return std::move(groups->front());
}

// Matches the labels of a PostgreSQL ltree path, where the organisation comes first and the site
// second. For the path 7.12.40, organization_id 7 gives "7.*" and site_id 12 gives "*{1}.12.*",
// and both match. The last star also stands for no label, so 7.12 itself matches too.
void siteAndOrgPatterns(sql::Select& q, QueryParams& params, api::Errors& errors)
{
    if (auto v = queryValFromResourceIDs("site_id", params, errors); !v.empty())
        q.Where("groups.parent_path ~ ?", "*{1}." + v[0] + ".*");
    if (auto v = queryValFromResourceIDs("organization_id", params, errors); !v.empty())
        q.Where("groups.parent_path ~ ?", v[0] + ".*");
}

// "status": one valid test status, or 0 when absent.
std::uint8_t queryValsBBTStatus(const std::string& name, QueryParams& params, api::Errors& errors)
{
    auto it = params.find(name);
    if (it == params.end())
        return 0;
    const std::string text = it->second.empty() ? std::string() : it->second.front();
    // The text was copied above because erasing destroys the stored values. Taking the entry out
    // marks the parameter as handled for reportUnhandled.
    params.erase(it);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "2x" stops before the end, "-1" does not parse as unsigned,
    // and 256 exceeds the byte that is returned.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 255) {
        errors.push_back(paramError("invalid status " + text));
        return 0;
    }
    // The same range as Validate allows for a run. Since 0 is refused here, it is free to mean "no
    // filter" for the caller.
    if (value < 1 || value > 3) {
        errors.push_back(paramError("invalid status " + std::to_string(value)));
        return 0;
    }
    return std::uint8_t(value);
}

// Test runs: node results select their runs through a semi-join, so a run
// with several matching results is listed (and counted) once.
sql::Select testIndexBase(QueryParams& params, const AuthParams& auth, api::Errors& errors)
{
    sql::Select q("BBT.*");
    // The left join keeps a run in the result even if no group matches it. Newest runs come first.
    q.From("battery_backup_tests BBT").LeftJoin("groups ON BBT.group_id = groups.id").OrderBy("started_at DESC");
    if (auto v = queryValsFromResourceIDs("group_id", params, errors); !v.empty())
        q.WhereIn("groups.id", v);
    siteAndOrgPatterns(q, params, errors);
    // Once an error has been found the condition is left out, as the callers do not run the query
    // then. Both limits are exclusive: with start_time 1000, a run started at exactly 1000 is not
    // listed.
    if (auto [t, present] = queryValsInt64("start_time", params, errors); present && errors.empty())
        q.Where("EXTRACT(EPOCH FROM BBT.started_at AT TIME ZONE 'UTC') > ?", t);
    if (auto [t, present] = queryValsInt64("end_time", params, errors); present && errors.empty())
        q.Where("EXTRACT(EPOCH FROM BBT.started_at AT TIME ZONE 'UTC') < ?", t);
    if (auto v = queryValsFromRelations("battery_backup_node_tests", "battery_backup_test", params, errors); !v.empty()) {
        sql::Part in = sql::Select::In("BBNT.id", v);
        // The text and the arguments of the IN part are passed on together, so the placeholders
        // inside the subquery keep their values.
        q.WherePart({"BBT.id IN (SELECT BBNT.battery_backup_test_id FROM battery_backup_node_tests BBNT WHERE " + in.text
                         + ")",
                     in.args});
    }
    if (auto status = queryValsBBTStatus("status", params, errors); status != 0)
        q.Where("BBT.status = ?", int(status));
    if (checkAuthParams(auth, errors))
        scopeByGroupPath(q, auth, true);
    return q;
}

sql::Select nodeTestIndexBase(QueryParams& params, const AuthParams& auth, api::Errors& errors)
{
    // DISTINCT ON keeps one row for each node result id, whatever the joins bring in.
    sql::Select q("DISTINCT ON (battery_backup_node_tests.id) battery_backup_node_tests.*");
    q.From("battery_backup_node_tests")
        .LeftJoin("battery_backup_tests BBT ON BBT.id = battery_backup_node_tests.battery_backup_test_id")
        .LeftJoin("groups ON BBT.group_id = groups.id");
    // Each parameter that is present narrows the list by its own column; an absent one adds no
    // condition.
    for (auto [param, column] : {std::pair{"group_id", "groups.id"}, std::pair{"battery_backup_test_id", "BBT.id"},
                                 std::pair{"node_id", "battery_backup_node_tests.node_id"}})
        if (auto v = queryValsFromResourceIDs(param, params, errors); !v.empty())
            q.WhereIn(column, v);
    siteAndOrgPatterns(q, params, errors);
    if (checkAuthParams(auth, errors))
        scopeByGroupPath(q, auth, true);
    return q;
}

// The builder reads its parameters first, then the leftovers are reported, and the query runs when
// no error was found. A builder must therefore put its problems into the error list, as it has no
// other way to stop the query.
template <class R, class Build>
Listed<R> plainIndex(const char* name, QueryParams& params, const AuthParams& auth, Build build)
{
    services::Log().debug(std::string(name) + " AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    auto q = build(params, auth, errors);
    reportUnhandled(params, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    return query<R>(Db(), q);
}

// Takes the same builders as plainIndex, so the plain and the paged list of a type follow the same
// filters and scope. The paging parameters are read before the check for leftovers, otherwise they
// would count as unknown.
template <class R, class Build>
Page<R> pagedIndex(QueryParams& params, const AuthParams& auth, Build build)
{
    api::Errors errors;
    const auto base = build(params, auth, errors);
    auto page = evalPaginationQueryParams(errors, base, params, 1000);
    reportUnhandled(params, errors);
    if (!errors.empty() || !page)
        return {0, {}, std::move(errors)};
    return queryPaginated<R>(*page, base);
}

} // namespace

// Climbs from the node over its network and area to the site. The inner joins need every link, so
// a node without a network leads to no row.
Owner AuthOrgID(const BatteryBackupConfig& c)
{
    return ownerOfConfig(sql::Select("sites.organization_id")
                          .From("sites")
                          .Join("areas ON sites.id = areas.site_id")
                          .Join("networks ON areas.id = networks.area_id")
                          .Join("nodes ON networks.id = nodes.network_id")
                          .Where("nodes.id = ?", c.NodeID.Int64));
}

// One join shorter than the organisation lookup, because the area already holds the site id.
Owner AuthSiteID(const BatteryBackupConfig& c)
{
    return ownerOfConfig(sql::Select("areas.site_id")
                          .From("areas")
                          .Join("networks ON areas.id = networks.area_id")
                          .Join("nodes ON networks.id = nodes.network_id")
                          .Where("nodes.id = ?", c.NodeID.Int64));
}

// A run belongs to whoever owns its group, so the question is passed to the group once it is
// loaded.
Owner AuthOrgID(const BatteryBackupTest& t)
{
    auto g = groupOfTest(t);
    if (!g)
        return std::unexpected(g.error());
    return g->AuthOrgID();
}

Owner AuthSiteID(const BatteryBackupTest& t)
{
    auto g = groupOfTest(t);
    if (!g)
        return std::unexpected(g.error());
    return g->AuthSiteID();
}

// Goes over the run to the group, since the result itself has no group column.
Owner AuthOrgID(const BatteryBackupNodeTest& t)
{
    auto g = groupOfNodeTest(t);
    if (!g)
        return std::unexpected(g.error());
    return g->AuthOrgID();
}

Owner AuthSiteID(const BatteryBackupNodeTest& t)
{
    auto g = groupOfNodeTest(t);
    if (!g)
        return std::unexpected(g.error());
    return g->AuthSiteID();
}

// Battery types 1 and 2 are accepted. A null node and an unknown node give different errors, and
// the lookup is skipped for a null one.
api::Errors Validate(const BatteryBackupConfig& c)
{
    api::Errors errors;
    const auto type = unsigned(c.BatteryType);
    if (type != 1 && type != 2)
        errors.push_back(validationError("invalid battery type " + std::to_string(type)));
    if (!c.NodeID.Valid) {
        errors.push_back(errNullValue("node_id"));
    } else if (auto r = db::selectOneID(Db(), "SELECT id AS Int64, true AS Valid FROM nodes WHERE id=$1", {num(c.NodeID)});
               !r) {
        // No row means that the node does not exist; another failure is reported as a database
        // error, so an outage is not mistaken for a wrong id.
        errors.push_back(r.error().noRows ? errMustExist("BBC node_id") : errSelect(r.error().message));
    }
    return errors;
}

// Type must be 1 or 2 and status 1 to 3. The group is looked up only if its id is set, so a null
// group gives the null error alone.
api::Errors Validate(const BatteryBackupTest& t)
{
    api::Errors errors;
    if (const auto type = unsigned(t.Type); type != 1 && type != 2)
        errors.push_back(validationError("invalid battery backup test type " + std::to_string(type)));
    if (const auto status = unsigned(t.Status); status < 1 || status > 3)
        errors.push_back(validationError("invalid battery backup test status " + std::to_string(status)));
    if (!t.GroupID.Valid)
        errors.push_back(errNullValue("group_id"));
    else
        validateIDs(errors, {{"groups", t.GroupID}});
    return errors;
}

api::Errors Validate(const BatteryBackupNodeTest& t)
{
    api::Errors errors;
    const auto status = unsigned(t.Status);
    // Accepts 1-9, 11-18 and 26. The gaps are refused one by one: 10 by its own test, 19 to 25 by
    // the last one.
    if (status < 1 || status > 26 || status == 10 || (status > 18 && status < 26))
        errors.push_back(validationError("invalid battery backup node test status " + std::to_string(status)));
    if (!t.NodeID.Valid)
        errors.push_back(errNullValue("node_id"));
    if (!t.BatteryBackupTestID.Valid)
        errors.push_back(errNullValue("battery_backup_test_id"));
    // Gathers the references that are set, so that a null id, already reported above, is not
    // looked up as well. The rest are checked in one call.
    std::vector<std::pair<std::string, api::ResourceID>> refs;
    if (t.NodeID.Valid)
        refs.emplace_back("nodes", t.NodeID);
    if (t.BatteryBackupTestID.Valid)
        refs.emplace_back("battery_backup_tests", t.BatteryBackupTestID);
    validateIDs(errors, refs);
    return errors;
}

Listed<BatteryBackupConfig> AuthScopedIndex(const BatteryBackupConfig&, QueryParams& params, const AuthParams& auth)
{
    return plainIndex<BatteryBackupConfig>(
        "BatteryBackupConfig", params, auth, [](QueryParams& p, const AuthParams& a, api::Errors& e) {
            // A node can stand in several groups, and the join on groups then repeats the
            // configuration; DISTINCT ON reduces it to one row.
            sql::Select q("DISTINCT ON (battery_backup_configs.id) battery_backup_configs.*");
            q.From("battery_backup_configs")
                .LeftJoin("nodes ON battery_backup_configs.node_id = nodes.id")
                .LeftJoin("networks ON nodes.network_id = networks.id")
                .LeftJoin("areas ON networks.area_id = areas.id")
                .LeftJoin("sites ON areas.site_id = sites.id")
                .LeftJoin("groups ON groups.node_id = battery_backup_configs.node_id");
            for (auto [param, column] :
                 {std::pair{"organization_id", "sites.organization_id"}, std::pair{"site_id", "sites.id"},
                  std::pair{"area_id", "areas.id"}, std::pair{"network_id", "networks.id"},
                  std::pair{"node_id", "nodes.id"}, std::pair{"group_id", "groups.id"}})
                if (auto v = queryValsFromResourceIDs(param, p, e); !v.empty())
                    q.WhereIn(column, v);
            // Asks for at least two labels before the given id: with 55, the path 1.2.55 matches
            // and 1.55 does not.
            if (auto v = queryValsFromResourceIDs("leaf_child_of", p, e); !v.empty())
                q.Where("groups.parent_path ~ ?", "*{2,}." + v[0] + ".*");
            // Scoped through the site reached by the joins, unlike test runs, which are scoped by
            // the path of their group.
            if (checkAuthParams(a, e))
                scopeBySites(q, a);
            return q;
        });
}

Listed<BatteryBackupTest> AuthScopedIndex(const BatteryBackupTest&, QueryParams& params, const AuthParams& auth)
{
    return plainIndex<BatteryBackupTest>("BatteryBackupTest", params, auth, testIndexBase);
}

// Uses the builder of the plain list, so a filter added to testIndexBase takes effect in both.
Page<BatteryBackupTest> PaginatedAuthScopedIndex(const BatteryBackupTest&, QueryParams& params, const AuthParams& auth)
{
    return pagedIndex<BatteryBackupTest>(params, auth, testIndexBase);
}

Listed<BatteryBackupNodeTest> AuthScopedIndex(const BatteryBackupNodeTest&, QueryParams& params, const AuthParams& auth)
{
    return plainIndex<BatteryBackupNodeTest>("BatteryBackupNodeTest", params, auth, nodeTestIndexBase);
}

// Pages over nodeTestIndexBase, whose DISTINCT ON has to stay, or a result repeated by a join
// would take up more than one place on a page.
Page<BatteryBackupNodeTest> PaginatedAuthScopedIndex(const BatteryBackupNodeTest&, QueryParams& params,
                                                     const AuthParams& auth)
{
    return pagedIndex<BatteryBackupNodeTest>(params, auth, nodeTestIndexBase);
}

} // namespace srv
