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

// "start_time", "end_time" and "sort" of every builder.
void evalStartEndSortQueryVals(sql::Select& q, QueryParams& params, api::Errors& errors)
{
    for (auto [param, cond] : {std::pair{"start_time", "sensor_data_alarm_events.unixtime >= ?"},
                               std::pair{"end_time", "sensor_data_alarm_events.unixtime < ?"}}) {
        auto it = params.find(param);
        if (it == params.end())
            continue;
        if (it->second.size() == 1)
            q.Where(cond, it->second[0]);
        else
            errors.push_back(paramError(std::string("query param ") + param + " may only specify single value"));
        params.erase(it);
    }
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
    if (!paginated) {
        b.page = b.selection;
        return;
    }
    auto range = queryValsPagination(params, errors);
    if (!range.ok) {
        errors.push_back(paramError("unable to parse pagination query vars"));
        return;
    }
    if (range.limit > kEventsMaxPageLimit) {
        errors.push_back(paramError("page[limit] must not exceed " + std::to_string(kEventsMaxPageLimit)));
        return;
    }
    b.page = b.selection;
    b.page->Offset(range.offset).Limit(range.limit);
}

BuiltQuery sdaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    services::Log().debug("SensorDataAlarmEvent buildSensorDataAlarmIncidentQuery: " + describeParams(params) + " "
                          + describeAuth(auth));
    BuiltQuery b;
    b.selection = sql::Select("sensor_data_alarm_events.*");
    auto& q = *b.selection;
    q.From("sensor_data_alarm_events")
        .Join("sensor_data_alarm_incidents ON sensor_data_alarm_events.sensor_data_alarm_incident_id = "
              "sensor_data_alarm_incidents.id")
        .Join("sensor_data_alarms ON sensor_data_alarm_incidents.sensor_data_alarm_id = sensor_data_alarms.id")
        .Join("data_sources ON sensor_data_alarms.data_source_id = data_sources.id")
        .Join("nodes ON data_sources.node_id = nodes.id")
        .Join("networks ON nodes.network_id = networks.id")
        .Join("areas ON networks.area_id = areas.id")
        .Join("sites ON areas.site_id = sites.id");
    if (checkAuthParams(auth, errors))
        scopeBySites(q, auth);
    evalStartEndSortQueryVals(q, params, errors);
    struct Filter
    {
        const char* param;
        const char* column;
        bool ids;
        bool exclusive;
    };
    for (const auto& f : {Filter{"sensor_data_alarm_incident_id", "sensor_data_alarm_incidents.id", true, true},
                          Filter{"sensor_data_alarm_id", "sensor_data_alarms.id", true, true},
                          Filter{"data_source_id", "data_sources.id", true, true},
                          Filter{"node_id", "data_sources.node_id", true, true},
                          Filter{"organization_id", "sites.organization_id", true, false},
                          Filter{"site_id", "sites.id", true, false}, Filter{"area_id", "areas.id", true, false},
                          Filter{"network_id", "networks.id", true, true},
                          Filter{"device_type", "data_sources.device_type", false, true},
                          Filter{"device_channel", "data_sources.device_channel", false, true},
                          Filter{"sn", "nodes.sn", false, true}, Filter{"node_type", "nodes.node_type", false, true}}) {
        auto v = f.ids ? queryValsFromResourceIDs(f.param, params, errors) : queryValsRaw(f.param, params, errors);
        if (v.empty())
            continue;
        q.WhereIn(f.column, v);
        if (f.exclusive)
            b.exclusive.push_back(f.param);
    }
    if (auto v = queryValsFromRelations("sensor_data", "sensor_data_alarm_events", params, errors); !v.empty()) {
        q.WhereIn("sensor_data_alarm_events.sensor_data_id", v);
        b.exclusive.push_back("sensor_dataName");
    }
    if (auto v = queryValsFromRelations("sensor_data_alarm_incidents", "sensor_data_alarm_events", params, errors);
        !v.empty()) {
        q.WhereIn("sensor_data_alarm_incidents.id", v);
        b.exclusive.push_back("sensor_data_alarm_incidentsName");
    }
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
    BuiltQuery b;
    b.selection = sql::Select("sensor_data_alarm_events.*");
    auto& q = *b.selection;
    q.From("sensor_data_alarm_events")
        .Join("occupancy_alarm_incidents ON sensor_data_alarm_events.occupancy_alarm_incident_id = "
              "occupancy_alarm_incidents.id")
        .Join("occupancy_alarms ON occupancy_alarm_incidents.occupancy_alarm_id = occupancy_alarms.id");
    evalStartEndSortQueryVals(q, params, errors);
    if (auto v = queryValsFromResourceIDs("occupancy_alarm_incident_id", params, errors); !v.empty()) {
        q.WhereIn("occupancy_alarm_incidents.id", v);
        b.exclusive.push_back("occupancy_alarm_incident_id");
    }
    if (auto v = queryValsFromRelations("occupancy_alarm_incidents", "sensor_data_alarm_events", params, errors);
        !v.empty()) {
        q.WhereIn("occupancy_alarm_incidents.id", v);
        b.exclusive.push_back("occupancy_alarm_incidentsName");
    }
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
    BuiltQuery b;
    b.selection = sql::Select("sensor_data_alarm_events.*");
    auto& q = *b.selection;
    q.From("sensor_data_alarm_events");
    evalStartEndSortQueryVals(q, params, errors);
    if (auto v = queryValsFromResourceIDs("geofence_alarm_incident_id", params, errors); !v.empty()) {
        q.WhereIn("sensor_data_alarm_events.geofence_alarm_incident_id", v);
        b.exclusive.push_back("geofence_alarm_incident_id");
    }
    if (auto v = queryValsFromRelations("geofence_alarm_incidents", "sensor_data_alarm_events", params, errors);
        !v.empty()) {
        q.WhereIn("sensor_data_alarm_events.geofence_alarm_incident_id", v);
        b.exclusive.push_back("geofence_alarm_incidentsName");
    }
    if (kindFlag("geofence_alarm_incidents", params, errors))
        b.exclusive.push_back("geofence_alarm_incidents");
    // The scope goes into the base selection before the page is cut from it.
    auto incidents = QueryIDsByAreaParams(models::GeofenceAlarmIncident{}, params, auth, errors);
    if (incidents.applies) {
        if (!restrictToIDs(q, "sensor_data_alarm_events.geofence_alarm_incident_id", incidents,
                           "GeofenceAlarmIncident", errors))
            return {std::nullopt, std::nullopt, b.exclusive};
    } else {
        q.Where("sensor_data_alarm_events.geofence_alarm_incident_id!=0");
    }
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
