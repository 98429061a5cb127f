#include "sensordataalarmsubscription.h"

#include "recordschema.h"

namespace models {

const RecordSchema<SensorDataAlarmSubscription>& SensorDataAlarmSubscription::schema()
{
    static const auto s_schema = RecordSchema<SensorDataAlarmSubscription>("sensor_data_alarm_subscriptions", &SensorDataAlarmSubscription::ID)
        .attr("notification_type", &SensorDataAlarmSubscription::NotificationType)
        .attr("notification_repeat_enabled", &SensorDataAlarmSubscription::NotificationRepeatEnabled)
        .attr("notification_repeat_min", &SensorDataAlarmSubscription::NotificationRepeatMin)
        .attr("updated_at", &SensorDataAlarmSubscription::UpdatedAt)
        .rel("sensor_data_alarm", "sensor_data_alarms", &SensorDataAlarmSubscription::SensorDataAlarmID)
        .rel("geofence_alarm", "geofence_alarms", &SensorDataAlarmSubscription::GeofenceAlarmID)
        .rel("occupancy_alarm", "occupancy_alarms", &SensorDataAlarmSubscription::OccupancyAlarmID)
        .rel("user", "users", &SensorDataAlarmSubscription::UserID)
        .referencedOrder({"occupancy_alarm", "sensor_data_alarm", "geofence_alarm", "user"})
        .texts(SetterTexts::namingType("SensorDataAlarmSubscription"));
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::SensorDataAlarmSubscription>;
template struct models::ToOneSetter<models::SensorDataAlarmSubscription>;
template const api::RecordOps& api::recordOps<models::SensorDataAlarmSubscription>();
