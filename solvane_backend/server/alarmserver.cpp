// Sensor readings of the time-series database and the alarms on data sources.
#include "alarmserver.h"

#include <cstdio>

#include "datasource.h"
#include "mapper.h"
#include "sensordata.h"
#include "sensordataalarm.h"
#include "sensordataalarmincident.h"
#include "site.h"
#include "tables.h"

namespace srv {

std::expected<void, std::string> Insert(models::SensorData& d)
{
    auto id = db::selectInt(TsDb(), "SELECT next_id()");
    if (!id)
        return std::unexpected("Could not generate resource ID: " + id.error().message);
    d.ID = api::ResourceID::of(*id);
    // Bound, with the value rounded to six decimals as it was always stored.
    char value[64];
    std::snprintf(value, sizeof value, "%f", d.Value);
    auto st = TsDb().exec("INSERT INTO sensor_data (id, site_id, data_source_id, unixtime, value) VALUES ($1, $2, $3, "
                          "$4, $5)",
                          {db::toValue(*id), db::toValue(d.SiteID.Int64), db::toValue(d.DataSourceID.Int64),
                           db::toValue(d.UnixTime), std::string(value)});
    if (!st)
        return std::unexpected("Insert error: " + st.error().message);
    return {};
}

std::expected<void, std::string> LoadReferences(models::SensorData& d)
{
    auto ids = db::selectIDs(Db(),
                             "SELECT sensor_data_alarm_events.id as Int64, true as Valid FROM sensor_data_alarm_events "
                             "WHERE sensor_data_id=$1",
                             {db::toValue(d.ID.Int64)});
    if (!ids) {
        services::Log().error("Unable to load sensor_data_alarm_events ids for " + describe(d) + ": "
                              + ids.error().message);
        return std::unexpected(ids.error().message);
    }
    d.SensorDataAlarmEventIDs = *ids;
    return {};
}

Owner AuthOrgID(const models::SensorData& d)
{
    auto s = db::get<models::Site>(Db(), d.SiteID);
    if (!s)
        return std::unexpected(s.error().message);
    if (!s->has_value())
        return api::ResourceID{};
    return (**s).OrganizationID;
}

Owner AuthSiteID(const models::SensorData& d) { return d.SiteID; }

api::Errors Validate(const models::SensorData& d)
{
    api::Errors errors;
    if (d.UnixTime < 0)
        errors.push_back(validationError("Data unixtime must be non-negative"));
    models::DataSource source;
    if (!d.DataSourceID.Valid) {
        errors.push_back(validationError("DataSourceID must not be null"));
    } else if (auto s = db::selectOne<models::DataSource>(Db(), "SELECT * FROM data_sources WHERE id=$1",
                                                          {db::toValue(d.DataSourceID)})) {
        source = *s;
    } else {
        errors.push_back(validationError("DataSourceID must exist"));
    }
    if (!d.SiteID.Valid)
        errors.push_back(validationError("SiteID must not be null"));
    else if (d.SiteID != source.SiteID)
        errors.push_back(validationError("SiteID must match DataSource.SiteID"));
    return errors;
}

Page<models::SensorData> PaginatedAuthScopedIndex(const models::SensorData&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("SensorData PaginatedAuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    sql::Select q("sd.*");
    q.From("sensor_data AS sd").Join("data_source_relationships AS ds ON sd.data_source_id = ds.data_source_id");
    if (auto v = queryValsRaw("data_type", params, errors); !v.empty())
        q.WhereIn("ds.data_type", v);
    for (auto [param, column] : {std::pair{"data_source_id", "sd.data_source_id"}, std::pair{"site_id", "sd.site_id"},
                                 std::pair{"area_id", "ds.area_id"}, std::pair{"node_id", "ds.node_id"}})
        if (auto v = queryValsFromResourceIDs(param, params, errors); !v.empty())
            q.WhereIn(column, v);
    for (auto [param, cond] : {std::pair{"start_time", "sd.unixtime >= ?"}, std::pair{"end_time", "sd.unixtime < ?"}}) {
        auto it = params.find(param);
        if (it == params.end()) {
            errors.push_back(paramError(std::string(param) + " is a required parameter"));
            continue;
        }
        if (it->second.size() == 1)
            q.Where(cond, it->second[0]);
        else
            errors.push_back(paramError(std::string("query param ") + param + " may only specify single value"));
        params.erase(it);
    }
    if (auto org = auth.find("organization_id"); org != auth.end()) {
        std::int64_t n = 0;
        if (!parseInt64(org->second, n)) {
            errors.push_back(apiError("4006", "could not convert auth org"));
            return {0, {}, std::move(errors)};
        }
        auto sites = sitesForOrg(n);
        if (!sites) {
            errors.push_back(apiError("4006", sites.error()));
            return {0, {}, std::move(errors)};
        }
        if (sites->empty()) {
            errors.push_back(apiError("4006", "org " + org->second + " has no sites"));
            return {0, {}, std::move(errors)};
        }
        q.WhereIn("sd.site_id", *sites);
    }
    if (auto s = auth.find("site_ids"); s != auth.end()) {
        if (!isDecimalIDList(s->second)) {
            errors.push_back(apiError("4006", "could not convert auth site_ids"));
            return {0, {}, std::move(errors)};
        }
        q.WhereIn("sd.site_id", splitComma(s->second));
    }
    sql::Select ordered = q;
    ordered.OrderBy("unixtime ASC, data_source_id");
    auto page = evalPaginationQueryParams(errors, ordered, params, 100);
    reportUnhandled(params, errors);
    if (!errors.empty() || !page)
        return {0, {}, std::move(errors)};
    return queryPaginated<models::SensorData>(*page, q);
}

std::expected<void, std::string> LoadReferences(models::SensorDataAlarm& a)
{
    const db::Args id{db::toValue(a.ID.Int64)};
    auto incidents = db::selectIDs(Db(),
                                   "SELECT sensor_data_alarm_incidents.id as Int64, true as Valid FROM "
                                   "sensor_data_alarm_incidents WHERE sensor_data_alarm_id=$1",
                                   id);
    if (!incidents) {
        services::Log().error("Unable to load sensor data alarm incident ids for " + describe(a) + ": "
                              + incidents.error().message);
        return std::unexpected(incidents.error().message);
    }
    a.SensorDataAlarmIncidentIDs = *incidents;
    auto subscriptions = db::selectIDs(Db(),
                                       "SELECT sensor_data_alarm_subscriptions.id as Int64, true as Valid FROM "
                                       "sensor_data_alarm_subscriptions WHERE sensor_data_alarm_id=$1",
                                       id);
    if (!subscriptions) {
        services::Log().error("Unable to load sensor data alarm subscription ids for " + describe(a) + ": "
                              + subscriptions.error().message);
        return std::unexpected(subscriptions.error().message);
    }
    a.SensorDataAlarmSubscriptionIDs = *subscriptions;
    return {};
}

Owner AuthOrgID(const models::SensorDataAlarm& a)
{
    return nullableID(sql::Select("sites.organization_id")
                          .From("sites")
                          .Join("areas ON sites.id = areas.site_id")
                          .Join("networks ON areas.id = networks.area_id")
                          .Join("nodes ON networks.id = nodes.network_id")
                          .Join("data_sources ON nodes.id = data_sources.node_id")
                          .Where("data_sources.id = ?", a.DataSourceID.Int64));
}

Owner AuthSiteID(const models::SensorDataAlarm& a)
{
    return nullableID(sql::Select("areas.site_id")
                          .From("areas")
                          .Join("networks ON areas.id = networks.area_id")
                          .Join("nodes ON networks.id = nodes.network_id")
                          .Join("data_sources ON nodes.id = data_sources.node_id")
                          .Where("data_sources.id = ?", a.DataSourceID.Int64));
}

api::Errors Validate(const models::SensorDataAlarm& a)
{
    if (!a.DataSourceID.Valid)
        return {validationError("Alarm data_source_id must not be null")};
    auto d = db::selectOne<models::DataSource>(Db(), "SELECT * FROM data_sources WHERE id=$1",
                                               {db::toValue(a.DataSourceID)});
    if (!d && d.error().noRows)
        return {validationError("Alarm data_source_id must exist")};
    if (!d)
        return {apiError("4006", d.error().message)};
    api::Errors errors;
    const auto type = static_cast<std::int64_t>(a.IntervalType);
    if (d->DataType == api::SensorDataType{9}) {
        if (type <= 0)
            errors.push_back(validationError("Alarm interval type incorrect for fact alarm"));
        if (a.IntervalSize != "15min" && a.IntervalSize != "hour" && a.IntervalSize != "day")
            errors.push_back(validationError("Alarm interval size incorrect for fact alarm"));
    } else {
        if (type != 0)
            errors.push_back(validationError("Alarm interval type incorrect for data alarm"));
        if (!a.IntervalSize.empty())
            errors.push_back(validationError("Alarm interval size incorrect for data alarm"));
    }
    return errors;
}

Listed<models::SensorDataAlarm> AuthScopedIndex(const models::SensorDataAlarm&, QueryParams& params,
                                                const AuthParams& auth)
{
    services::Log().debug("SensorDataAlarm AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    sql::Select q("sensor_data_alarms.*");
    q.From("sensor_data_alarms")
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
    };
    for (const auto& f : {Filter{"data_source_id", "data_sources.id", true},
                          Filter{"node_id", "data_sources.node_id", true},
                          Filter{"enabled", "sensor_data_alarms.enabled", false},
                          Filter{"device_type", "data_sources.device_type", false},
                          Filter{"device_channel", "data_sources.device_channel", false},
                          Filter{"sn", "nodes.sn", false}, Filter{"node_type", "nodes.node_type", false},
                          Filter{"organization_id", "sites.organization_id", true},
                          Filter{"site_id", "sites.id", true}, Filter{"area_id", "areas.id", true},
                          Filter{"network_id", "networks.id", true}}) {
        auto v = f.ids ? queryValsFromResourceIDs(f.param, params, errors) : queryValsRaw(f.param, params, errors);
        if (!v.empty())
            q.WhereIn(f.column, v);
    }
    if (auto v = queryValsFromRelations("data_sources", "sensor_data_alarms", params, errors); !v.empty())
        q.WhereIn("data_sources.id", v);
    if (auto v = queryValsFromRelations("sensor_data_alarm_incidents", "sensor_data_alarm", params, errors);
        !v.empty()) {
        q.LeftJoin("sensor_data_alarm_incidents ON sensor_data_alarm_incidents.sensor_data_alarm_id = "
                   "sensor_data_alarms.id");
        q.WhereIn("sensor_data_alarm_incidents.id", v);
    }
    if (auto v = queryValsFromRelations("sensor_data_alarm_subscriptions", "sensor_data_alarm", params, errors);
        !v.empty()) {
        q.LeftJoin("sensor_data_alarm_subscriptions ON sensor_data_alarm_subscriptions.sensor_data_alarm_id = "
                   "sensor_data_alarms.id");
        q.WhereIn("sensor_data_alarm_subscriptions.id", v);
    }
    reportUnhandled(params, errors);
    checkAuthParams(auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    scopeBySites(q, auth);
    return query<models::SensorDataAlarm>(Db(), q);
}

std::expected<void, std::string> LoadReferences(models::SensorDataAlarmIncident& i)
{
    const db::Args id{db::toValue(i.ID.Int64)};
    auto annotation = db::selectOneID(Db(),
                                      "SELECT sensor_data_alarm_annotations.id as Int64, true as Valid FROM "
                                      "sensor_data_alarm_annotations WHERE "
                                      "sensor_data_alarm_annotations.sensor_data_alarm_incident_id=$1",
                                      id);
    if (!annotation && !annotation.error().noRows) {
        services::Log().error("Unable to load sensor_data_alarm_annotations id for " + describe(i) + ": "
                              + annotation.error().message);
        return std::unexpected(annotation.error().message);
    }
    i.SensorDataAlarmAnnotationID = annotation ? *annotation : api::ResourceID{};
    auto events = db::selectIDs(Db(),
                                "SELECT sensor_data_alarm_events.id as Int64, true as Valid FROM "
                                "sensor_data_alarm_events WHERE sensor_data_alarm_incident_id=$1",
                                id);
    if (!events) {
        services::Log().error("Unable to load sensor data alarm event ids for " + describe(i) + ": "
                              + events.error().message);
        return std::unexpected(events.error().message);
    }
    i.SensorDataAlarmEventIDs = *events;
    auto notifications = db::selectIDs(Db(),
                                       "SELECT sensor_data_alarm_notifications.id as Int64, true as Valid FROM "
                                       "sensor_data_alarm_notifications WHERE sensor_data_alarm_incident_id=$1",
                                       id);
    if (!notifications) {
        services::Log().error("Unable to load sensor data alarm notification ids for " + describe(i) + ": "
                              + notifications.error().message);
        return std::unexpected(notifications.error().message);
    }
    i.SensorDataAlarmNotificationIDs = *notifications;
    return {};
}

Owner AuthOrgID(const models::SensorDataAlarmIncident& i)
{
    return nullableID(sql::Select("sites.organization_id")
                          .From("sites")
                          .Join("areas ON sites.id = areas.site_id")
                          .Join("networks ON areas.id = networks.area_id")
                          .Join("nodes ON networks.id = nodes.network_id")
                          .Join("data_sources ON nodes.id = data_sources.node_id")
                          .Join("sensor_data_alarms ON data_sources.id = sensor_data_alarms.data_source_id")
                          .Where("sensor_data_alarms.id = ?", i.SensorDataAlarmID.Int64));
}

Owner AuthSiteID(const models::SensorDataAlarmIncident& i)
{
    return nullableID(sql::Select("areas.site_id")
                          .From("areas")
                          .Join("networks ON areas.id = networks.area_id")
                          .Join("nodes ON networks.id = nodes.network_id")
                          .Join("data_sources ON nodes.id = data_sources.node_id")
                          .Join("sensor_data_alarms ON data_sources.id = sensor_data_alarms.data_source_id")
                          .Where("sensor_data_alarms.id = ?", i.SensorDataAlarmID.Int64));
}

api::Errors Validate(const models::SensorDataAlarmIncident&) { return {}; }

Listed<models::SensorDataAlarmIncident> AuthScopedIndex(const models::SensorDataAlarmIncident&, QueryParams& params,
                                                        const AuthParams& auth)
{
    services::Log().debug("SensorDataAlarmIncident AuthScopedIndex: " + describeParams(params) + " "
                          + describeAuth(auth));
    api::Errors errors;
    sql::Select q("sensor_data_alarm_incidents.*");
    q.From("sensor_data_alarm_incidents")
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
    };
    for (const auto& f : {Filter{"sensor_data_alarm_id", "sensor_data_alarms.id", true},
                          Filter{"data_source_id", "data_sources.id", true},
                          Filter{"node_id", "data_sources.node_id", true},
                          Filter{"device_type", "data_sources.device_type", false},
                          Filter{"device_channel", "data_sources.device_channel", false},
                          Filter{"sn", "nodes.sn", false}, Filter{"node_type", "nodes.node_type", false},
                          Filter{"organization_id", "sites.organization_id", true},
                          Filter{"site_id", "sites.id", true}, Filter{"area_id", "areas.id", true},
                          Filter{"network_id", "networks.id", true}}) {
        auto v = f.ids ? queryValsFromResourceIDs(f.param, params, errors) : queryValsRaw(f.param, params, errors);
        if (!v.empty())
            q.WhereIn(f.column, v);
    }
    if (auto v = queryValsFromRelations("sensor_data_alarms", "sensor_data_alarm_incidents", params, errors);
        !v.empty())
        q.WhereIn("sensor_data_alarms.id", v);
    for (const char* source : {"sensor_data_alarm_events", "sensor_data_alarm_notifications",
                               "sensor_data_alarm_annotations"})
        if (auto v = queryValsFromRelations(source, "sensor_data_alarm_incident", params, errors); !v.empty()) {
            const std::string table = source;
            q.LeftJoin(table + " ON sensor_data_alarm_incidents.id = " + table + ".sensor_data_alarm_incident_id");
            q.WhereIn(table + ".id", v);
        }
    reportUnhandled(params, errors);
    checkAuthParams(auth, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    scopeBySites(q, auth);
    return query<models::SensorDataAlarmIncident>(Db(), q);
}

} // namespace srv

namespace db {

template <>
const TableSchema<models::SensorDataAlarmIncident>& tableOf<models::SensorDataAlarmIncident>()
{
    using I = models::SensorDataAlarmIncident;
    auto stamp = [](Executor&, I& i) -> HookStatus {
        i.UpdatedAt = srv::nowMicros();
        return {};
    };
    static const auto t = TableSchema<I>("sensor_data_alarm_incidents", &I::ID)
        .col("id", &I::ID)
        .col("sensor_data_alarm_id", &I::SensorDataAlarmID)
        .col("updated_at", &I::UpdatedAt)
        .preInsert(stamp)
        .preUpdate(stamp);
    return t;
}

template <>
const TableSchema<models::SensorDataAlarm>& tableOf<models::SensorDataAlarm>()
{
    using A = models::SensorDataAlarm;
    auto stamp = [](Executor&, A& a) -> HookStatus {
        a.UpdatedAt = srv::nowMicros();
        return {};
    };
    static const auto t = TableSchema<A>("sensor_data_alarms", &A::ID)
        .col("id", &A::ID)
        .col("data_source_id", &A::DataSourceID)
        .col("threshold_value", &A::ThresholdValue)
        .col("hysteresis_gap", &A::HysteresisGap)
        .col("comparison", &A::Comparison)
        .col("severity", &A::Severity)
        .col("enabled", &A::Enabled)
        .col("interval_size", &A::IntervalSize)
        .col("interval_type", &A::IntervalType)
        .col("updated_at", &A::UpdatedAt)
        .preInsert(stamp)
        .preUpdate(stamp);
    return t;
}

} // namespace db
