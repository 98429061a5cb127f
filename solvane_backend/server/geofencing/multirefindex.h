#pragma once

// Index of the records that hang on one of three alarm kinds: sensor-data
// alarms (SDA), geofence alarms (GA) and occupancy alarms (OA). Each kind has
// its own query; the request's exclusive parameters say which one it means.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mapper.h"
#include "srvindex.h"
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

// The joins of a record on a sensor-data alarm incident ("<table>.sensor_data_alarm_incident_id") up to its site.
std::vector<IndexJoin> sdaIncidentJoins(const std::string& table);
// The joins of a record on an occupancy alarm incident ("<table>.occupancy_alarm_incident_id") and its alarm.
std::vector<IndexJoin> oaIncidentJoins(const std::string& table);
// The user of a user's record ("<table>.user_id"), LEFT JOINed before the other joins.
std::vector<IndexJoin> withUser(const std::string& table, std::vector<IndexJoin> joins = {});

// The kinds' queries of a user's record table (subscriptions, notifications,
// annotations), which have no page: the table's select and filters, then
// - SDA: errors or malformed authorisation texts end it, else the site scope;
// - GA: the geofence alarms (or incidents) an area lookup lets through, and the kind flag;
// - OA: the kind flag, and the geofences an area lookup lets through ("occupancy_alarms.geofence_id").
BuiltQuery sdaUserRecordQuery(const IndexTable& table, QueryParams& params, const AuthParams& auth, bool paginated,
                              api::Errors& errors);
enum class GeofenceKind { Alarms, Incidents };
// The GA table of a user's record on a geofence alarm incident: its user and
// its incident, each by the relation named for the record.
IndexTable gaIncidentTable(const std::string& table, const std::string& usersRelationship,
                           const std::string& incidentRelationship);
BuiltQuery gaUserRecordQuery(const IndexTable& table, GeofenceKind kind, QueryParams& params, const AuthParams& auth,
                             bool paginated, api::Errors& errors);
BuiltQuery oaUserRecordQuery(const IndexTable& table, const char* kindFlagName, QueryParams& params,
                             const AuthParams& auth, bool paginated, api::Errors& errors);

// The GA kind's restriction on the reference column: the ids the area
// lookup let through when it applies, else any set reference ("<column>!=0").
bool restrictToGeofenceKind(sql::Select& q, const std::string& column, const IDFilter& f, const std::string& what,
                            api::Errors& errors);
// A kind's query as built: none, but its exclusive names, after errors; else the selection is its page.
BuiltQuery built(BuiltQuery b, const api::Errors& errors);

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
