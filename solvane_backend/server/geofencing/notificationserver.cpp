// Notifications sent about alarm incidents of any of the three kinds.
#include "geofence.h"
#include "geofencealarmincident.h"
#include "geofencingserver.h"
#include "incidentowner.h"
#include "multirefindex.h"
#include "sensordataalarmnotification.h"
#include "tables.h"

namespace srv {

namespace {

using Notification = models::SensorDataAlarmNotification;

BuiltQuery base(bool paginated, api::Errors& errors)
{
    if (paginated) {
        errors.push_back(apiError("4006", "paginated not implemented"));
        return {};
    }
    BuiltQuery b;
    b.selection = sql::Select("sensor_data_alarm_notifications.*");
    b.selection->From("sensor_data_alarm_notifications")
        .LeftJoin("users ON sensor_data_alarm_notifications.user_id = users.id");
    return b;
}

BuiltQuery sdaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    services::Log().debug("SensorDataAlarmNotification buildSensorDataAlarmIncidentQuery: " + describeParams(params)
                          + " " + describeAuth(auth));
    auto b = base(paginated, errors);
    if (!b.selection)
        return b;
    auto& q = *b.selection;
    q.Join("sensor_data_alarm_incidents ON sensor_data_alarm_notifications.sensor_data_alarm_incident_id = "
           "sensor_data_alarm_incidents.id")
        .Join("sensor_data_alarms ON sensor_data_alarm_incidents.sensor_data_alarm_id = sensor_data_alarms.id")
        .Join("data_sources ON sensor_data_alarms.data_source_id = data_sources.id")
        .Join("nodes ON data_sources.node_id = nodes.id")
        .Join("networks ON nodes.network_id = networks.id")
        .Join("areas ON networks.area_id = areas.id")
        .Join("sites ON areas.site_id = sites.id");
    struct Filter
    {
        const char* param;
        const char* column;
        bool ids;
        bool exclusive;
    };
    for (const auto& f : {Filter{"user_id", "users.id", true, false},
                          Filter{"sensor_data_alarm_incident_id", "sensor_data_alarm_incidents.id", true, true},
                          Filter{"sensor_data_alarm_id", "sensor_data_alarms.id", true, true},
                          Filter{"data_source_id", "data_sources.id", true, true},
                          Filter{"node_id", "data_sources.node_id", true, true},
                          Filter{"device_type", "data_sources.device_type", false, true},
                          Filter{"device_channel", "data_sources.device_channel", false, true},
                          Filter{"sn", "nodes.sn", false, true}, Filter{"node_type", "nodes.node_type", false, true},
                          Filter{"organization_id", "sites.organization_id", true, false},
                          Filter{"site_id", "sites.id", true, false}, Filter{"area_id", "areas.id", true, false},
                          Filter{"network_id", "networks.id", true, true}}) {
        auto v = f.ids ? queryValsFromResourceIDs(f.param, params, errors) : queryValsRaw(f.param, params, errors);
        if (v.empty())
            continue;
        q.WhereIn(f.column, v);
        if (f.exclusive)
            b.exclusive.push_back(f.param);
    }
    if (auto v = queryValsFromRelations("sensor_data_alarm_incidents", "sensor_data_alarm_notifications", params,
                                        errors);
        !v.empty()) {
        q.WhereIn("sensor_data_alarm_incidents.id", v);
        b.exclusive.push_back("sensor_data_alarm_incidents");
    }
    if (auto v = queryValsFromRelations("users", "sensor_data_alarm_notifications", params, errors); !v.empty())
        q.WhereIn("users.id", v);
    if (!errors.empty() || !checkAuthParams(auth, errors))
        return {std::nullopt, std::nullopt, b.exclusive};
    scopeBySites(q, auth);
    b.page = b.selection;
    return b;
}

BuiltQuery gaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    auto b = base(paginated, errors);
    if (!b.selection)
        return b;
    auto& q = *b.selection;
    if (auto v = queryValsFromResourceIDs("user_id", params, errors); !v.empty())
        q.WhereIn("users.id", v);
    if (auto v = queryValsFromRelations("users", "sensor_data_alarm_notifications", params, errors); !v.empty())
        q.WhereIn("users.id", v);
    if (auto v = queryValsFromRelations("geofence_alarm_incidents", "sensor_data_alarm_notifications", params, errors);
        !v.empty()) {
        q.WhereIn("sensor_data_alarm_notifications.geofence_alarm_incident_id", v);
        b.exclusive.push_back("geofence_alarm_incidentsName");
    }
    auto incidents = QueryIDsByAreaParams(models::GeofenceAlarmIncident{}, params, auth, errors);
    if (incidents.applies) {
        if (!restrictToIDs(q, "sensor_data_alarm_notifications.geofence_alarm_incident_id", incidents,
                        "GeofenceAlarmIncident", errors))
            return {std::nullopt, std::nullopt, b.exclusive};
    } else {
        q.Where("sensor_data_alarm_notifications.geofence_alarm_incident_id!=0");
    }
    if (kindFlag("geofence_alarm_incidents", params, errors))
        b.exclusive.push_back("geofence_alarm_incidents");
    if (!errors.empty())
        return {std::nullopt, std::nullopt, b.exclusive};
    b.page = b.selection;
    return b;
}

BuiltQuery oaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    auto b = base(paginated, errors);
    if (!b.selection)
        return b;
    auto& q = *b.selection;
    q.Join("occupancy_alarm_incidents ON sensor_data_alarm_notifications.occupancy_alarm_incident_id = "
           "occupancy_alarm_incidents.id")
        .Join("occupancy_alarms ON occupancy_alarm_incidents.occupancy_alarm_id = occupancy_alarms.id");
    if (auto v = queryValsFromResourceIDs("user_id", params, errors); !v.empty())
        q.WhereIn("users.id", v);
    if (auto v = queryValsFromResourceIDs("occupancy_alarm_incident_id", params, errors); !v.empty())
        q.WhereIn("occupancy_alarm_incidents.id", v);
    if (auto v = queryValsFromRelations("users", "sensor_data_alarm_notifications", params, errors); !v.empty())
        q.WhereIn("users.id", v);
    if (auto v = queryValsFromRelations("occupancy_alarm_incidents", "sensor_data_alarm_notifications", params, errors);
        !v.empty()) {
        q.WhereIn("sensor_data_alarm_notifications.occupancy_alarm_incident_id", v);
        b.exclusive.push_back("occupancy_alarm_incidentsName");
    }
    if (kindFlag("occupancy_alarm_incidents", params, errors))
        b.exclusive.push_back("occupancy_alarm_incidents");
    auto geofences = QueryIDsByAreaParams(models::Geofence{}, params, auth, errors);
    if (geofences.applies && !restrictToIDs(q, "occupancy_alarms.geofence_id", geofences, "Geofence", errors))
        return {std::nullopt, std::nullopt, b.exclusive};
    if (!errors.empty())
        return {std::nullopt, std::nullopt, b.exclusive};
    b.page = b.selection;
    return b;
}

} // namespace

Owner AuthOrgID(const Notification& n) { return incidentOwner(n, true); }

Owner AuthSiteID(const Notification& n) { return incidentOwner(n, false); }

api::Errors Validate(const Notification& n)
{
    api::Errors errors;
    api::ResourceID userOrg;
    if (auto o = db::selectOneID(Db(), "SELECT users.organization_id AS Int64, true as Valid FROM users WHERE users.id=$1",
                                 {db::toValue(n.UserID.Int64)}))
        userOrg = *o;
    else
        errors.push_back(validationError("User id " + n.UserID.String() + " does not exist"));
    const int set = n.SensorDataAlarmIncidentID.Valid + n.GeofenceAlarmIncidentID.Valid + n.OccupancyAlarmIncidentID.Valid;
    if (set == 0)
        errors.push_back(validationError("Must set only one alarm reference. Either sensor_data_alarm_incident or "
                                         "geofence_alarm_incident or occupancy_alarm_incident."));
    else if (set > 1)
        errors.push_back(validationError("Must set one of the alarm references sensor_data_alarm_incident or "
                                         "geofence_alarm_incident or occupancy_alarm_incident."));
    api::ResourceID incidentOrg;
    if (auto o = AuthOrgID(n))
        incidentOrg = *o;
    else
        errors.push_back(validationError("Error retrieving AuthOrgID: " + o.error()));
    if (incidentOrg != userOrg)
        errors.push_back(validationError("User and geofence must belong to same organization"));
    return errors;
}

Listed<Notification> AuthScopedIndex(const Notification&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("SensorDataAlarmNotification AuthScopedIndex: " + describeParams(params) + " "
                          + describeAuth(auth));
    return MultiQueryAuthScopedIndex("sensor_data_alarm_notifications", params, auth, Notification{}, sdaQuery,
                                     gaQuery, oaQuery);
}

std::expected<std::vector<Notification>, std::string> GetByGeofenceAlarmIncidentID(const Notification&,
                                                                                   std::int64_t geofenceAlarmIncidentID)
{
    auto st = sql::Select("*")
                  .From("sensor_data_alarm_notifications")
                  .Where("geofence_alarm_incident_id = ?", geofenceAlarmIncidentID)
                  .ToSql();
    if (!st)
        return std::unexpected(st.error());
    auto rows = db::select<Notification>(Db(), *st);
    if (!rows)
        return std::unexpected(rows.error().message);
    return *rows;
}

} // namespace srv
