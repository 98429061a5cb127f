#pragma once

// Index of the records that hang on one of three alarm kinds: sensor-data
// alarms (SDA), geofence alarms (GA) and occupancy alarms (OA). Each kind has
// its own query; the request's exclusive parameters say which one it means.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mapper.h"
#include "srvquery.h"

namespace srv {

struct BuiltQuery
{
    std::optional<sql::Select> selection;
    std::optional<sql::Select> page;
    // Handled parameters that tie the request to this builder's alarm kind.
    std::vector<std::string> exclusive;
};

using BuildQueryFunc = std::function<BuiltQuery(QueryParams&, const AuthParams&, bool paginated, api::Errors&)>;

struct ChosenQuery
{
    std::optional<sql::Select> selection;
    std::optional<sql::Select> page;
    api::Errors errors;
};

struct IDFilter;

// Restricts the column to the ids an area lookup let through ("-1" when none
// may pass); a failed conversion adds "Error parsing <what> ResourceIDs".
bool restrictToIDs(sql::Select& q, const std::string& column, const IDFilter& f, const std::string& what,
                   api::Errors& errors);
// A kind flag ("geofence_alarms=true"): consumed, true when its first value is "true".
bool kindFlag(const char* name, QueryParams& params, api::Errors& errors);

ChosenQuery multiRefIndexQuery(const std::string& model, QueryParams& params, const AuthParams& auth,
                               const BuildQueryFunc& sda, const BuildQueryFunc& ga, const BuildQueryFunc& oa,
                               bool paginated);

template <class R>
Listed<R> MultiQueryAuthScopedIndex(const std::string& model, QueryParams& params, const AuthParams& auth, const R&,
                                    const BuildQueryFunc& sda, const BuildQueryFunc& ga, const BuildQueryFunc& oa)
{
    services::Log().debug(model + " AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    auto chosen = multiRefIndexQuery(model, params, auth, sda, ga, oa, false);
    if (!chosen.errors.empty())
        return {{}, std::move(chosen.errors)};
    auto st = chosen.selection->ToSql();
    if (!st)
        return {{}, {apiError("4006", "(model " + model + ") sql.ToSql returned an error: " + st.error())}};
    auto rows = db::select<R>(Db(), *st);
    if (!rows)
        return {{}, {apiError("4006", "(model " + model + ") Select returned an error: " + rows.error().message)}};
    return {std::move(*rows), {}};
}

template <class R>
Page<R> MultiQueryPaginatedAuthScopedIndex(const std::string& model, QueryParams& params, const AuthParams& auth,
                                           const R&, const BuildQueryFunc& sda, const BuildQueryFunc& ga,
                                           const BuildQueryFunc& oa)
{
    services::Log().debug(model + " MultiQueryPaginatedAuthScopedIndex: " + describeParams(params) + " "
                          + describeAuth(auth));
    auto chosen = multiRefIndexQuery(model, params, auth, sda, ga, oa, true);
    if (!chosen.errors.empty())
        return {0, {}, std::move(chosen.errors)};
    return queryPaginated<R>(*chosen.page, *chosen.selection, model + ".id");
}

} // namespace srv
