#include "sensordataalarmnotification.h"

#include "recordschema.h"

namespace models {

const RecordSchema<SensorDataAlarmNotification>& SensorDataAlarmNotification::schema()
{
    static const auto s_schema = RecordSchema<SensorDataAlarmNotification>("sensor_data_alarm_notifications", &SensorDataAlarmNotification::ID)
        .attr("notification_action", &SensorDataAlarmNotification::NotificationAction)
        .attr("unixtime", &SensorDataAlarmNotification::Unixtime)
        .attr("updated_at", &SensorDataAlarmNotification::UpdatedAt)
        .rel("sensor_data_alarm_incident", "sensor_data_alarm_incidents", &SensorDataAlarmNotification::SensorDataAlarmIncidentID)
        .rel("geofence_alarm_incident", "geofence_alarm_incidents", &SensorDataAlarmNotification::GeofenceAlarmIncidentID)
        .rel("occupancy_alarm_incident", "occupancy_alarm_incidents", &SensorDataAlarmNotification::OccupancyAlarmIncidentID)
        .rel("user", "users", &SensorDataAlarmNotification::UserID)
        .texts(SetterTexts::namingType("SensorDataAlarmNotification"));
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::SensorDataAlarmNotification>;
template struct models::ToOneSetter<models::SensorDataAlarmNotification>;
template const api::RecordOps& api::recordOps<models::SensorDataAlarmNotification>();
