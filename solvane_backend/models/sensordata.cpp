#include "sensordata.h"

#include "recordschema.h"

namespace models {

const RecordSchema<SensorData>& SensorData::schema()
{
    static const auto s_schema = RecordSchema<SensorData>("sensor_data", &SensorData::ID)
        .attr("unixtime", &SensorData::UnixTime)
        .attr("value", &SensorData::Value)
        .rel("site", "sites", &SensorData::SiteID)
        .rel("data_source", "data_sources", &SensorData::DataSourceID)
        .rel("sensor_data_alarm_events", "sensor_data_alarm_events", &SensorData::SensorDataAlarmEventIDs)
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "Unknown reference name %s (SensorData)";
            t.badId = "Could not convert id %s to Resource ID";
            t.toManyBadId = "Could not convert id %s to ResourceID";
            return t;
        }());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::SensorData>;
template struct models::ToOneSetter<models::SensorData>;
template struct models::ToManySetter<models::SensorData>;
template const api::RecordOps& api::recordOps<models::SensorData>();
