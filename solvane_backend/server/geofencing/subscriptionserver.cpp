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
        sql::Select q(org ? "sites.organization_id" : "areas.site_id");
        if (org)
            q.From("sites").Join("areas ON sites.id = areas.site_id");
        else
            q.From("areas");
        q.Join("networks ON areas.id = networks.area_id")
            .Join("nodes ON networks.id = nodes.network_id")
            .Join("data_sources ON nodes.id = data_sources.node_id")
            .Join("sensor_data_alarms ON data_sources.id = sensor_data_alarms.data_source_id")
            .Where("sensor_data_alarms.id = ?", s.SensorDataAlarmID.Int64);
        return nullableID(q);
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

BuiltQuery base(bool paginated, api::Errors& errors)
{
    if (paginated) {
        errors.push_back(apiError("4006", "paginated not implemented"));
        return {};
    }
    BuiltQuery b;
    b.selection = sql::Select("sensor_data_alarm_subscriptions.*");
    b.selection->From("sensor_data_alarm_subscriptions")
        .LeftJoin("users ON sensor_data_alarm_subscriptions.user_id = users.id");
    return b;
}

BuiltQuery sdaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    auto b = base(paginated, errors);
    if (!b.selection)
        return b;
    auto& q = *b.selection;
    q.Join("sensor_data_alarms ON sensor_data_alarm_subscriptions.sensor_data_alarm_id = sensor_data_alarms.id")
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
    if (auto v = queryValsFromRelations("sensor_data_alarms", "sensor_data_alarm_subscriptions", params, errors);
        !v.empty()) {
        q.WhereIn("sensor_data_alarms.id", v);
        b.exclusive.push_back("sensor_data_alarms");
    }
    if (auto v = queryValsFromRelations("users", "sensor_data_alarm_subscriptions", params, errors); !v.empty())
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
    if (auto v = queryValsFromRelations("users", "sensor_data_alarm_subscriptions", params, errors); !v.empty())
        q.WhereIn("users.id", v);
    if (auto v = queryValsFromResourceIDs("geofence_alarm_id", params, errors); !v.empty()) {
        q.WhereIn("sensor_data_alarm_subscriptions.geofence_alarm_id", v);
        b.exclusive.push_back("geofence_alarm_id");
    }
    auto alarms = QueryIDsByAreaParams(models::GeofenceAlarm{}, params, auth, errors);
    if (alarms.applies) {
        if (!restrictToIDs(q, "sensor_data_alarm_subscriptions.geofence_alarm_id", alarms, "GeofenceAlarm", errors))
            return {std::nullopt, std::nullopt, b.exclusive};
    } else {
        q.Where("sensor_data_alarm_subscriptions.geofence_alarm_id!=0");
    }
    if (kindFlag("geofence_alarms", params, errors))
        b.exclusive.push_back("geofence_alarms");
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
    q.Join("occupancy_alarms ON sensor_data_alarm_subscriptions.occupancy_alarm_id = occupancy_alarms.id");
    if (auto v = queryValsFromResourceIDs("user_id", params, errors); !v.empty())
        q.WhereIn("users.id", v);
    if (auto v = queryValsFromResourceIDs("occupancy_alarm_id", params, errors); !v.empty()) {
        q.WhereIn("sensor_data_alarm_subscriptions.occupancy_alarm_id", v);
        b.exclusive.push_back("occupancy_alarm_id");
    }
    if (kindFlag("occupancy_alarms", params, errors))
        b.exclusive.push_back("occupancy_alarms");
    if (auto v = queryValsFromRelations("occupancy_alarms", "sensor_data_alarm_subscriptions", params, errors);
        !v.empty()) {
        q.WhereIn("sensor_data_alarm_subscriptions.occupancy_alarm_id", v);
        b.exclusive.push_back("occupancy_alarms");
    }
    if (auto v = queryValsFromRelations("users", "sensor_data_alarm_subscriptions", params, errors); !v.empty())
        q.WhereIn("users.id", v);
    auto geofences = QueryIDsByAreaParams(models::Geofence{}, params, auth, errors);
    if (geofences.applies && !restrictToIDs(q, "occupancy_alarms.geofence_id", geofences, "Geofence", errors))
        return {std::nullopt, std::nullopt, b.exclusive};
    if (!errors.empty())
        return {std::nullopt, std::nullopt, b.exclusive};
    b.page = b.selection;
    return b;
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
