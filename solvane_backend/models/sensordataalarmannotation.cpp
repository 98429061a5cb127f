#include "sensordataalarmannotation.h"

#include "recordschema.h"

namespace models {

const RecordSchema<SensorDataAlarmAnnotation>& SensorDataAlarmAnnotation::schema()
{
    static const auto s_schema = RecordSchema<SensorDataAlarmAnnotation>("sensor_data_alarm_annotations", &SensorDataAlarmAnnotation::ID)
        .attr("annotation", &SensorDataAlarmAnnotation::Annotation)
        .attr("created_at", &SensorDataAlarmAnnotation::CreatedAt)
        .attr("updated_at", &SensorDataAlarmAnnotation::UpdatedAt)
        .rel("sensor_data_alarm_incident", "sensor_data_alarm_incidents", &SensorDataAlarmAnnotation::SensorDataAlarmIncidentID)
        .rel("geofence_alarm_incident", "geofence_alarm_incidents", &SensorDataAlarmAnnotation::GeofenceAlarmIncidentID)
        .rel("occupancy_alarm_incident", "occupancy_alarm_incidents", &SensorDataAlarmAnnotation::OccupancyAlarmIncidentID)
        .rel("user", "users", &SensorDataAlarmAnnotation::UserID)
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "unknown reference name %s (SensorDataAlarmAnnotation)";
            t.badId = "could not convert id %s to ResourceID";
            t.badIdByName = {{"geofence_alarm_incident", "Could not convert id %s to ResourceID"}};
            return t;
        }());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::SensorDataAlarmAnnotation>;
template struct models::ToOneSetter<models::SensorDataAlarmAnnotation>;
template const api::RecordOps& api::recordOps<models::SensorDataAlarmAnnotation>();
