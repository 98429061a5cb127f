#include "sensordataalarmevent.h"

#include "recordschema.h"

namespace models {

const RecordSchema<SensorDataAlarmEvent>& SensorDataAlarmEvent::schema()
{
    static const auto s_schema = RecordSchema<SensorDataAlarmEvent>("sensor_data_alarm_events", &SensorDataAlarmEvent::ID)
        .attr("event_value", &SensorDataAlarmEvent::EventValue)
        .attr("num_active", &SensorDataAlarmEvent::NumActive)
        .attr("alarm_state", &SensorDataAlarmEvent::AlarmState)
        .attr("unixtime", &SensorDataAlarmEvent::Unixtime)
        .attr("updated_at", &SensorDataAlarmEvent::UpdatedAt)
        .rel("sensor_data_alarm_incident", "sensor_data_alarm_incidents", &SensorDataAlarmEvent::SensorDataAlarmIncidentID)
        .rel("occupancy_alarm_incident", "occupancy_alarm_incidents", &SensorDataAlarmEvent::OccupancyAlarmIncidentID)
        .rel("geofence_alarm_incident", "geofence_alarm_incidents", &SensorDataAlarmEvent::GeofenceAlarmIncidentID)
        .rel("sensor_data", "sensor_data", &SensorDataAlarmEvent::SensorDataID, api::RelationshipKind::ToOne)
        .rel("beacon", "beacons", &SensorDataAlarmEvent::BeaconID)
        .texts(SetterTexts::namingType("SensorDataAlarmEvent"));
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::SensorDataAlarmEvent>;
template struct models::ToOneSetter<models::SensorDataAlarmEvent>;
template const api::RecordOps& api::recordOps<models::SensorDataAlarmEvent>();
