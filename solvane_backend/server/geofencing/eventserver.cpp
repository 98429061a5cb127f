// Events of alarm incidents of any of the three kinds, in time order.
#include "beacon.h"
#include "geofence.h"
#include "geofencealarmincident.h"
#include "geofencingserver.h"
#include "incidentowner.h"
#include "multirefindex.h"
#include "occupancyalarmincident.h"
#include "sensordataalarmevent.h"
#include "sensordataalarmincident.h"
#include "tables.h"

namespace srv {

namespace {

using Event = models::SensorDataAlarmEvent;

constexpr std::uint64_t kEventsMaxPageLimit = 100;
constexpr const char* kTable = "sensor_data_alarm_events";

// "start_time", "end_time" and "sort" of every builder.
void evalStartEndSortQueryVals(sql::Select& q, QueryParams& params, api::Errors& errors)
{
    for (auto [param, cond] : {std::pair{"start_time", "sensor_data_alarm_events.unixtime >= ?"},
                               std::pair{"end_time", "sensor_data_alarm_events.unixtime < ?"}})
        singleValueCondition(q, param, cond, params, errors);
    auto sort = params.find("sort");
    if (sort == params.end()) {
        q.OrderBy("sensor_data_alarm_events.unixtime ASC");
        return;
    }
    for (const auto& v : sort->second) {
        if (v == "unixtime")
            q.OrderBy("sensor_data_alarm_events.unixtime ASC");
        else if (v == "-unixtime")
            q.OrderBy("sensor_data_alarm_events.unixtime DESC");
        else
            errors.push_back(paramError("unsupported sort value " + v));
    }
    params.erase(sort);
}

void paginate(BuiltQuery& b, QueryParams& params, bool paginated, api::Errors& errors)
{
    b.page = paginated ? evalPaginationQueryParams(errors, *b.selection, params, kEventsMaxPageLimit) : b.selection;
}

BuiltQuery sdaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    services::Log().debug("SensorDataAlarmEvent buildSensorDataAlarmIncidentQuery: " + describeParams(params) + " "
                          + describeAuth(auth));
    static const IndexTable table{
        "sensor_data_alarm_events.*",
        kTable,
        sdaIncidentJoins(kTable),
        {byIDs("sensor_data_alarm_incident_id", "sensor_data_alarm_incidents.id", true),
         byIDs("sensor_data_alarm_id", "sensor_data_alarms.id", true), byIDs("data_source_id", "data_sources.id", true),
         byIDs("node_id", "data_sources.node_id", true), byIDs("organization_id", "sites.organization_id"),
         byIDs("site_id", "sites.id"), byIDs("area_id", "areas.id"), byIDs("network_id", "networks.id", true),
         byValues("device_type", "data_sources.device_type", true),
         byValues("device_channel", "data_sources.device_channel", true), byValues("sn", "nodes.sn", true),
         byValues("node_type", "nodes.node_type", true),
         byRelation("sensor_data", "sensor_data_alarm_events", "sensor_data_alarm_events.sensor_data_id", {},
                    "sensor_dataName"),
         byRelation("sensor_data_alarm_incidents", "sensor_data_alarm_events", "sensor_data_alarm_incidents.id", {},
                    "sensor_data_alarm_incidentsName")}};
    BuiltQuery b;
    b.selection = indexSelect(table);
    auto& q = *b.selection;
    if (checkAuthParams(auth, errors))
        scopeBySites(q, auth);
    evalStartEndSortQueryVals(q, params, errors);
    applyFilters(q, table.filters, params, errors, &b.exclusive);
    if (kindFlag("sensor_data_alarm_incidents", params, errors))
        b.exclusive.push_back("sensor_data_alarm_incidents");
    paginate(b, params, paginated, errors);
    if (!errors.empty())
        return {std::nullopt, std::nullopt, b.exclusive};
    return b;
}

BuiltQuery oaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    services::Log().debug("SensorDataAlarmEvent buildOccupancyAlarmIncidentQuery: " + describeParams(params) + " "
                          + describeAuth(auth));
    static const IndexTable table{
        "sensor_data_alarm_events.*",
        kTable,
        oaIncidentJoins(kTable),
        {byIDs("occupancy_alarm_incident_id", "occupancy_alarm_incidents.id", true),
         byRelation("occupancy_alarm_incidents", "sensor_data_alarm_events", "occupancy_alarm_incidents.id", {},
                    "occupancy_alarm_incidentsName")}};
    BuiltQuery b;
    b.selection = indexSelect(table);
    auto& q = *b.selection;
    evalStartEndSortQueryVals(q, params, errors);
    applyFilters(q, table.filters, params, errors, &b.exclusive);
    if (kindFlag("occupancy_alarm_incidents", params, errors))
        b.exclusive.push_back("occupancy_alarm_incidents");
    paginate(b, params, paginated, errors);
    if (!errors.empty())
        return {std::nullopt, std::nullopt, b.exclusive};
    auto geofences = QueryIDsByAreaParams(models::Geofence{}, params, auth, errors);
    if (geofences.applies) {
        if (!restrictToIDs(q, "occupancy_alarms.geofence_id", geofences, "Geofence", errors))
            return {std::nullopt, std::nullopt, b.exclusive};
        if (b.page)
            restrictToIDs(*b.page, "occupancy_alarms.geofence_id", geofences, "Geofence", errors);
    }
    if (!errors.empty())
        return {std::nullopt, std::nullopt, b.exclusive};
    return b;
}

BuiltQuery gaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    services::Log().debug("SensorDataAlarmEvent buildGeofenceAlarmIncidentQuery: " + describeParams(params) + " "
                          + describeAuth(auth));
    static const IndexTable table{
        "sensor_data_alarm_events.*",
        kTable,
        {},
        {byIDs("geofence_alarm_incident_id", "sensor_data_alarm_events.geofence_alarm_incident_id", true),
         byRelation("geofence_alarm_incidents", "sensor_data_alarm_events",
                    "sensor_data_alarm_events.geofence_alarm_incident_id", {}, "geofence_alarm_incidentsName")}};
    BuiltQuery b;
    b.selection = indexSelect(table);
    auto& q = *b.selection;
    evalStartEndSortQueryVals(q, params, errors);
    applyFilters(q, table.filters, params, errors, &b.exclusive);
    if (kindFlag("geofence_alarm_incidents", params, errors))
        b.exclusive.push_back("geofence_alarm_incidents");
    // The scope goes into the base selection before the page is cut from it.
    auto incidents = QueryIDsByAreaParams(models::GeofenceAlarmIncident{}, params, auth, errors);
    if (!restrictToGeofenceKind(q, "sensor_data_alarm_events.geofence_alarm_incident_id", incidents,
                                "GeofenceAlarmIncident", errors))
        return {std::nullopt, std::nullopt, b.exclusive};
    paginate(b, params, paginated, errors);
    if (!errors.empty())
        return {std::nullopt, std::nullopt, b.exclusive};
    return b;
}

} // namespace

Owner AuthOrgID(const Event& e) { return incidentOwner(e, true); }

Owner AuthSiteID(const Event& e) { return incidentOwner(e, false); }

api::Errors Validate(const Event& e)
{
    api::Errors errors;
    const int set = e.SensorDataAlarmIncidentID.Valid + e.GeofenceAlarmIncidentID.Valid + e.OccupancyAlarmIncidentID.Valid;
    if (set == 0)
        errors.push_back(validationError("sensor_data_alarm_event must have an incident ID"));
    else if (set > 1)
        errors.push_back(validationError("sensor_data_alarm_event has more than one incident ID"));
    if (e.SensorDataAlarmIncidentID.Valid) {
        auto i = db::selectOne<models::SensorDataAlarmIncident>(
            Db(), "SELECT * FROM sensor_data_alarm_incidents WHERE id=$1", {db::toValue(e.SensorDataAlarmIncidentID)});
        if (!i && i.error().noRows)
            errors.push_back(validationError("Alarm event sensor_data_alarm_incident_id must exist"));
        else if (!i)
            errors.push_back(apiError("4006", i.error().message));
    }
    if (e.OccupancyAlarmIncidentID.Valid) {
        auto i = db::selectOne<models::OccupancyAlarmIncident>(
            Db(), "SELECT * FROM occupancy_alarm_incidents WHERE id=$1", {db::toValue(e.OccupancyAlarmIncidentID)});
        if (!i && i.error().noRows)
            errors.push_back(validationError("Alarm event occupancy_alarm_incident_id must exist"));
        else if (!i)
            errors.push_back(apiError("4006", i.error().message));
    }
    if (e.GeofenceAlarmIncidentID.Valid) {
        auto i = GetGeofenceAlarmIncidentByID(e.GeofenceAlarmIncidentID);
        if (i.error && i.error->find("code = NotFound ") != std::string::npos)
            errors.push_back(validationError("Alarm event geofence_alarm_incident_id must exist"));
        else if (i.error)
            errors.push_back(apiError("4006", *i.error));
    }
    if (e.BeaconID.Valid) {
        auto b = Get<models::Beacon>(e.BeaconID);
        if (!b || !b->has_value()) {
            errors.push_back(apiError("4006", "Get Beacon failed: " + (b ? std::string("no such beacon") : b.error())));
        } else {
            api::ResourceID site;
            if (auto s = AuthSiteID(e))
                site = *s;
            else
                errors.push_back(apiError("4006", "event AuthSiteID failed: " + s.error()));
            if ((**b).SiteID != site)
                errors.push_back(validationError("Alarm event Beacon must belong to same Site"));
        }
    }
    return errors;
}

Listed<Event> AuthScopedIndex(const Event&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("SensorDataAlarmEvent AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    return MultiQueryAuthScopedIndex("sensor_data_alarm_events", params, auth, Event{}, sdaQuery, gaQuery, oaQuery);
}

Page<Event> PaginatedAuthScopedIndex(const Event&, QueryParams& params, const AuthParams& auth)
{
    return MultiQueryPaginatedAuthScopedIndex("sensor_data_alarm_events", params, auth, Event{}, sdaQuery, gaQuery,
                                              oaQuery);
}

} // namespace srv
