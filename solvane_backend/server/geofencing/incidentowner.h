/*
 * Finds the owner by checking the references in a fixed order: sensor-data incident, geofence
 * incident, occupancy incident. The first is answered through the database joins given here, while
 * the other two fetch a record from the geofencing service and ask its AuthOrgID or AuthSiteID.
 */
#pragma once

// Owners of the records that hang on one alarm incident of any kind.

#include "geofence.h"
#include "geofencealarmincident.h"
#include "geofencingserver.h"
#include "srvindex.h"

namespace srv {

// The owning organisation (org) or site of the first incident reference set.
template <class R>
Owner incidentOwner(const R& n, bool org)
{
    if (n.SensorDataAlarmIncidentID.Valid) {
        return ownerBelowDataSources(
            org,
            {kAlarmsOfDataSources,
             "sensor_data_alarm_incidents ON sensor_data_alarms.id = sensor_data_alarm_incidents.sensor_data_alarm_id"},
            "sensor_data_alarm_incidents.id = ?", n.SensorDataAlarmIncidentID.Int64);
    }
    if (n.GeofenceAlarmIncidentID.Valid) {
        auto i = GetGeofenceAlarmIncidentByID(n.GeofenceAlarmIncidentID);
        if (i.error)
            return std::unexpected(*i.error);
        return org ? AuthOrgID(i.record) : AuthSiteID(i.record);
    }
    // An occupancy incident is owned through its geofence: the alarm's geofence_id is read from
    // the database, and the geofence fetched with it gives the owner.
    if (n.OccupancyAlarmIncidentID.Valid) {
        auto geofence = nullableID(sql::Select("geofence_id")
                                       .From("occupancy_alarms")
                                       .Join("occupancy_alarm_incidents ON occupancy_alarms.id = "
                                             "occupancy_alarm_incidents.occupancy_alarm_id")
                                       .Where("occupancy_alarm_incidents.id = ?", n.OccupancyAlarmIncidentID.Int64));
        if (!geofence)
            return std::unexpected(geofence.error());
        auto g = GetGeofenceByID(*geofence);
        if (g.error)
            return std::unexpected(*g.error);
        return org ? AuthOrgID(g.record) : AuthSiteID(g.record);
    }
    // Reached only when none of the three references is set; a failed lookup above returns its own
    // error and does not fall through to the next kind.
    return std::unexpected("No valid alarm_incident reference");
}

} // namespace srv
