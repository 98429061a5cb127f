// Sensor readings of the time-series database and the alarms on data sources.
#include "alarmserver.h"

#include <cstdio>

#include "datasource.h"
#include "mapper.h"
#include "sensordata.h"
#include "sensordataalarm.h"
#include "sensordataalarmincident.h"
#include "site.h"
#include "srvindex.h"
#include "tables.h"

namespace srv {

// The id is drawn from the time-series database first, because the row is written with it. Either
// step can fail, and the error text tells which one did.
std::expected<void, std::string> Insert(models::SensorData& d)
{
    auto id = db::selectInt(TsDb(), "SELECT next_id()");
    if (!id)
        return std::unexpected("Could not generate resource ID: " + id.error().message);
    // Set before the INSERT runs, so the record carries the new id even when the insert fails
    // afterwards.
    d.ID = api::ResourceID::of(*id);
    // Bound, with the value rounded to six decimals as it was always stored.
    char value[64];
    // A value of 0.1234567 is sent as "0.123457". The record in memory keeps its full precision
    // and can therefore differ from the stored row.
    std::snprintf(value, sizeof value, "%f", d.Value);
    auto st = TsDb().exec("INSERT INTO sensor_data (id, site_id, data_source_id, unixtime, value) VALUES ($1, $2, $3, "
                          "$4, $5)",
                          {db::toValue(*id), db::toValue(d.SiteID.Int64), db::toValue(d.DataSourceID.Int64),
                           db::toValue(d.UnixTime), std::string(value)});
    if (!st)
        return std::unexpected("Insert error: " + st.error().message);
    return {};
}

// Collects the ids of the alarm events that point at this reading. The column aliases Int64 and
// Valid spell the two parts of a ResourceID, and the constant true marks each id found as set.
std::expected<void, std::string> LoadReferences(models::SensorData& d)
{
    return loadIDs(d, {
        {&d.SensorDataAlarmEventIDs,
         "SELECT sensor_data_alarm_events.id as Int64, true as Valid FROM sensor_data_alarm_events WHERE "
         "sensor_data_id=$1",
         "sensor_data_alarm_events ids"},
    });
}

// The reading names its site directly, so one lookup in the main database gives the organisation,
// although the reading itself lives in the time-series database. A failed query is an error; a
// site that does not exist gives a default-constructed id without an error, and callers must tell
// the two apart.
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

// Collects the errors instead of stopping at the first, so one answer can name a bad time, a bad
// source and a bad site together.
api::Errors Validate(const models::SensorData& d)
{
    api::Errors errors;
    if (d.UnixTime < 0)
        errors.push_back(validationError("Data unixtime must be non-negative"));
    // Stays default-constructed when the lookup gives no source. The site comparison below still
    // runs then, against the default SiteID, so an unknown source can add a second error.
    models::DataSource source;
    if (!d.DataSourceID.Valid) {
        errors.push_back(validationError("DataSourceID must not be null"));
    } else if (auto s = db::selectOne<models::DataSource>(Db(), "SELECT * FROM data_sources WHERE id=$1",
                                                          {db::toValue(d.DataSourceID)})) {
        source = *s;
    } else {
        errors.push_back(validationError("DataSourceID must exist"));
    }
    // The reading stores the site next to the source, and AuthOrgID and AuthSiteID rely on that
    // copy. It therefore has to agree with the site of the source.
    if (!d.SiteID.Valid)
        errors.push_back(validationError("SiteID must not be null"));
    else if (d.SiteID != source.SiteID)
        errors.push_back(validationError("SiteID must match DataSource.SiteID"));
    return errors;
}

// Lists readings of a time window page by page. The filters, the window, the caller's scope and
// the paging take their parameters in turn, and the query runs after they have all passed.
Page<models::SensorData> PaginatedAuthScopedIndex(const models::SensorData&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("SensorData PaginatedAuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    // Static, so it is built once and shared by later calls; nothing in it may depend on the
    // request. Data type, area and node are filtered through the joined relationship table, while
    // source and site are columns of the reading.
    static const IndexTable table{
        "sd.*",
        "sensor_data AS sd",
        {{"data_source_relationships AS ds ON sd.data_source_id = ds.data_source_id"}},
        {byValues("data_type", "ds.data_type"), byIDs("data_source_id", "sd.data_source_id"),
         byIDs("site_id", "sd.site_id"), byIDs("area_id", "ds.area_id"), byIDs("node_id", "ds.node_id")}};
    api::Errors errors;
    auto q = indexSelect(table);
    applyFilters(q, table.filters, params, errors);
    // The start is included and the end is not, so neighbouring windows do not overlap: a reading
    // at 3600 belongs to 3600-7200 and not to 0-3600. Both limits are required, and each missing
    // one is reported under its own name.
    for (auto [param, cond] : {std::pair{"start_time", "sd.unixtime >= ?"}, std::pair{"end_time", "sd.unixtime < ?"}})
        if (!singleValueCondition(q, param, cond, params, errors))
            errors.push_back(paramError(std::string(param) + " is a required parameter"));
    // Without a usable scope the function stops here, before paging and before the check for
    // unknown parameters, so errors from those steps are not in the answer.
    if (!scopeSiteColumn(q, "sd.site_id", auth, errors))
        return {0, {}, std::move(errors)};
    // The order goes on a copy. The page is made from the ordered query, while queryPaginated also
    // gets q without the ORDER BY.
    sql::Select ordered = q;
    ordered.OrderBy("unixtime ASC, data_source_id");
    auto page = evalPaginationQueryParams(errors, ordered, params, 100);
    // Has to follow the steps that read parameters, paging included; run earlier, it would report
    // names that are still to be handled.
    reportUnhandled(params, errors);
    if (!errors.empty() || !page)
        return {0, {}, std::move(errors)};
    return queryPaginated<models::SensorData>(*page, q);
}

// Fills two lists, the incidents and the subscriptions that name this alarm. Each entry pairs the
// list to fill with its query and a label.
std::expected<void, std::string> LoadReferences(models::SensorDataAlarm& a)
{
    return loadIDs(a, {
        {&a.SensorDataAlarmIncidentIDs,
         "SELECT sensor_data_alarm_incidents.id as Int64, true as Valid FROM "
         "sensor_data_alarm_incidents WHERE sensor_data_alarm_id=$1",
         "sensor data alarm incident ids"},
        {&a.SensorDataAlarmSubscriptionIDs,
         "SELECT sensor_data_alarm_subscriptions.id as Int64, true as Valid FROM "
         "sensor_data_alarm_subscriptions WHERE sensor_data_alarm_id=$1",
         "sensor data alarm subscription ids"},
    });
}

// An alarm has no site or organisation column, so the owner is looked up from its data source. The
// first argument selects the result: true for the organisation, false for the site.
Owner AuthOrgID(const models::SensorDataAlarm& a)
{
    return ownerBelowDataSources(true, {}, "data_sources.id = ?", a.DataSourceID.Int64);
}

Owner AuthSiteID(const models::SensorDataAlarm& a)
{
    return ownerBelowDataSources(false, {}, "data_sources.id = ?", a.DataSourceID.Int64);
}

// Which interval settings are allowed depends on the data type of the source, so the source is
// loaded first and a missing one ends the check at once.
api::Errors Validate(const models::SensorDataAlarm& a)
{
    if (!a.DataSourceID.Valid)
        return {validationError("Alarm data_source_id must not be null")};
    auto d = db::selectOne<models::DataSource>(Db(), "SELECT * FROM data_sources WHERE id=$1",
                                               {db::toValue(a.DataSourceID)});
    // A source that does not exist is the caller's mistake and gives a validation error; other
    // database failures are reported under code 4006 with the database's own text.
    if (!d && d.error().noRows)
        return {validationError("Alarm data_source_id must exist")};
    if (!d)
        return {apiError("4006", d.error().message)};
    api::Errors errors;
    const auto type = static_cast<std::int64_t>(a.IntervalType);
    // Sources of data type 9 need a positive interval type and one of three sizes: type 1 with
    // "hour" passes, type 1 with "week" gives one error, type 0 with an empty size gives two. For
    // other sources the rule is reversed, and type 0 with an empty size is the accepted pair.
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
    // The filters for incidents and subscriptions bring their own join clause, because the joins
    // listed for the table do not name those two tables. A filter on a new child table needs the
    // same.
    static const IndexTable table{
        "sensor_data_alarms.*",
        "sensor_data_alarms",
        joinsToSites({{"data_sources ON sensor_data_alarms.data_source_id = data_sources.id"}}),
        concat({byIDs("data_source_id", "data_sources.id"), byIDs("node_id", "data_sources.node_id"),
                byValues("enabled", "sensor_data_alarms.enabled")},
               deviceFilters(false),
               {byRelation("data_sources", "sensor_data_alarms", "data_sources.id"),
                byRelation("sensor_data_alarm_incidents", "sensor_data_alarm", "sensor_data_alarm_incidents.id",
                           "sensor_data_alarm_incidents ON sensor_data_alarm_incidents.sensor_data_alarm_id = "
                           "sensor_data_alarms.id"),
                byRelation("sensor_data_alarm_subscriptions", "sensor_data_alarm", "sensor_data_alarm_subscriptions.id",
                           "sensor_data_alarm_subscriptions ON sensor_data_alarm_subscriptions.sensor_data_alarm_id = "
                           "sensor_data_alarms.id")}),
        IndexScope::Sites};
    return tableIndex<models::SensorDataAlarm>(table, params, auth);
}

// Shares its loading with other incident kinds; the column name passed here says which reference
// leads to this kind.
std::expected<void, std::string> LoadReferences(models::SensorDataAlarmIncident& i)
{
    return loadIncidentReferences(i, "sensor_data_alarm_incident_id", "sensor data alarm event ids");
}

Owner AuthOrgID(const models::SensorDataAlarmIncident& i)
{
    // An incident knows just its alarm, so the alarm table is added as one more link between the
    // condition and the data sources.
    return ownerBelowDataSources(true, {kAlarmsOfDataSources}, "sensor_data_alarms.id = ?", i.SensorDataAlarmID.Int64);
}

Owner AuthSiteID(const models::SensorDataAlarmIncident& i)
{
    return ownerBelowDataSources(false, {kAlarmsOfDataSources}, "sensor_data_alarms.id = ?", i.SensorDataAlarmID.Int64);
}

// No rule is checked for incidents: the error list is empty whatever the fields hold.
api::Errors Validate(const models::SensorDataAlarmIncident&) { return {}; }

Listed<models::SensorDataAlarmIncident> AuthScopedIndex(const models::SensorDataAlarmIncident&, QueryParams& params,
                                                        const AuthParams& auth)
{
    services::Log().debug("SensorDataAlarmIncident AuthScopedIndex: " + describeParams(params) + " "
                          + describeAuth(auth));
    // The joins climb from the incident to its alarm and then to the data source. Their order
    // matters, since each clause refers to a table named before it.
    static const IndexTable table{
        "sensor_data_alarm_incidents.*",
        "sensor_data_alarm_incidents",
        joinsToSites(
            {{"sensor_data_alarms ON sensor_data_alarm_incidents.sensor_data_alarm_id = sensor_data_alarms.id"},
             {"data_sources ON sensor_data_alarms.data_source_id = data_sources.id"}}),
        concat({byIDs("sensor_data_alarm_id", "sensor_data_alarms.id"), byIDs("data_source_id", "data_sources.id"),
                byIDs("node_id", "data_sources.node_id")},
               deviceFilters(false),
               {byRelation("sensor_data_alarms", "sensor_data_alarm_incidents", "sensor_data_alarms.id"),
                byChild("sensor_data_alarm_events", "sensor_data_alarm_incident", "sensor_data_alarm_incidents"),
                byChild("sensor_data_alarm_notifications", "sensor_data_alarm_incident", "sensor_data_alarm_incidents"),
                byChild("sensor_data_alarm_annotations", "sensor_data_alarm_incident", "sensor_data_alarm_incidents")}),
        IndexScope::Sites};
    return tableIndex<models::SensorDataAlarmIncident>(table, params, auth);
}

} // namespace srv

namespace db {

// Maps the incident to its row. The stamp is hooked to insert and update alike, so updated_at is
// renewed on both and a value set by the caller does not last.
template <>
const TableSchema<models::SensorDataAlarmIncident>& tableOf<models::SensorDataAlarmIncident>()
{
    using I = models::SensorDataAlarmIncident;
    static const auto t = TableSchema<I>("sensor_data_alarm_incidents", &I::ID)
        .col("id", &I::ID)
        .col("sensor_data_alarm_id", &I::SensorDataAlarmID)
        .col("updated_at", &I::UpdatedAt)
        .preInsert(srv::stampUpdatedAt<I>)
        .preUpdate(srv::stampUpdatedAt<I>);
    return t;
}

// Each col() ties a column to a field. A new field of the alarm needs its line here as well as a
// column in the database, or it is not part of this mapping.
template <>
const TableSchema<models::SensorDataAlarm>& tableOf<models::SensorDataAlarm>()
{
    using A = models::SensorDataAlarm;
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
        .preInsert(srv::stampUpdatedAt<A>)
        .preUpdate(srv::stampUpdatedAt<A>);
    return t;
}

} // namespace db
