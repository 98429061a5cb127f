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

// All three builders select from this one table; the kinds differ in the reference column they
// follow and in what they join.
constexpr const char* kTable = "sensor_data_alarm_notifications";

BuiltQuery sdaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    services::Log().debug("SensorDataAlarmNotification buildSensorDataAlarmIncidentQuery: " + describeParams(params)
                          + " " + describeAuth(auth));
    // Built on the first call and then shared by later requests, so it must not hold anything
    // taken from params or auth. The user_id filter and the users relation appear in all three
    // kinds' tables, so each builder can handle them.
    static const IndexTable table{
        "sensor_data_alarm_notifications.*",
        kTable,
        withUser(kTable, sdaIncidentJoins(kTable)),
        concat({byIDs("user_id", "users.id"),
                byIDs("sensor_data_alarm_incident_id", "sensor_data_alarm_incidents.id", true),
                byIDs("sensor_data_alarm_id", "sensor_data_alarms.id", true),
                byIDs("data_source_id", "data_sources.id", true), byIDs("node_id", "data_sources.node_id", true)},
               deviceFilters(true),
               {byRelation("sensor_data_alarm_incidents", "sensor_data_alarm_notifications",
                           "sensor_data_alarm_incidents.id", {}, "sensor_data_alarm_incidents"),
                byRelation("users", "sensor_data_alarm_notifications", "users.id")})};
    return sdaUserRecordQuery(table, params, auth, paginated, errors);
}

BuiltQuery gaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    // Both relations carry the same name because the user and the incident are each looked up
    // through the notifications.
    static const auto table = gaIncidentTable(kTable, "sensor_data_alarm_notifications", "sensor_data_alarm_notifications");
    return gaUserRecordQuery(table, GeofenceKind::Incidents, params, auth, paginated, errors);
}

BuiltQuery oaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    // The joins from oaIncidentJoins bring in occupancy_alarms, which oaUserRecordQuery needs when
    // it restricts occupancy_alarms.geofence_id to the geofences of the area lookup.
    static const IndexTable table{
        "sensor_data_alarm_notifications.*",
        kTable,
        withUser(kTable, oaIncidentJoins(kTable)),
        {byIDs("user_id", "users.id"), byIDs("occupancy_alarm_incident_id", "occupancy_alarm_incidents.id"),
         byRelation("users", "sensor_data_alarm_notifications", "users.id"),
         byRelation("occupancy_alarm_incidents", "sensor_data_alarm_notifications",
                    "sensor_data_alarm_notifications.occupancy_alarm_incident_id", {}, "occupancy_alarm_incidentsName")}};
    return oaUserRecordQuery(table, "occupancy_alarm_incidents", params, auth, paginated, errors);
}

} // namespace

Owner AuthOrgID(const Notification& n) { return incidentOwner(n, true); }

Owner AuthSiteID(const Notification& n) { return incidentOwner(n, false); }

// Collects its findings instead of stopping at the first. A failed lookup leaves its organisation
// at the default value and the comparison at the end still runs, so one missing user can give more
// than one error.
api::Errors Validate(const Notification& n)
{
    api::Errors errors;
    api::ResourceID userOrg;
    // The column aliases match the ResourceID members Int64 and Valid.
    if (auto o = db::selectOneID(Db(), "SELECT users.organization_id AS Int64, true as Valid FROM users WHERE users.id=$1",
                                 {db::toValue(n.UserID.Int64)}))
        userOrg = *o;
    else
        errors.push_back(validationError("User id " + n.UserID.String() + " does not exist"));
    // Each Valid counts as 0 or 1, so a sensor incident and an occupancy incident together give 1
    // + 0 + 1 = 2; only a sum of 1 passes.
    const int set = n.SensorDataAlarmIncidentID.Valid + n.GeofenceAlarmIncidentID.Valid + n.OccupancyAlarmIncidentID.Valid;
    if (set == 0)
        errors.push_back(validationError("Must set only one alarm reference. Either sensor_data_alarm_incident or "
                                         "geofence_alarm_incident or occupancy_alarm_incident."));
    else if (set > 1)
        errors.push_back(validationError("Must set one of the alarm references sensor_data_alarm_incident or "
                                         "geofence_alarm_incident or occupancy_alarm_incident."));
    api::ResourceID incidentOrg;
    // The owner comes from the first reference set, so with two set only the first one's
    // organisation is compared. With none set this fails too, and adds its own error to the one
    // above. A geofence or occupancy incident needs a lookup in the geofencing service here.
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
    // The three builders have the same type, so the compiler does not check their order: SDA, then
    // GA, then OA. Notification{} only gives the template its record type, and this path asks for
    // no paging.
    return MultiQueryAuthScopedIndex("sensor_data_alarm_notifications", params, auth, Notification{}, sdaQuery,
                                     gaQuery, oaQuery);
}

// The unnamed first argument only picks the overload for this record type. No AuthParams are
// taken, so the rows are not narrowed by site or organisation.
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
