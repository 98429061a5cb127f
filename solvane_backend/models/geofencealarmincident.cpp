#include "geofencealarmincident.h"

#include "recordschema.h"

namespace models {

const RecordSchema<GeofenceAlarmIncident>& GeofenceAlarmIncident::schema()
{
    static const auto s_schema = RecordSchema<GeofenceAlarmIncident>("geofence_alarm_incidents", &GeofenceAlarmIncident::ID)
        .attr("start_event_id", &GeofenceAlarmIncident::StartEventID)
        .attr("started_at", &GeofenceAlarmIncident::StartedAt)
        .attr("end_event_id", &GeofenceAlarmIncident::EndEventID)
        .attr("ended_at", &GeofenceAlarmIncident::EndedAt)
        .attr("updated_at", &GeofenceAlarmIncident::UpdatedAt)
        .rel("geofence_alarm", "geofence_alarms", &GeofenceAlarmIncident::GeofenceAlarmID)
        .rel("sensor_data_alarm_events", "sensor_data_alarm_events", &GeofenceAlarmIncident::SensorDataAlarmEventIDs)
        .rel("sensor_data_alarm_notifications", "sensor_data_alarm_notifications", &GeofenceAlarmIncident::SensorDataAlarmNotificationIDs)
        .rel("sensor_data_alarm_annotation", "sensor_data_alarm_annotations", &GeofenceAlarmIncident::SensorDataAlarmAnnotationID)
        .referencedOrder({"geofence_alarm", "sensor_data_alarm_annotation", "sensor_data_alarm_events", "sensor_data_alarm_notifications"})
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "unknown reference name %s";
            t.badId = "could not convert id %s to ResourceID";
            return t;
        }());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::GeofenceAlarmIncident>;
template struct models::ToOneSetter<models::GeofenceAlarmIncident>;
template struct models::ToManySetter<models::GeofenceAlarmIncident>;
template const api::RecordOps& api::recordOps<models::GeofenceAlarmIncident>();
