// Geofence alarms and their incidents, held by the geofencing service.
#include "beacongroup.h"
#include "beacontag.h"
#include "geofence.h"
#include "geofencealarm.h"
#include "geofencealarmincident.h"
#include "geofencingcall.h"
#include "geofencingpb.h"
#include "geofencingserver.h"
#include "kxscheduling.h"
#include "srvindex.h"
#include "sensordataalarmannotation.h"
#include "sensordataalarmevent.h"
#include "sensordataalarmnotification.h"
#include "sensordataalarmsubscription.h"

namespace srv {

namespace v1 = geofencing::v1;

Fetched<models::GeofenceAlarm> GetGeofenceAlarmByID(const api::ResourceID& id)
{
    Fetched<models::GeofenceAlarm> out;
    auto& client = geocall::client();
    auto ctx = geocall::context();
    v1::GetGeofenceAlarmRequest req;
    req.set_id(id.String());
    v1::GeofenceAlarm reply;
    auto st = client.GeofencingAlarmsServiceClient().GetGeofenceAlarm(ctx.get(), req, &reply);
    if (!st.ok()) {
        out.error = geocall::statusText(st);
        return out;
    }
    if (auto a = AssignGrpcGeofenceAlarmValues(out.record, &reply); !a)
        out.error = "unable to convert geofence alarm " + req.id() + ": " + a.error();
    return out;
}

Fetched<models::GeofenceAlarmIncident> GetGeofenceAlarmIncidentByID(const api::ResourceID& id)
{
    Fetched<models::GeofenceAlarmIncident> out;
    auto& client = geocall::client();
    auto ctx = geocall::context();
    v1::GetGeofenceAlarmIncidentRequest req;
    req.set_id(id.String());
    v1::GeofenceAlarmIncident reply;
    auto st = client.GeofencingAlarmsServiceClient().GetGeofenceAlarmIncident(ctx.get(), req, &reply);
    if (!st.ok()) {
        out.error = geocall::statusText(st);
        return out;
    }
    if (auto a = AssignGrpcGeofenceAlarmIncidentValues(out.record, &reply); !a)
        out.error = "unable to convert geofence alarm incident " + req.id() + ": " + a.error();
    return out;
}

template <>
std::expected<std::optional<models::GeofenceAlarm>, std::string>
GetByID<models::GeofenceAlarm>(const api::ResourceID& id)
{
    auto f = GetGeofenceAlarmByID(id);
    if (f.error)
        return std::unexpected(*f.error);
    return std::optional<models::GeofenceAlarm>(std::move(f.record));
}

template <>
std::expected<std::optional<models::GeofenceAlarmIncident>, std::string>
GetByID<models::GeofenceAlarmIncident>(const api::ResourceID& id)
{
    auto f = GetGeofenceAlarmIncidentByID(id);
    if (f.error)
        return std::unexpected(*f.error);
    return std::optional<models::GeofenceAlarmIncident>(std::move(f.record));
}

std::expected<void, std::string> LoadReferences(models::GeofenceAlarm&) { return {}; }

Owner AuthOrgID(const models::GeofenceAlarm& a)
{
    auto g = Get<models::Geofence>(a.GeofenceID);
    if (!g)
        return std::unexpected(g.error());
    if (!g->has_value())
        return std::unexpected("geofence with id " + std::to_string(a.GeofenceID.Int64) + " returned null");
    return AuthOrgID(**g);
}

Owner AuthSiteID(const models::GeofenceAlarm& a)
{
    auto g = Get<models::Geofence>(a.GeofenceID);
    if (!g)
        return std::unexpected(g.error());
    if (!g->has_value())
        return std::unexpected("geofence with id " + std::to_string(a.GeofenceID.Int64) + " returned null");
    return AuthSiteID(**g);
}

Owner AuthOrgID(const models::GeofenceAlarmIncident& i)
{
    auto a = Get<models::GeofenceAlarm>(i.GeofenceAlarmID);
    if (!a)
        return std::unexpected(a.error());
    if (!a->has_value())
        return std::unexpected("geofence_alarm with id " + std::to_string(i.GeofenceAlarmID.Int64) + " returned null");
    return AuthOrgID(**a);
}

Owner AuthSiteID(const models::GeofenceAlarmIncident& i)
{
    auto a = Get<models::GeofenceAlarm>(i.GeofenceAlarmID);
    if (!a)
        return std::unexpected(a.error());
    if (!a->has_value())
        return std::unexpected("geofence_alarm with id " + std::to_string(i.GeofenceAlarmID.Int64) + " returned null");
    return AuthSiteID(**a);
}

IDFilter QueryIDsByAreaParams(const models::GeofenceAlarm&, QueryParams& params, const AuthParams& auth,
                              api::Errors& errors)
{
    auto& client = geocall::client();
    auto areas = getQueryParamAreaIDs(params, auth, errors);
    if (!areas.applies)
        return {false, {}};
    if (areas.ids.empty())
        return {true, {}};
    auto ctx = geocall::context();
    v1::ListGeofenceAlarmsRequest req;
    for (const auto& a : areas.ids)
        req.add_area_id(a);
    v1::ListGeofenceAlarmsResponse reply;
    if (auto st = client.GeofencingAlarmsServiceClient().ListGeofenceAlarms(ctx.get(), req, &reply); !st.ok()) {
        errors.push_back(apiError("4006", "Error calling ListGeofenceAlarms rpc"));
        return {true, {}};
    }
    IDFilter out{true, {}};
    for (const auto& a : reply.geofence_alarms())
        out.ids.push_back(a.id());
    return out;
}

IDFilter QueryIDsByAreaParams(const models::GeofenceAlarmIncident&, QueryParams& params, const AuthParams& auth,
                              api::Errors& errors)
{
    auto& client = geocall::client();
    auto areas = getQueryParamAreaIDs(params, auth, errors);
    auto geofenceIDs = queryValsRaw("geofence_id", params, errors);
    if (!areas.applies && geofenceIDs.empty())
        return {false, {}};
    if (areas.ids.empty())
        return {true, {}};
    auto ctx = geocall::context();
    v1::ListGeofenceAlarmIncidentsRequest req;
    for (const auto& a : areas.ids)
        req.add_area_id(a);
    for (const auto& g : geofenceIDs)
        req.add_geofence_id(g);
    v1::ListGeofenceAlarmIncidentsResponse reply;
    if (auto st = client.GeofencingAlarmsServiceClient().ListGeofenceAlarmIncidents(ctx.get(), req, &reply);
        !st.ok()) {
        errors.push_back(apiError("4006", "Error calling ListGeofenceAlarmIncidents rpc"));
        return {true, {}};
    }
    IDFilter out{true, {}};
    for (const auto& i : reply.geofence_alarm_incidents())
        out.ids.push_back(i.id());
    return out;
}

namespace {

// Alarm or incident ids reached through a relation filter; an unset optional
// when no filter was given.
template <class Source>
void admitThrough(const Source& source, const std::string& relation, const std::string& target,
                  const std::string& errorPattern, QueryParams& params, api::Errors& errors,
                  std::optional<std::vector<std::string>>& admitted)
{
    auto ids = queryValsFromRelations(source.GetName(), relation, params, errors);
    if (ids.empty())
        return;
    if (!admitted)
        admitted.emplace();
    auto found = GetReferenceIDsFromIntIDs(source, ids, target);
    if (!found) {
        errors.push_back(paramError(format(errorPattern, {source.GetName(), describeList(ids), found.error()})));
        return;
    }
    admitted->insert(admitted->end(), found->begin(), found->end());
}

bool admits(const std::optional<std::vector<std::string>>& admitted, const std::string& id)
{
    return !admitted || std::find(admitted->begin(), admitted->end(), id) != admitted->end();
}

} // namespace

Listed<models::GeofenceAlarm> AuthScopedIndex(const models::GeofenceAlarm&, QueryParams& params, const AuthParams& auth)
{
    auto& client = geocall::client();
    services::Log().debug("GeofenceAlarm AuthScopedIndex: " + describeParams(params) + " " + describeAuth(auth));
    api::Errors errors;
    auto areas = getQueryParamAreaIDs(params, auth, errors);
    auto geofenceIDs = queryValsRaw("geofence_id", params, errors);
    std::optional<std::vector<std::string>> admitted;
    admitThrough(models::GeofenceAlarmIncident{}, "geofence_alarm", "geofence_alarms",
                 "GeofenceAlarmIncident geofence_alarm_id lookup failed for IDs %q: %s", params, errors, admitted);
    admitThrough(models::SensorDataAlarmSubscription{}, "geofence_alarm", "geofence_alarms",
                 "SensorDataAlarmSubscription geofence_alarm_id lookup failed for IDs %q: %s", params, errors,
                 admitted);
    reportUnhandled(params, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    v1::ListGeofenceAlarmsRequest req;
    if (areas.applies) {
        // An organisation whose sites have no areas has no alarms: no call.
        if (areas.ids.empty())
            return {};
        for (const auto& a : areas.ids)
            req.add_area_id(a);
    }
    for (const auto& g : geofenceIDs)
        req.add_geofence_id(g);
    auto ctx = geocall::context();
    v1::ListGeofenceAlarmsResponse reply;
    if (auto st = client.GeofencingAlarmsServiceClient().ListGeofenceAlarms(ctx.get(), req, &reply); !st.ok()) {
        services::Log().error("Error calling ListGeofenceAlarms rpc: " + geocall::statusText(st));
        return {{}, {apiError("4006", "Error calling ListGeofenceAlarms rpc")}};
    }
    Listed<models::GeofenceAlarm> out;
    for (const auto& pa : reply.geofence_alarms()) {
        if (!admits(admitted, pa.id()))
            continue;
        models::GeofenceAlarm a;
        if (auto st = AssignGrpcGeofenceAlarmValues(a, &pa); !st)
            return {{}, {apiError("4006", "unable to convert geofence alarm " + pa.id() + ": " + st.error())}};
        out.records.push_back(std::move(a));
    }
    return out;
}

Listed<models::GeofenceAlarmIncident> AuthScopedIndex(const models::GeofenceAlarmIncident&, QueryParams& params,
                                                      const AuthParams& auth)
{
    auto& client = geocall::client();
    services::Log().debug("GeofenceAlarmIncident AuthScopedIndex: " + describeParams(params) + " "
                          + describeAuth(auth));
    api::Errors errors;
    auto areas = getQueryParamAreaIDs(params, auth, errors);
    auto alarmIDs = queryValsRaw("geofence_alarm_id", params, errors);
    std::optional<std::vector<std::string>> admitted;
    const std::string pattern = "%s geofence_alarm_id lookup failed for IDs %q: %s";
    admitThrough(models::SensorDataAlarmNotification{}, "geofence_alarm_incident", "geofence_alarm_incidents", pattern,
                 params, errors, admitted);
    admitThrough(models::SensorDataAlarmAnnotation{}, "geofence_alarm_incident", "geofence_alarm_incidents", pattern,
                 params, errors, admitted);
    admitThrough(models::SensorDataAlarmEvent{}, "geofence_alarm_incident", "geofence_alarm_incidents", pattern, params,
                 errors, admitted);
    reportUnhandled(params, errors);
    if (!errors.empty())
        return {{}, std::move(errors)};
    v1::ListGeofenceAlarmIncidentsRequest req;
    if (areas.applies) {
        if (areas.ids.empty())
            return {};
        for (const auto& a : areas.ids)
            req.add_area_id(a);
    }
    for (const auto& a : alarmIDs)
        req.add_geofence_alarm_id(a);
    auto ctx = geocall::context();
    v1::ListGeofenceAlarmIncidentsResponse reply;
    if (auto st = client.GeofencingAlarmsServiceClient().ListGeofenceAlarmIncidents(ctx.get(), req, &reply);
        !st.ok()) {
        services::Log().error("Error calling ListGeofenceAlarmIncidents rpc: " + geocall::statusText(st));
        return {{}, {apiError("4006", "Error calling ListGeofenceAlarmIncidents rpc")}};
    }
    Listed<models::GeofenceAlarmIncident> out;
    for (const auto& pi : reply.geofence_alarm_incidents()) {
        if (!admits(admitted, pi.id()))
            continue;
        models::GeofenceAlarmIncident i;
        if (auto st = AssignGrpcGeofenceAlarmIncidentValues(i, &pi); !st)
            return {{}, {apiError("4006", "unable to convert geofence alarm incident " + pi.id() + ": " + st.error())}};
        out.records.push_back(std::move(i));
    }
    return out;
}

namespace {

// The raw schedule as a schedule: its decoding, its own check and, when asked,
// a duration above zero for schedules of type 2.
std::optional<std::string> validateScheduleRaw(const api::KXScheduleRaw& raw, int featureFlag, bool nonZeroDuration)
{
    kxsched::Config config;
    config.FeatureFlag = featureFlag;
    auto [schedule, error] = kxsched::KXScheduling::NewFromString(raw.Text, config);
    if (error)
        return error;
    if (!schedule)
        return "unable to decode schedule";
    if (auto v = schedule->Validate(); !v)
        return v.error();
    if (nonZeroDuration && schedule->ScheduleType == 2
        && (!schedule->OnForDuration || schedule->OnForDuration->value.count() == 0))
        return "Duration must be >0";
    return std::nullopt;
}

// A beacon group or tag the alarm watches must be on the geofence's site.
void checkSameSite(api::Errors& errors, const std::string& table, const api::ResourceID& id,
                   const std::optional<api::ResourceID>& geofenceSite)
{
    if (!geofenceSite)
        return;
    auto site = db::selectOneID(Db(), "SELECT site_id AS Int64, true AS Valid FROM " + table + " WHERE id=$1",
                                {db::toValue(id)});
    if (site && *site != *geofenceSite)
        errors.push_back(validationError(table + " id " + id.String() + " is not on the geofence's site"));
}

} // namespace

api::Errors Validate(const models::GeofenceAlarm& a)
{
    if (!a.GeofenceID.Valid)
        return {errNullValue("geofence_id")};
    api::Errors errors;
    std::optional<api::ResourceID> geofenceSite;
    auto g = GetGeofenceByID(a.GeofenceID);
    if (g.error) {
        errors.push_back(validationError(format("%s query by id failed: %+v", {"geofences", *g.error})));
    } else if (auto site = AuthSiteID(g.record)) {
        geofenceSite = *site;
    }
    if (a.BeaconGroupID.Valid) {
        const auto before = errors.size();
        validateIDs(errors, {{"beacon_groups", a.BeaconGroupID}});
        if (errors.size() == before)
            checkSameSite(errors, "beacon_groups", a.BeaconGroupID, geofenceSite);
    }
    if (a.BeaconTagID.Valid) {
        const auto before = errors.size();
        validateIDs(errors, {{"beacon_tags", a.BeaconTagID}});
        if (errors.size() == before)
            checkSameSite(errors, "beacon_tags", a.BeaconTagID, geofenceSite);
    }
    if (a.BeaconGroupID.Valid && a.BeaconTagID.Valid)
        errors.push_back(validationError("only one of beacon_group_id and beacon_tag_id allowed"));
    if (!a.BeaconGroupID.Valid && !a.BeaconTagID.Valid)
        errors.push_back(validationError("one of beacon_group_id and beacon_tag_id is required"));
    if (a.ThresholdCount < 1)
        errors.push_back(validationError("threshold_count must be >=1"));
    if (auto e = validateScheduleRaw(a.ActiveSchedule, 1, true))
        errors.push_back(validationError("active_schedule invalid: " + *e));
    return errors;
}

api::Errors Validate(const models::GeofenceAlarmIncident& i)
{
    if (!i.GeofenceAlarmID.Valid)
        return {errNullValue("geofence_alarm_id")};
    api::Errors errors;
    validateModelIDs(errors, models::GeofenceAlarm{}, i.GeofenceAlarmID.Int64);
    return errors;
}

std::expected<void, std::string> LoadReferences(models::GeofenceAlarmIncident& i)
{
    return loadIncidentReferences(i, "geofence_alarm_incident_id", "sensor data alarm event ids");
}

} // namespace srv
