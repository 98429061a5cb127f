// Subscriptions of users to alarms of any of the three kinds.
#include "geofence.h"
#include "geofencealarm.h"
#include "geofencingserver.h"
#include "multirefindex.h"
#include "occupancyalarm.h"
#include "sensordataalarmsubscription.h"
#include "tables.h"

namespace srv {

namespace {

using Subscription = models::SensorDataAlarmSubscription;

// The owning organisation (org) or site of the first alarm reference set.
Owner ownerOf(const Subscription& s, bool org)
{
    if (s.SensorDataAlarmID.Valid) {
        return ownerBelowDataSources(org, {kAlarmsOfDataSources},
                                     "sensor_data_alarms.id = ?", s.SensorDataAlarmID.Int64);
    }
    if (s.GeofenceAlarmID.Valid) {
        auto a = GetGeofenceAlarmByID(s.GeofenceAlarmID);
        if (a.error)
            return std::unexpected(*a.error);
        return org ? AuthOrgID(a.record) : AuthSiteID(a.record);
    }
    if (s.OccupancyAlarmID.Valid) {
        auto a = Get<models::OccupancyAlarm>(s.OccupancyAlarmID);
        if (!a)
            return std::unexpected(a.error());
        if (!a->has_value())
            return std::unexpected("Unable to convert OccupancyAlarm result: <nil>");
        auto g = GetGeofenceByID((**a).GeofenceID);
        if (g.error)
            return std::unexpected(*g.error);
        return org ? AuthOrgID(g.record) : AuthSiteID(g.record);
    }
    return std::unexpected("No valid alarm reference");
}

constexpr const char* kTable = "sensor_data_alarm_subscriptions";

BuiltQuery sdaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    static const IndexTable table{
        "sensor_data_alarm_subscriptions.*",
        kTable,
        withUser(kTable, joinsToSites({{"sensor_data_alarms ON sensor_data_alarm_subscriptions.sensor_data_alarm_id = "
                                        "sensor_data_alarms.id"},
                                       {"data_sources ON sensor_data_alarms.data_source_id = data_sources.id"}})),
        concat({byIDs("user_id", "users.id"), byIDs("sensor_data_alarm_id", "sensor_data_alarms.id", true),
                byIDs("data_source_id", "data_sources.id", true), byIDs("node_id", "data_sources.node_id", true)},
               deviceFilters(true),
               {byRelation("sensor_data_alarms", "sensor_data_alarm_subscriptions", "sensor_data_alarms.id", {},
                           "sensor_data_alarms"),
                byRelation("users", "sensor_data_alarm_subscriptions", "users.id")})};
    return sdaUserRecordQuery(table, params, auth, paginated, errors);
}

BuiltQuery gaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    static const IndexTable table{
        "sensor_data_alarm_subscriptions.*",
        kTable,
        withUser(kTable),
        {byIDs("user_id", "users.id"), byRelation("users", "sensor_data_alarm_subscriptions", "users.id"),
         byIDs("geofence_alarm_id", "sensor_data_alarm_subscriptions.geofence_alarm_id", true)}};
    return gaUserRecordQuery(table, GeofenceKind::Alarms, params, auth, paginated, errors);
}

BuiltQuery oaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    static const IndexTable table{
        "sensor_data_alarm_subscriptions.*",
        kTable,
        withUser(kTable,
                 {{"occupancy_alarms ON sensor_data_alarm_subscriptions.occupancy_alarm_id = occupancy_alarms.id"}}),
        {byIDs("user_id", "users.id"),
         byIDs("occupancy_alarm_id", "sensor_data_alarm_subscriptions.occupancy_alarm_id", true),
         byRelation("occupancy_alarms", "sensor_data_alarm_subscriptions",
                    "sensor_data_alarm_subscriptions.occupancy_alarm_id", {}, "occupancy_alarms"),
         byRelation("users", "sensor_data_alarm_subscriptions", "users.id")}};
    return oaUserRecordQuery(table, "occupancy_alarms", params, auth, paginated, errors);
}

} // namespace

Owner AuthOrgID(const Subscription& s)
{
    return ownerOf(s, true);
}

Owner AuthSiteID(const Subscription& s)
{
    return ownerOf(s, false);
}

api::Errors Validate(const Subscription& s)
{
    api::Errors errors;
    api::ResourceID userOrg;
    if (auto o = db::selectOneID(Db(), "SELECT users.organization_id AS Int64, true as Valid FROM users WHERE users.id=$1",
                                 {db::toValue(s.UserID.Int64)}))
        userOrg = *o;
    else
        errors.push_back(validationError("User id " + s.UserID.String() + " does not exist"));
    const int set = s.SensorDataAlarmID.Valid + s.GeofenceAlarmID.Valid + s.OccupancyAlarmID.Valid;
    if (set == 0)
        errors.push_back(validationError(
            "Must set only one alarm reference. Either sensor_data_alarm or geofence_alarm or occupancy_alarm."));
    else if (set > 1)
        errors.push_back(validationError(
            "Must set one of the alarm references sensor_data_alarm or geofence_alarm or occupancy_alarm."));
    api::ResourceID alarmOrg;
    if (auto o = AuthOrgID(s))
        alarmOrg = *o;
    else
        errors.push_back(validationError("Error retrieving AuthOrgID: " + o.error()));
    if (alarmOrg != userOrg)
        errors.push_back(validationError("User and geofence must belong to same organization"));
    return errors;
}

Listed<Subscription> AuthScopedIndex(const Subscription&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("SensorDataAlarmSubscription AuthScopedIndex: " + describeParams(params) + " "
                          + describeAuth(auth));
    return MultiQueryAuthScopedIndex("sensor_data_alarm_subscriptions", params, auth, Subscription{}, sdaQuery,
                                     gaQuery, oaQuery);
}

std::expected<std::vector<Subscription>, std::string> GetByGeofenceAlarmID(std::int64_t geofenceAlarmID)
{
    auto st = sql::Select("*").From("sensor_data_alarm_subscriptions").Where("geofence_alarm_id = ?", geofenceAlarmID).ToSql();
    if (!st)
        return std::unexpected(st.error());
    auto rows = db::select<Subscription>(Db(), *st);
    if (!rows)
        return std::unexpected(rows.error().message);
    return *rows;
}

} // namespace srv
