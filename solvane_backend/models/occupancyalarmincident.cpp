#include "occupancyalarmincident.h"

#include "recordschema.h"

namespace models {

const RecordSchema<OccupancyAlarmIncident>& OccupancyAlarmIncident::schema()
{
    static const auto s_schema = RecordSchema<OccupancyAlarmIncident>("occupancy_alarm_incidents", &OccupancyAlarmIncident::ID)
        .attr("updated_at", &OccupancyAlarmIncident::UpdatedAt)
        .rel("occupancy_alarm", "occupancy_alarms", &OccupancyAlarmIncident::OccupancyAlarmID)
        .rel("sensor_data_alarm_events", "sensor_data_alarm_events", &OccupancyAlarmIncident::SensorDataAlarmEventIDs)
        .rel("sensor_data_alarm_notifications", "sensor_data_alarm_notifications", &OccupancyAlarmIncident::SensorDataAlarmNotificationIDs)
        .rel("sensor_data_alarm_annotation", "sensor_data_alarm_annotations", &OccupancyAlarmIncident::SensorDataAlarmAnnotationID)
        .referencedOrder({"sensor_data_alarm_annotation", "occupancy_alarm", "sensor_data_alarm_events", "sensor_data_alarm_notifications"})
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "Unknown reference name %s (OccupancyAlarmIncident)";
            t.badId = "could not convert id %s to ResourceID";
            return t;
        }());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::OccupancyAlarmIncident>;
template struct models::ToOneSetter<models::OccupancyAlarmIncident>;
template struct models::ToManySetter<models::OccupancyAlarmIncident>;
template const api::RecordOps& api::recordOps<models::OccupancyAlarmIncident>();
