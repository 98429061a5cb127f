#include "sensordataalarm.h"

#include "recordschema.h"

namespace models {

const RecordSchema<SensorDataAlarm>& SensorDataAlarm::schema()
{
    static const auto s_schema = RecordSchema<SensorDataAlarm>("sensor_data_alarms", &SensorDataAlarm::ID)
        .attr("threshold_value", &SensorDataAlarm::ThresholdValue)
        .attr("hysteresis_gap", &SensorDataAlarm::HysteresisGap)
        .attr("comparison", &SensorDataAlarm::Comparison)
        .attr("severity", &SensorDataAlarm::Severity)
        .attr("enabled", &SensorDataAlarm::Enabled)
        .attr("interval_size", &SensorDataAlarm::IntervalSize)
        .attr("interval_type", &SensorDataAlarm::IntervalType)
        .attr("updated_at", &SensorDataAlarm::UpdatedAt)
        .rel("data_source", "data_sources", &SensorDataAlarm::DataSourceID)
        .rel("sensor_data_alarm_incidents", "sensor_data_alarm_incidents", &SensorDataAlarm::SensorDataAlarmIncidentIDs)
        .rel("sensor_data_alarm_subscriptions", "sensor_data_alarm_subscriptions", &SensorDataAlarm::SensorDataAlarmSubscriptionIDs)
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "Unknown reference name %s (SensorDataAlarm)";
            t.badId = "Could not convert id %s to Resource ID";
            t.toManyBadId = "Could not convert id %s to ResourceID";
            return t;
        }());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::SensorDataAlarm>;
template struct models::ToOneSetter<models::SensorDataAlarm>;
template struct models::ToManySetter<models::SensorDataAlarm>;
template const api::RecordOps& api::recordOps<models::SensorDataAlarm>();
