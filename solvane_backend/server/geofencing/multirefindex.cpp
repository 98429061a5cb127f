/*
 * Builds the SQL for records that may refer to any of three alarm kinds, and picks one kind's
 * query per request. multiRefIndexQuery runs the builders it is given; each takes the parameters
 * it knows out of its own set and names in exclusive those that tie the request to its kind. What
 * is left in the sets shows which parameters were not handled. The user-record builders apply the
 * select and filters first, then the kind's own restriction, and finish through built. They append
 * to one error list, and a non-empty list means no query.
 */
#include "multirefindex.h"

#include <map>

#include "geofence.h"
#include "geofencealarm.h"
#include "geofencealarmincident.h"
#include "geofencingserver.h"

namespace srv {

ChosenQuery multiRefIndexQuery(const std::string& model, QueryParams& params, const AuthParams& auth,
                               const BuildQueryFunc& sda, const BuildQueryFunc& ga, const BuildQueryFunc& oa,
                               bool paginated)
{
    // GA and OA see the request as it came, whatever SDA consumed.
    QueryParams gaParams = params, oaParams = params;
    const AuthParams gaAuth = auth, oaAuth = auth;
    api::Errors errors;
    auto s = sda(params, auth, paginated, errors);
    BuiltQuery g, o;
    // An exclusive SDA parameter settles the kind, and an emptied params means SDA handled the
    // whole request, so in both cases the GA and OA builders, with their area lookups, are not
    // run.
    const bool others = s.exclusive.empty() && !params.empty();
    if (others) {
        g = ga(gaParams, gaAuth, paginated, errors);
        o = oa(oaParams, oaAuth, paginated, errors);
    }
    int kinds = 0;
    // For a kind that was named, whatever is left in its own parameters is unknown to it. If
    // occupancy_alarm_incidents=true is claimed by the OA builder alone, kinds becomes 1 and only
    // the names left in oaParams are reported.
    for (auto [built, left] : {std::pair{&s, &params}, std::pair{&g, &gaParams}, std::pair{&o, &oaParams}}) {
        if (built->exclusive.empty())
            continue;
        ++kinds;
        for (const auto& [name, values] : *left)
            errors.push_back(paramError(model + " Unhandled query param " + name));
    }
    // Only GA and OA can meet here, since an exclusive SDA parameter keeps the other two from
    // running.
    if (kinds > 1)
        errors.push_back(apiError("4006", model + " conflicting query params; exclusive sensor_data_alarms filters "
                                              "(provided: " + describeList(s.exclusive)
                                              + ") and exclusive geofence_alarms filters (provided: "
                                              + describeList(g.exclusive)
                                              + ") and exclusive occupancy_alarms filters (provided: "
                                              + describeList(o.exclusive) + ") may not be combined with each other."));
    // No kind was named, so a parameter is reported only if all three builders left it; one that a
    // single builder took passes.
    if (kinds == 0 && others)
        for (const auto& [name, values] : params)
            if (gaParams.count(name) && oaParams.count(name))
                errors.push_back(paramError(model + " Unhandled query param " + name));
    if (!errors.empty())
        return {std::nullopt, std::nullopt, std::move(errors)};
    // A builder must return a selection whenever it adds no error, because the index templates
    // dereference the chosen one without a test. SDA is also the default when no kind was named.
    const BuiltQuery& chosen = (kinds == 0 || !s.exclusive.empty()) ? s : !g.exclusive.empty() ? g : o;
    return {chosen.selection, chosen.page, {}};
}

bool restrictToIDs(sql::Select& q, const std::string& column, const IDFilter& f, const std::string& what,
                   api::Errors& errors)
{
    auto ids = ResourceIDsToIntStrings(f.ids);
    if (!ids) {
        services::Log().error("Error parsing " + what + " ResourceIDs: " + ids.error());
        errors.push_back(apiError("4006", "Error parsing " + what + " ResourceIDs"));
        return false;
    }
    // An empty list here means the lookup let nothing through, so the restriction has to stay in
    // the query rather than be left out.
    if (ids->empty())
        ids->push_back("-1");
    q.WhereIn(column, *ids);
    return true;
}

std::vector<IndexJoin> sdaIncidentJoins(const std::string& table)
{
    return joinsToSites(
        {{"sensor_data_alarm_incidents ON " + table + ".sensor_data_alarm_incident_id = sensor_data_alarm_incidents.id"},
         {"sensor_data_alarms ON sensor_data_alarm_incidents.sensor_data_alarm_id = sensor_data_alarms.id"},
         {"data_sources ON sensor_data_alarms.data_source_id = data_sources.id"}});
}

std::vector<IndexJoin> oaIncidentJoins(const std::string& table)
{
    return {{"occupancy_alarm_incidents ON " + table + ".occupancy_alarm_incident_id = occupancy_alarm_incidents.id"},
            {"occupancy_alarms ON occupancy_alarm_incidents.occupancy_alarm_id = occupancy_alarms.id"}};
}

std::vector<IndexJoin> withUser(const std::string& table, std::vector<IndexJoin> joins)
{
    joins.insert(joins.begin(), {"users ON " + table + ".user_id = users.id", true});
    return joins;
}

// Only users is joined. The incident relation is tied to the record's own
// geofence_alarm_incident_id column, and the area restriction is added later by gaUserRecordQuery.
IndexTable gaIncidentTable(const std::string& table, const std::string& usersRelationship,
                           const std::string& incidentRelationship)
{
    return {table + ".*",
            table,
            withUser(table),
            {byIDs("user_id", "users.id"), byRelation("users", usersRelationship, "users.id"),
             byRelation("geofence_alarm_incidents", incidentRelationship, table + ".geofence_alarm_incident_id", {},
                        "geofence_alarm_incidentsName")}};
}

namespace {

std::optional<BuiltQuery> userRecordQuery(const IndexTable& table, QueryParams& params, bool paginated,
                                          api::Errors& errors)
{
    // No selection is built for a paged request; the builders then return an empty BuiltQuery,
    // exclusive included, and only the error tells the caller why.
    if (paginated) {
        errors.push_back(apiError("4006", "paginated not implemented"));
        return std::nullopt;
    }
    BuiltQuery b;
    b.selection = indexSelect(table);
    applyFilters(*b.selection, table.filters, params, errors, &b.exclusive);
    return b;
}

} // namespace

BuiltQuery built(BuiltQuery b, const api::Errors& errors)
{
    // The list is shared by the kinds, so a failure in an earlier builder empties this one too.
    // The exclusive names survive so that multiRefIndexQuery can still count the kind and report
    // its unhandled parameters.
    if (!errors.empty())
        return {std::nullopt, std::nullopt, std::move(b.exclusive)};
    b.page = b.selection;
    return b;
}

BuiltQuery sdaUserRecordQuery(const IndexTable& table, QueryParams& params, const AuthParams& auth, bool paginated,
                              api::Errors& errors)
{
    auto b = userRecordQuery(table, params, paginated, errors);
    if (!b)
        return {};
    // Errors from the filters skip checkAuthParams, and the site scope below is added only after
    // the authorisation texts have passed it.
    if (!errors.empty() || !checkAuthParams(auth, errors))
        return {std::nullopt, std::nullopt, b->exclusive};
    scopeBySites(*b->selection, auth);
    return built(std::move(*b), errors);
}

BuiltQuery gaUserRecordQuery(const IndexTable& table, GeofenceKind kind, QueryParams& params, const AuthParams& auth,
                             bool paginated, api::Errors& errors)
{
    auto b = userRecordQuery(table, params, paginated, errors);
    if (!b)
        return {};
    const bool alarms = kind == GeofenceKind::Alarms;
    auto ids = alarms ? QueryIDsByAreaParams(models::GeofenceAlarm{}, params, auth, errors)
                      : QueryIDsByAreaParams(models::GeofenceAlarmIncident{}, params, auth, errors);
    // The column is built from the record's table: for notifications with Incidents it is
    // sensor_data_alarm_notifications.geofence_alarm_incident_id.
    if (!restrictToGeofenceKind(*b->selection,
                                table.from + (alarms ? ".geofence_alarm_id" : ".geofence_alarm_incident_id"), ids,
                                alarms ? "GeofenceAlarm" : "GeofenceAlarmIncident", errors))
        return {std::nullopt, std::nullopt, b->exclusive};
    if (const char* flag = alarms ? "geofence_alarms" : "geofence_alarm_incidents"; kindFlag(flag, params, errors))
        b->exclusive.push_back(flag);
    return built(std::move(*b), errors);
}

BuiltQuery oaUserRecordQuery(const IndexTable& table, const char* kindFlagName, QueryParams& params,
                             const AuthParams& auth, bool paginated, api::Errors& errors)
{
    auto b = userRecordQuery(table, params, paginated, errors);
    if (!b)
        return {};
    // The flag is read before the area lookup, so exclusive names it even when the restriction
    // fails and the query is given up.
    if (kindFlag(kindFlagName, params, errors))
        b->exclusive.push_back(kindFlagName);
    auto geofences = QueryIDsByAreaParams(models::Geofence{}, params, auth, errors);
    if (geofences.applies && !restrictToIDs(*b->selection, "occupancy_alarms.geofence_id", geofences, "Geofence", errors))
        return {std::nullopt, std::nullopt, b->exclusive};
    return built(std::move(*b), errors);
}

bool restrictToGeofenceKind(sql::Select& q, const std::string& column, const IDFilter& f, const std::string& what,
                            api::Errors& errors)
{
    if (f.applies)
        return restrictToIDs(q, column, f, what, errors);
    // A NULL reference fails this test as well as 0, because NULL != 0 is not true in SQL, so rows
    // without a reference of this kind drop out.
    q.Where(column + "!=0");
    return true;
}

bool kindFlag(const char* name, QueryParams& params, api::Errors& errors)
{
    auto v = queryValsRaw(name, params, errors);
    return !v.empty() && v.front() == "true";
}

} // namespace srv
