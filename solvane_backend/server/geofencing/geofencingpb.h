#pragma once

// Conversions between the geofencing records and the service's messages.

#include <expected>
#include <string>

#include "v1/geofencing.pb.h"
#include "v1/geofencing_alarms.pb.h"

namespace models {
struct Geofence;
struct GeofenceNode;
struct GeofenceAlarm;
struct GeofenceAlarmIncident;
} // namespace models

namespace srv {

// A null message gives "nil reference"; an id that does not parse is
// returned before anything is assigned.
std::expected<void, std::string> AssignGrpcGeofenceValues(models::Geofence& g, const geofencing::v1::Geofence* m);
std::expected<void, std::string> AssignGrpcGeofenceNodeValues(models::GeofenceNode& n,
                                                              const geofencing::v1::GeofenceNode* m);
std::expected<void, std::string> AssignGrpcGeofenceAlarmValues(models::GeofenceAlarm& a,
                                                               const geofencing::v1::GeofenceAlarm* m);
std::expected<void, std::string> AssignGrpcGeofenceAlarmIncidentValues(models::GeofenceAlarmIncident& i,
                                                                       const geofencing::v1::GeofenceAlarmIncident* m);

geofencing::v1::Geofence ToPbGeofence(const models::Geofence& g);
geofencing::v1::GeofenceNode ToPbGeofenceNode(const models::GeofenceNode& n);
geofencing::v1::GeofenceAlarm ToPbGeofenceAlarm(const models::GeofenceAlarm& a);
geofencing::v1::GeofenceAlarmIncident ToPbGeofenceAlarmIncident(const models::GeofenceAlarmIncident& i);

} // namespace srv
