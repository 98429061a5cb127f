// Occupancy alarms: relational rows that watch a geofence of the geofencing service.
#include "geofence.h"
#include "geofencingserver.h"
#include "kxscheduling.h"
#include "mapper.h"
#include "multirefindex.h"
#include "occupancyalarm.h"
#include "occupancyalarmincident.h"
#include "srvindex.h"
#include "tables.h"

namespace srv {

std::expected<std::vector<api::ResourceID>, std::string> GetGeofenceFromID(const std::string& occupancyAlarmID)
{
    auto alarms = db::select<models::OccupancyAlarm>(
        Db(), "select occupancy_alarms.* FROM occupancy_alarms WHERE occupancy_alarms.id=$1", {occupancyAlarmID});
    if (!alarms) {
        services::Log().error("Unable to load occupancy alarm " + occupancyAlarmID + ": " + alarms.error().message);
        return std::unexpected(alarms.error().message);
    }
    std::vector<api::ResourceID> out;
    for (const auto& a : *alarms)
        out.push_back(a.GeofenceID);
    return out;
}

std::expected<std::vector<models::OccupancyAlarm>, std::string> GetByGeofenceID(std::int64_t geofenceID)
{
    auto st = sql::Select("occupancy_alarms.*")
                  .From("occupancy_alarms")
                  .Where("occupancy_alarms.geofence_id = ?", geofenceID)
                  .ToSql();
    if (!st)
        return std::unexpected(st.error());
    auto r = db::select<models::OccupancyAlarm>(Db(), *st);
    if (!r)
        return std::unexpected(r.error().message);
    return *r;
}

std::expected<void, std::string> LoadReferences(models::OccupancyAlarm& a)
{
    return loadIDs(a, {
        {&a.OccupancyAlarmIncidentIDs,
         "SELECT occupancy_alarm_incidents.id as Int64, true as Valid FROM "
         "occupancy_alarm_incidents WHERE occupancy_alarm_id=$1",
         "occupancy alarm incident ids"},
        {&a.SensorDataAlarmSubscriptionIDs,
         "SELECT sensor_data_alarm_subscriptions.id as Int64, true as Valid FROM "
         "sensor_data_alarm_subscriptions WHERE occupancy_alarm_id=$1",
         "sensor data alarm subscription ids"},
    });
}

Owner AuthOrgID(const models::OccupancyAlarm& a)
{
    auto g = GetGeofenceByID(a.GeofenceID);
    if (g.error)
        return std::unexpected(*g.error);
    return AuthOrgID(g.record);
}

Owner AuthSiteID(const models::OccupancyAlarm& a)
{
    auto g = GetGeofenceByID(a.GeofenceID);
    if (g.error)
        return std::unexpected(*g.error);
    return AuthSiteID(g.record);
}

Listed<models::OccupancyAlarm> AuthScopedIndex(const models::OccupancyAlarm&, QueryParams& params,
                                               const AuthParams& auth)
{
    services::Log().debug("OccupancyAlarm AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    static const IndexTable table{"occupancy_alarms.*",
                                  "occupancy_alarms",
                                  {},
                                  {byValues("enabled", "occupancy_alarms.enabled"),
                                   byChild("occupancy_alarm_incidents", "occupancy_alarm", "occupancy_alarms"),
                                   byChild("sensor_data_alarm_subscriptions", "occupancy_alarm", "occupancy_alarms")}};
    auto q = indexSelect(table);
    api::Errors errors;
    auto geofences = QueryIDsByAreaParams(models::Geofence{}, params, auth, errors);
    if (geofences.applies && !restrictToIDs(q, "occupancy_alarms.geofence_id", geofences, "Geofence", errors))
        return {{}, std::move(errors)};
    applyFilters(q, table.filters, params, errors);
    return scopedQuery<models::OccupancyAlarm>(q, table.scope, params, auth, errors);
}

api::Errors Validate(const models::OccupancyAlarm& a)
{
    api::Errors errors;
    if (a.NodeActiveCount < 0)
        errors.push_back(validationError("OccupancyAlarm NodeActiveCount must not be smaller than 0"));
    if (a.ThresholdCount < 1)
        errors.push_back(validationError("OccupancyAlarm ThresholdCount must not be smaller than 1"));
    if (!a.GeofenceID.Valid)
        errors.push_back(validationError("OccupancyAlarm geofence_id must not be null"));
    if (auto v = a.Schedule.Validate(); !v)
        errors.push_back(validationError("Schedule is invalid: " + v.error()));
    if (a.Schedule.ScheduleType == 2 && (!a.Schedule.OnForDuration || a.Schedule.OnForDuration->value.count() <= 0))
        errors.push_back(validationError("Duration cannot be 0"));
    if (a.Schedule.ScheduleType != 2 && a.Schedule.ScheduleType != -1)
        errors.push_back(validationError("Invalid schedule type"));
    services::Log().debug("Schedule == " + a.Schedule.Marshal().value_or("?"));
    return errors;
}

std::expected<void, std::string> LoadReferences(models::OccupancyAlarmIncident& i)
{
    return loadIncidentReferences(i, "occupancy_alarm_incident_id", "occupancy alarm event ids");
}

Owner AuthOrgID(const models::OccupancyAlarmIncident& i)
{
    auto st = sql::Select("occupancy_alarms.*")
                  .From("occupancy_alarms")
                  .Join("occupancy_alarm_incidents  ON occupancy_alarms.id = occupancy_alarm_incidents.occupancy_alarm_id")
                  .Where("occupancy_alarms.id = ?", i.OccupancyAlarmID.Int64)
                  .ToSql();
    if (!st)
        return std::unexpected(st.error());
    auto alarms = db::select<models::OccupancyAlarm>(Db(), *st);
    if (!alarms)
        return std::unexpected(alarms.error().message);
    if (alarms->empty())
        return api::ResourceID{};
    auto g = GetGeofenceByID(alarms->front().GeofenceID);
    if (g.error)
        return std::unexpected(*g.error);
    return AuthOrgID(g.record);
}

Owner AuthSiteID(const models::OccupancyAlarmIncident& i)
{
    auto a = Get<models::OccupancyAlarm>(i.OccupancyAlarmID);
    if (!a)
        return std::unexpected(a.error());
    if (!a->has_value())
        return std::unexpected("occupancy_alarm with id " + std::to_string(i.OccupancyAlarmID.Int64) + " returned null");
    return AuthSiteID(**a);
}

api::Errors Validate(const models::OccupancyAlarmIncident&) { return {}; }

Listed<models::OccupancyAlarmIncident> AuthScopedIndex(const models::OccupancyAlarmIncident&, QueryParams& params,
                                                       const AuthParams& auth)
{
    services::Log().debug("OccupancyAlarmIncident AuthScopedIndex: " + describeParams(params) + " "
                          + describeAuth(auth));
    static const IndexTable table{
        "occupancy_alarm_incidents.*",
        "occupancy_alarm_incidents",
        {{"occupancy_alarms ON occupancy_alarms.id = occupancy_alarm_incidents.occupancy_alarm_id"}},
        {byValues("enabled", "occupancy_alarms.enabled"), byValues("id", "occupancy_alarms.id"),
         byIDs("occupancy_alarm_id", "occupancy_alarms.id"),
         byRelation("occupancy_alarms", "occupancy_alarm_incidents", "occupancy_alarms.id"),
         byChild("sensor_data_alarm_events", "occupancy_alarm_incident", "occupancy_alarm_incidents"),
         byChild("sensor_data_alarm_notifications", "occupancy_alarm_incident", "occupancy_alarm_incidents"),
         byChild("sensor_data_alarm_annotations", "occupancy_alarm_incident", "occupancy_alarm_incidents")}};
    api::Errors errors;
    auto q = indexSelect(table);
    auto geofences = QueryIDsByAreaParams(models::Geofence{}, params, auth, errors);
    if (geofences.applies && !restrictToIDs(q, "occupancy_alarms.geofence_id", geofences, "Geofence", errors))
        return {{}, std::move(errors)};
    applyFilters(q, table.filters, params, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    for (const auto& [name, values] : params)
        errors.push_back(paramError("OccupancyAlarmIncildent's Unhandled query param " + name));
    if (!errors.empty())
        return {{}, std::move(errors)};
    auto st = q.ToSql();
    if (!st)
        return {{}, {apiError("4006", "selectBuilder.ToSql returned an error: " + st.error())}};
    auto rows = db::select<models::OccupancyAlarmIncident>(Db(), *st);
    if (!rows)
        return {{}, {apiError("4006", "DbMap.Select returned an error: " + rows.error().message)}};
    return {std::move(*rows), {}};
}

} // namespace srv

namespace db {

template <>
const TableSchema<models::OccupancyAlarm>& tableOf<models::OccupancyAlarm>()
{
    using A = models::OccupancyAlarm;
    static const auto t = TableSchema<A>("occupancy_alarms", &A::ID)
        .col("id", &A::ID)
        .col("geofence_id", &A::GeofenceID)
        .col("enabled", &A::Enabled)
        .col("node_active_count", &A::NodeActiveCount)
        .col("threshold_count", &A::ThresholdCount)
        .col("schedule", &A::Schedule)
        .col("mode", &A::Mode)
        .col("delay_sec", &A::DelaySec)
        .col("cancel_count", &A::CancelCount)
        .col("updated_at", &A::UpdatedAt)
        .preInsert(srv::stampUpdatedAt<A>)
        .preUpdate(srv::stampUpdatedAt<A>);
    return t;
}

} // namespace db
