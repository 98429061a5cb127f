#pragma once

// Server side of the records the geofencing service holds (geofences, their
// member nodes, geofence alarms and incidents) and of the occupancy alarms
// that watch geofences. Light on purpose: the gRPC code stays in the sources.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "apierror.h"
#include "resourceid.h"
#include "srvquery.h"

namespace models {
struct Geofence;
struct GeofenceNode;
struct GeofenceAlarm;
struct GeofenceAlarmIncident;
struct OccupancyAlarm;
struct OccupancyAlarmIncident;
} // namespace models

namespace srv {

using Owner = std::expected<api::ResourceID, std::string>;

// A record fetched from the geofencing service, with the call's (or the
// reply's conversion) error; the record is empty after a failed call.
template <class R>
struct Fetched
{
    R record;
    std::optional<std::string> error;
};

// Whether an area (or geofence) restriction applies, and the ids it lets through.
struct IDFilter
{
    bool applies = false;
    std::vector<std::string> ids;
};

// Geofences.
Fetched<models::Geofence> GetGeofenceByID(const api::ResourceID& id);
std::expected<void, std::string> LoadReferences(models::Geofence& g);
Owner AuthOrgID(const models::Geofence& g);
Owner AuthSiteID(const models::Geofence& g);
IDFilter getQueryParamAreaIDs(QueryParams& params, const AuthParams& auth, api::Errors& errors);
IDFilter QueryIDsByAreaParams(const models::Geofence&, QueryParams& params, const AuthParams& auth, api::Errors& errors);
Listed<models::Geofence> AuthScopedIndex(const models::Geofence&, QueryParams& params, const AuthParams& auth);
Listed<models::Geofence> checkForOccupancyAlarm(const std::vector<std::string>& occupancyAlarmIDs);
api::Errors Validate(const models::Geofence& g);

// Geofence nodes.
Fetched<models::GeofenceNode> GetGeofenceNodeByID(const api::ResourceID& id);
std::expected<void, std::string> LoadReferences(models::GeofenceNode& n);
Owner AuthOrgID(const models::GeofenceNode& n);
Owner AuthSiteID(const models::GeofenceNode& n);
Listed<models::GeofenceNode> AuthScopedIndex(const models::GeofenceNode&, QueryParams& params, const AuthParams& auth);
api::Errors Validate(const models::GeofenceNode& n);

// Geofence alarms.
Fetched<models::GeofenceAlarm> GetGeofenceAlarmByID(const api::ResourceID& id);
std::expected<void, std::string> LoadReferences(models::GeofenceAlarm& a);
Owner AuthOrgID(const models::GeofenceAlarm& a);
Owner AuthSiteID(const models::GeofenceAlarm& a);
IDFilter QueryIDsByAreaParams(const models::GeofenceAlarm&, QueryParams& params, const AuthParams& auth,
                              api::Errors& errors);
Listed<models::GeofenceAlarm> AuthScopedIndex(const models::GeofenceAlarm&, QueryParams& params, const AuthParams& auth);
api::Errors Validate(const models::GeofenceAlarm& a);

// Geofence alarm incidents.
Fetched<models::GeofenceAlarmIncident> GetGeofenceAlarmIncidentByID(const api::ResourceID& id);
std::expected<void, std::string> LoadReferences(models::GeofenceAlarmIncident& i);
Owner AuthOrgID(const models::GeofenceAlarmIncident& i);
Owner AuthSiteID(const models::GeofenceAlarmIncident& i);
IDFilter QueryIDsByAreaParams(const models::GeofenceAlarmIncident&, QueryParams& params, const AuthParams& auth,
                              api::Errors& errors);
Listed<models::GeofenceAlarmIncident> AuthScopedIndex(const models::GeofenceAlarmIncident&, QueryParams& params,
                                                      const AuthParams& auth);
api::Errors Validate(const models::GeofenceAlarmIncident& i);

// Occupancy alarms.
std::expected<std::vector<api::ResourceID>, std::string> GetGeofenceFromID(const std::string& occupancyAlarmID);
std::expected<std::vector<models::OccupancyAlarm>, std::string> GetByGeofenceID(std::int64_t geofenceID);
std::expected<void, std::string> LoadReferences(models::OccupancyAlarm& a);
Owner AuthOrgID(const models::OccupancyAlarm& a);
Owner AuthSiteID(const models::OccupancyAlarm& a);
Listed<models::OccupancyAlarm> AuthScopedIndex(const models::OccupancyAlarm&, QueryParams& params, const AuthParams& auth);
api::Errors Validate(const models::OccupancyAlarm& a);

// Occupancy alarm incidents.
std::expected<void, std::string> LoadReferences(models::OccupancyAlarmIncident& i);
Owner AuthOrgID(const models::OccupancyAlarmIncident& i);
Owner AuthSiteID(const models::OccupancyAlarmIncident& i);
api::Errors Validate(const models::OccupancyAlarmIncident& i);
Listed<models::OccupancyAlarmIncident> AuthScopedIndex(const models::OccupancyAlarmIncident&, QueryParams& params,
                                                       const AuthParams& auth);

} // namespace srv

namespace srv {

// Get of the service-backed records goes to the service.
template <>
std::expected<std::optional<models::Geofence>, std::string> GetByID<models::Geofence>(const api::ResourceID& id);
template <>
std::expected<std::optional<models::GeofenceNode>, std::string> GetByID<models::GeofenceNode>(const api::ResourceID& id);
template <>
std::expected<std::optional<models::GeofenceAlarm>, std::string>
GetByID<models::GeofenceAlarm>(const api::ResourceID& id);
template <>
std::expected<std::optional<models::GeofenceAlarmIncident>, std::string>
GetByID<models::GeofenceAlarmIncident>(const api::ResourceID& id);

} // namespace srv
