// Annotations of alarm incidents of any of the three kinds.
#include "geofence.h"
#include "geofencealarmincident.h"
#include "geofencingserver.h"
#include "incidentowner.h"
#include "multirefindex.h"
#include "sensordataalarmannotation.h"
#include "tables.h"

namespace srv {

namespace {

using Annotation = models::SensorDataAlarmAnnotation;

constexpr const char* kTable = "sensor_data_alarm_annotations";

BuiltQuery sdaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    static const IndexTable table{
        "sensor_data_alarm_annotations.*",
        kTable,
        withUser(kTable, sdaIncidentJoins(kTable)),
        {byIDs("user_id", "users.id"), byIDs("sensor_data_alarm_incident_id", "sensor_data_alarm_incidents.id", true),
         byIDs("sensor_data_alarm_id", "sensor_data_alarms.id", true),
         byIDs("organization_id", "sites.organization_id"), byIDs("site_id", "sites.id"),
         byRelation("sensor_data_alarm_incidents", "sensor_data_alarm_annotation", "sensor_data_alarm_incidents.id", {},
                    "sensor_data_alarm_incidents"),
         byRelation("users", "sensor_data_alarm_annotation", "users.id")}};
    return sdaUserRecordQuery(table, params, auth, paginated, errors);
}

BuiltQuery gaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    static const auto table = gaIncidentTable(kTable, "sensor_data_alarm_annotations", "sensor_data_alarm_annotation");
    return gaUserRecordQuery(table, GeofenceKind::Incidents, params, auth, paginated, errors);
}

BuiltQuery oaQuery(QueryParams& params, const AuthParams& auth, bool paginated, api::Errors& errors)
{
    static const IndexTable table{
        "sensor_data_alarm_annotations.*",
        kTable,
        withUser(kTable, oaIncidentJoins(kTable)),
        {byIDs("user_id", "users.id"), byIDs("occupancy_alarm_incident_id", "occupancy_alarm_incidents.id"),
         byRelation("occupancy_alarm_incidents", "sensor_data_alarm_annotation",
                    "sensor_data_alarm_annotations.occupancy_alarm_incident_id", {}, "occupancy_alarm_incidentsName"),
         byRelation("users", "sensor_data_alarm_annotations", "users.id")}};
    return oaUserRecordQuery(table, "occupancy_alarm_incidents", params, auth, paginated, errors);
}

} // namespace

Owner AuthOrgID(const Annotation& a) { return incidentOwner(a, true); }

Owner AuthSiteID(const Annotation& a) { return incidentOwner(a, false); }

api::Errors Validate(const Annotation& a)
{
    api::Errors errors;
    api::ResourceID userOrg;
    if (auto o = db::selectOneID(Db(), "SELECT users.organization_id AS Int64, true as Valid FROM users WHERE users.id=$1",
                                 {db::toValue(a.UserID.Int64)}))
        userOrg = *o;
    else
        errors.push_back(validationError("Error getting userOrgID for UserID " + a.UserID.String() + ": "
                                         + o.error().message));
    const int set = a.SensorDataAlarmIncidentID.Valid + a.GeofenceAlarmIncidentID.Valid + a.OccupancyAlarmIncidentID.Valid;
    if (set == 0)
        errors.push_back(validationError("Must set only one alarm reference. Either sensor_data_alarm_incident or "
                                         "geofence_alarm_incident or occupancy_alarm_incident."));
    else if (set > 1)
        errors.push_back(validationError("Must set one of the alarm references sensor_data_alarm_incident or "
                                         "geofence_alarm_incident or occupancy_alarm_incident."));
    api::ResourceID incidentOrg;
    if (auto o = AuthOrgID(a))
        incidentOrg = *o;
    else
        errors.push_back(validationError("Error retrieving AuthOrgID: " + o.error()));
    if (incidentOrg != userOrg)
        errors.push_back(validationError("User and geofence must belong to same organization"));
    return errors;
}

Listed<Annotation> AuthScopedIndex(const Annotation&, QueryParams& params, const AuthParams& auth)
{
    services::Log().debug("SensorDataAlarmAnnotation AuthScopedIndex: " + describeParams(params) + " "
                          + describeAuth(auth));
    return MultiQueryAuthScopedIndex("sensor_data_alarm_annotations", params, auth, Annotation{}, sdaQuery, gaQuery,
                                     oaQuery);
}

std::expected<std::vector<Annotation>, std::string> GetByGeofenceAlarmIncidentID(const Annotation&,
                                                                                 std::int64_t geofenceAlarmIncidentID)
{
    auto st = sql::Select("sensor_data_alarm_annotations.*")
                  .From("sensor_data_alarm_annotations")
                  .Where("sensor_data_alarm_annotations.geofence_alarm_incident_id = ?", geofenceAlarmIncidentID)
                  .ToSql();
    if (!st)
        return std::unexpected(st.error());
    auto rows = db::select<Annotation>(Db(), *st);
    if (!rows)
        return std::unexpected(rows.error().message);
    return *rows;
}

} // namespace srv
