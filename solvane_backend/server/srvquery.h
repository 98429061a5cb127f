#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "apierror.h"
#include "dbhandles.h"
#include "mapper.h"
#include "srvlog.h"

namespace srv {

// An index's query parameters (name to values) and the authorisation
// parameters that the server's request layer sets ("organization_id", "site_ids", "user_id").
using QueryParams = std::map<std::string, std::vector<std::string>>;
using AuthParams = std::map<std::string, std::string>;

template <class R>
struct Listed
{
    std::vector<R> records;
    api::Errors errors;
};

template <class R>
struct Page
{
    std::int64_t count = 0;
    std::vector<R> records;
    api::Errors errors;
};

api::Error apiError(const std::string& code, const std::string& detail);
api::Error errToSQL(const std::string& error);
api::Error errSelect(const std::string& error);
api::Error errMustExist(const std::string& name);
api::Error errNullValue(const std::string& name);
api::Error errUnhandledParam(const std::string& name);
api::Error validationError(const std::string& detail);
api::Error paramError(const std::string& detail);

// Go-style quoting of a text ("%q").
std::string quoted(const std::string& text);
// A decimal signed 64-bit number, the whole text.
bool parseInt64(const std::string& text, std::int64_t& out);
std::string format(const std::string& pattern, std::initializer_list<std::string> args);

// Renders the statement and selects its rows into records.
template <class R>
Listed<R> query(db::Executor& ex, const sql::Select& statement)
{
    auto st = statement.ToSql();
    if (!st)
        return {{}, {errToSQL(st.error())}};
    auto rows = db::select<R>(ex, *st);
    if (!rows)
        return {{}, {errSelect(rows.error().message)}};
    return {std::move(*rows), {}};
}

// One page of records and the count of all matching rows, in one transaction.
// "id" is appended to the page statement's ORDER BY. Time-series records
// (IsTsdb) are paged on the time-series handle.
// A page over joined tables names its own key column ("events.id"), as a bare
// "id" would be ambiguous there.
template <class R>
Page<R> queryPaginated(sql::Select page, const sql::Select& count, const std::string& key = "id")
{
    constexpr bool timeSeries = requires(const R& r) { r.IsTsdb(); };
    page.OrderBy(key);
    auto pageSql = page.ToSql();
    if (!pageSql)
        return {0, {}, {errToSQL(pageSql.error())}};
    auto countSql = count.ToSql();
    if (!countSql)
        return {0, {}, {errToSQL(countSql.error())}};
    auto tx = beginTx(timeSeries);
    if (!tx)
        return {0, {}, {apiError("4006", "begin transaction failed: " + tx.error().message)}};
    Page<R> out;
    auto n = db::selectInt(**tx, "SELECT COUNT(*) FROM (" + countSql->text + ") AS temp", countSql->args);
    if (!n) {
        out.errors.push_back(apiError("4006", "select count failed: " + n.error().message));
    } else {
        out.count = *n;
        auto rows = db::select<R>(**tx, *pageSql);
        if (!rows)
            out.errors.push_back(apiError("4006", "select failed: " + rows.error().message));
        else
            out.records = std::move(*rows);
    }
    if (!out.errors.empty()) {
        (void)(*tx)->rollback();
        return {0, {}, std::move(out.errors)};
    }
    if (auto c = (*tx)->commit(); !c)
        out.errors.push_back(apiError("4006", "commit failed: " + c.error().message));
    return out;
}

// The statement with OFFSET and LIMIT from "page[offset]" and "page[limit]",
// or nullopt with the errors added.
std::optional<sql::Select> evalPaginationQueryParams(api::Errors& errors, const sql::Select& statement,
                                                     QueryParams& params, std::uint64_t pageLimit);

// For each (table, id): "SELECT id FROM <table> WHERE id=$1" must find a row.
void validateIDs(api::Errors& errors, const std::vector<std::pair<std::string, api::ResourceID>>& tableIDs);

std::expected<std::vector<std::int64_t>, std::string> sitesForOrg(std::int64_t organizationID);

// A service-backed record (IsGrpc) loaded through its service; defined beside
// the geofencing records' server side, which a caller of it links.
template <class R>
std::expected<std::optional<R>, std::string> GetByID(const api::ResourceID& id);

// The record with this id: service-backed records from their service,
// time-series records (IsTsdb) from the time-series handle, the others from
// the relational handle. A missing row gives nullopt.
template <class R>
std::expected<std::optional<R>, std::string> Get(const api::ResourceID& id)
{
    if constexpr (requires(const R& r) { r.IsGrpc(); }) {
        return GetByID<R>(id);
    } else {
        db::Executor* ex = &Db();
        if constexpr (requires(const R& r) { r.IsTsdb(); })
            ex = &TsDb();
        auto r = db::get<R>(*ex, id);
        if (!r)
            return std::unexpected(r.error().message);
        return *r;
    }
}

// For each (empty record, id): the record must load with Get; a failed load
// adds 4008 "%s query by id failed: %+v". A missing row is no failure.
template <class R>
void validateModelIDs(api::Errors& errors, const R& empty, std::int64_t id)
{
    if (auto r = Get<R>(api::ResourceID::of(id)); !r)
        errors.push_back(validationError(format("%s query by id failed: %+v", {empty.GetName(), r.error()})));
}

template <class R, class... Rest>
void validateModelIDs(api::Errors& errors, const R& empty, std::int64_t id, const Rest&... rest)
{
    validateModelIDs(errors, empty, id);
    if constexpr (sizeof...(rest) > 0)
        validateModelIDs(errors, rest...);
}

// For each decimal id text: the source record's id of its first relationship
// to the target type.
template <class R>
std::expected<std::vector<std::string>, std::string>
GetReferenceIDsFromIntIDs(const R& empty, const std::vector<std::string>& intIDs, const std::string& targetType)
{
    const std::string name = empty.GetName();
    if (name.empty())
        return std::unexpected("unable to get name of queryType: " + std::string(typeid(R).name()));
    std::vector<std::string> out;
    for (const auto& text : intIDs) {
        std::int64_t n = 0;
        if (!parseInt64(text, n))
            return std::unexpected("strconv.ParseInt: parsing " + quoted(text) + ": invalid syntax");
        auto loaded = Get<R>(api::ResourceID::of(n));
        if (!loaded)
            return std::unexpected(loaded.error());
        if (!loaded->has_value())
            return std::unexpected(format("%s Resource id %s not found", {name, text}));
        std::string found;
        for (const auto& ref : (**loaded).GetReferencedIDs())
            if (ref.target == targetType) {
                found = ref.id;
                break;
            }
        if (found.empty() || found == "null")
            return std::unexpected(format("%s has no reference to type %s", {name, targetType}));
        out.push_back(found);
    }
    return out;
}

// Id texts to decimal texts, or "Unable to parse ResourceID from string %s: %s".
std::expected<std::vector<std::string>, std::string> ResourceIDsToIntStrings(const std::vector<std::string>& texts);

// Query-parameter readers: each removes what it reads from the map and adds
// its errors to the list.
std::vector<std::string> queryValsFromResourceIDs(const std::string& name, QueryParams& params, api::Errors& errors);
std::vector<std::string> queryValFromResourceIDs(const std::string& name, QueryParams& params, api::Errors& errors);
std::vector<std::string> queryValsRaw(const std::string& name, QueryParams& params, api::Errors& errors);
std::vector<std::string> queryValsFromRelations(const std::string& collection, const std::string& relationship,
                                                QueryParams& params, api::Errors& errors);
struct PageRange
{
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    bool ok = false;
};
PageRange queryValsPagination(QueryParams& params, api::Errors& errors);
std::pair<std::int64_t, bool> queryValsInt64(const std::string& name, QueryParams& params, api::Errors& errors);
std::pair<bool, bool> queryValsBool(const std::string& name, QueryParams& params, api::Errors& errors);

// Each parameter left in the map as "Unhandled query param %s".
void reportUnhandled(const QueryParams& params, api::Errors& errors);

// Authorisation texts. They come from the request layer and are checked here
// before any statement or pattern is built from them: an organisation id is
// one decimal id, site ids a comma list of them; anything else fails closed.
bool isDecimalID(const std::string& text);
bool isDecimalIDList(const std::string& text);
// Adds the error and gives false when an authorisation text is malformed.
bool checkAuthParams(const AuthParams& auth, api::Errors& errors);

// Fills the directives of a message ("%s", "%d", "%v", "%+v", "%q") with the
// texts in order.
std::string format(const std::string& pattern, std::initializer_list<std::string> args);

// A record in a log text ("%+v"): its id and attributes. Compiled once for
// the record types (jsonforms.cpp).
template <class R>
std::string describe(const R& r);

// Ids in a log text ("%+v" of a list).
std::string describeList(const std::vector<std::string>& items);

// The index maps in log lines ("map[name:[a b] …]").
std::string describeParams(const QueryParams& params);
std::string describeAuth(const AuthParams& auth);

std::vector<std::string> splitComma(const std::string& text);

// Authorisation scope of the site-joined indexes: "sites.organization_id"
// equal to the organisation, "sites.id" one of the sites.
void scopeBySites(sql::Select& q, const AuthParams& auth);
// Authorisation scope on a group path column: "<@" the organisation (or "~"
// its label followed by ".*" when orgAsPattern), "~" "*{1}.a|b.*" for the sites.
void scopeByGroupPath(sql::Select& q, const AuthParams& auth, bool orgAsPattern,
                      const std::string& column = "groups.parent_path");

// One nullable id from a select: no row or NULL gives an unset id.
std::expected<api::ResourceID, std::string> nullableID(const sql::Select& q);

// The timestamp step of a hook: refuses an unset parent with `notValid`,
// else stamps the record and runs `update` ($1 the time, $2 the parent).
db::HookStatus stampParent(db::Executor& ex, api::TimeStamp& updatedAt, const api::ResourceID& parent,
                           const std::string& notValid, const std::string& debug, const char* update);

// The current time in UTC, truncated to whole microseconds.
api::TimeStamp nowMicros();

// The hook that stamps a record's "updated_at" with the current time.
template <class R>
db::HookStatus stampUpdatedAt(db::Executor&, R& r)
{
    r.UpdatedAt = nowMicros();
    return {};
}

} // namespace srv
