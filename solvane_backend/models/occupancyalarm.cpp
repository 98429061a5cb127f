#include "occupancyalarm.h"

#include <tuple>

#include "kxschedulingcodec.h"
#include "recordschema.h"

namespace models {

const RecordSchema<OccupancyAlarm>& OccupancyAlarm::schema()
{
    static const auto s_schema = RecordSchema<OccupancyAlarm>("occupancy_alarms", &OccupancyAlarm::ID)
        .attr("enabled", &OccupancyAlarm::Enabled)
        .attr("node_active_count", &OccupancyAlarm::NodeActiveCount)
        .attr("threshold_count", &OccupancyAlarm::ThresholdCount)
        .attr("schedule", &OccupancyAlarm::Schedule)
        .attr("mode", &OccupancyAlarm::Mode)
        .attr("delay_sec", &OccupancyAlarm::DelaySec)
        .attr("cancel_count", &OccupancyAlarm::CancelCount)
        .attr("updated_at", &OccupancyAlarm::UpdatedAt)
        .rel("geofence", "geofences", &OccupancyAlarm::GeofenceID)
        .rel("occupancy_alarm_incidents", "occupancy_alarm_incidents", &OccupancyAlarm::OccupancyAlarmIncidentIDs)
        .rel("sensor_data_alarm_subscriptions", "sensor_data_alarm_subscriptions", &OccupancyAlarm::SensorDataAlarmSubscriptionIDs)
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "2. unknown reference name (%s)";
            t.badId = "could not convert id %s to Resource ID";
            t.toManyUnknownName = "1. unknown reference name %s";
            t.toManyBadId = "could not convert id %s to ResourceID";
            return t;
        }());
    return s_schema;
}

bool OccupancyAlarm::operator==(const OccupancyAlarm& o) const
{
    auto fields = [](const OccupancyAlarm& a) {
        return std::tie(a.ID, a.GeofenceID, a.Enabled, a.NodeActiveCount, a.ThresholdCount, a.OccupancyAlarmIncidentIDs,
                        a.SensorDataAlarmSubscriptionIDs, a.Mode, a.DelaySec, a.CancelCount, a.UpdatedAt);
    };
    return fields(*this) == fields(o) && Schedule.Marshal() == o.Schedule.Marshal();
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::OccupancyAlarm>;
template struct models::ToOneSetter<models::OccupancyAlarm>;
template struct models::ToManySetter<models::OccupancyAlarm>;
template const api::RecordOps& api::recordOps<models::OccupancyAlarm>();
