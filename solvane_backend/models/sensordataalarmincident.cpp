#include "sensordataalarmincident.h"

#include "recordschema.h"

namespace models {

const RecordSchema<SensorDataAlarmIncident>& SensorDataAlarmIncident::schema()
{
    static const auto s_schema = RecordSchema<SensorDataAlarmIncident>("sensor_data_alarm_incidents", &SensorDataAlarmIncident::ID)
        .attr("updated_at", &SensorDataAlarmIncident::UpdatedAt)
        .rel("sensor_data_alarm", "sensor_data_alarms", &SensorDataAlarmIncident::SensorDataAlarmID)
        .rel("sensor_data_alarm_events", "sensor_data_alarm_events", &SensorDataAlarmIncident::SensorDataAlarmEventIDs)
        .rel("sensor_data_alarm_notifications", "sensor_data_alarm_notifications", &SensorDataAlarmIncident::SensorDataAlarmNotificationIDs)
        .rel("sensor_data_alarm_annotation", "sensor_data_alarm_annotations", &SensorDataAlarmIncident::SensorDataAlarmAnnotationID)
        .referencedOrder({"sensor_data_alarm_annotation", "sensor_data_alarm", "sensor_data_alarm_events", "sensor_data_alarm_notifications"})
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "Unknown reference name %s (SensorDataAlarmIncident)";
            t.badId = "could not convert id %s to ResourceID";
            return t;
        }());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::SensorDataAlarmIncident>;
template struct models::ToOneSetter<models::SensorDataAlarmIncident>;
template struct models::ToManySetter<models::SensorDataAlarmIncident>;
template const api::RecordOps& api::recordOps<models::SensorDataAlarmIncident>();
