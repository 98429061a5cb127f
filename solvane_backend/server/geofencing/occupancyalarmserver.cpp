// Occupancy alarms: relational rows that watch a geofence of the geofencing service.
#include "geofence.h"
#include "geofencingserver.h"
#include "kxscheduling.h"
#include "mapper.h"
#include "occupancyalarm.h"
#include "occupancyalarmincident.h"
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
    const db::Args id{db::toValue(a.ID.Int64)};
    auto incidents = db::selectIDs(Db(),
                                   "SELECT occupancy_alarm_incidents.id as Int64, true as Valid FROM "
                                   "occupancy_alarm_incidents WHERE occupancy_alarm_id=$1",
                                   id);
    if (!incidents) {
        services::Log().error("Unable to load occupancy alarm incident ids for " + describe(a) + ": "
                              + incidents.error().message);
        return std::unexpected(incidents.error().message);
    }
    a.OccupancyAlarmIncidentIDs = *incidents;
    auto subscriptions = db::selectIDs(Db(),
                                       "SELECT sensor_data_alarm_subscriptions.id as Int64, true as Valid FROM "
                                       "sensor_data_alarm_subscriptions WHERE occupancy_alarm_id=$1",
                                       id);
    if (!subscriptions) {
        services::Log().error("Unable to load sensor data alarm subscription ids for " + describe(a) + ": "
                              + subscriptions.error().message);
        return std::unexpected(subscriptions.error().message);
    }
    a.SensorDataAlarmSubscriptionIDs = *subscriptions;
    return {};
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
    sql::Select q("occupancy_alarms.*");
    q.From("occupancy_alarms");
    api::Errors errors;
    auto geofences = QueryIDsByAreaParams(models::Geofence{}, params, auth, errors);
    if (geofences.applies) {
        auto ids = ResourceIDsToIntStrings(geofences.ids);
        if (!ids) {
            services::Log().error("Error parsing Geofence ResourceIDs: " + ids.error());
            errors.push_back(apiError("4006", "Error parsing Geofence ResourceIDs"));
            return {{}, std::move(errors)};
        }
        // Nothing passes an empty geofence list.
        if (ids->empty())
            ids->push_back("-1");
        q.WhereIn("occupancy_alarms.geofence_id", *ids);
    }
    if (auto v = queryValsRaw("enabled", params, errors); !v.empty())
        q.WhereIn("occupancy_alarms.enabled", v);
    if (auto v = queryValsFromRelations("occupancy_alarm_incidents", "occupancy_alarm", params, errors); !v.empty()) {
        q.LeftJoin("occupancy_alarm_incidents ON occupancy_alarms.id = occupancy_alarm_incidents.occupancy_alarm_id");
        q.WhereIn("occupancy_alarm_incidents.id", v);
    }
    if (auto v = queryValsFromRelations("sensor_data_alarm_subscriptions", "occupancy_alarm", params, errors);
        !v.empty()) {
        q.LeftJoin("sensor_data_alarm_subscriptions ON occupancy_alarms.id = "
                   "sensor_data_alarm_subscriptions.occupancy_alarm_id");
        q.WhereIn("sensor_data_alarm_subscriptions.id", v);
    }
    reportUnhandled(params, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    return query<models::OccupancyAlarm>(Db(), q);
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
    const db::Args id{db::toValue(i.ID.Int64)};
    auto annotation = db::selectOneID(Db(),
                                      "SELECT sensor_data_alarm_annotations.id as Int64, true as Valid FROM "
                                      "sensor_data_alarm_annotations WHERE "
                                      "sensor_data_alarm_annotations.occupancy_alarm_incident_id=$1",
                                      id);
    if (!annotation && !annotation.error().noRows) {
        services::Log().error("Unable to load sensor_data_alarm_annotations id for " + describe(i) + ": "
                              + annotation.error().message);
        return std::unexpected(annotation.error().message);
    }
    i.SensorDataAlarmAnnotationID = annotation ? *annotation : api::ResourceID{};
    auto events = db::selectIDs(Db(),
                                "SELECT sensor_data_alarm_events.id as Int64, true as Valid FROM "
                                "sensor_data_alarm_events WHERE occupancy_alarm_incident_id=$1",
                                id);
    if (!events) {
        services::Log().error("Unable to load occupancy alarm event ids for " + describe(i) + ": "
                              + events.error().message);
        return std::unexpected(events.error().message);
    }
    i.SensorDataAlarmEventIDs = *events;
    auto notifications = db::selectIDs(Db(),
                                       "SELECT sensor_data_alarm_notifications.id as Int64, true as Valid FROM "
                                       "sensor_data_alarm_notifications WHERE occupancy_alarm_incident_id=$1",
                                       id);
    if (!notifications) {
        services::Log().error("Unable to load sensor data alarm notification ids for " + describe(i) + ": "
                              + notifications.error().message);
        return std::unexpected(notifications.error().message);
    }
    i.SensorDataAlarmNotificationIDs = *notifications;
    return {};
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
    api::Errors errors;
    sql::Select q("occupancy_alarm_incidents.*");
    q.From("occupancy_alarm_incidents")
        .Join("occupancy_alarms ON occupancy_alarms.id = occupancy_alarm_incidents.occupancy_alarm_id");
    auto geofences = QueryIDsByAreaParams(models::Geofence{}, params, auth, errors);
    if (geofences.applies) {
        auto ids = ResourceIDsToIntStrings(geofences.ids);
        if (!ids) {
            services::Log().error("Error parsing Geofence ResourceIDs: " + ids.error());
            errors.push_back(apiError("4006", "Error parsing Geofence ResourceIDs"));
            return {{}, std::move(errors)};
        }
        if (ids->empty())
            ids->push_back("-1");
        q.WhereIn("occupancy_alarms.geofence_id", *ids);
    }
    if (auto v = queryValsRaw("enabled", params, errors); !v.empty())
        q.WhereIn("occupancy_alarms.enabled", v);
    if (auto v = queryValsRaw("id", params, errors); !v.empty())
        q.WhereIn("occupancy_alarms.id", v);
    if (auto v = queryValsFromResourceIDs("occupancy_alarm_id", params, errors); !v.empty())
        q.WhereIn("occupancy_alarms.id", v);
    if (auto v = queryValsFromRelations("occupancy_alarms", "occupancy_alarm_incidents", params, errors); !v.empty())
        q.WhereIn("occupancy_alarms.id", v);
    for (const char* source : {"sensor_data_alarm_events", "sensor_data_alarm_notifications",
                               "sensor_data_alarm_annotations"})
        if (auto v = queryValsFromRelations(source, "occupancy_alarm_incident", params, errors); !v.empty()) {
            const std::string table = source;
            q.LeftJoin(table + " ON occupancy_alarm_incidents.id = " + table + ".occupancy_alarm_incident_id");
            q.WhereIn(table + ".id", v);
        }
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
        .preInsert([](Executor&, A& a) -> HookStatus {
            a.UpdatedAt = srv::nowMicros();
            return {};
        })
        .preUpdate([](Executor&, A& a) -> HookStatus {
            a.UpdatedAt = srv::nowMicros();
            return {};
        });
    return t;
}

} // namespace db
