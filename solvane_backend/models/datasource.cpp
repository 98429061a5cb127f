#include "datasource.h"

#include "recordschema.h"

namespace models {

const RecordSchema<DataSource>& DataSource::schema()
{
    static const auto s_schema = RecordSchema<DataSource>("data_sources", &DataSource::ID)
        .attr("device_type", &DataSource::DeviceType)
        .attr("device_channel", &DataSource::DeviceChannel)
        .attr("data_type", &DataSource::DataType)
        .attr("convert_gain", &DataSource::ConvertGain)
        .attr("convert_offset", &DataSource::ConvertOffset)
        .attr("units", &DataSource::Units)
        .attr("name", &DataSource::Name)
        .attr("pos_x", &DataSource::PosX)
        .attr("pos_y", &DataSource::PosY)
        .attr("min_val", &DataSource::MinValue)
        .attr("max_val", &DataSource::MaxValue)
        .attr("active", &DataSource::Active)
        .attr("updated_at", &DataSource::UpdatedAt)
        .rel("site", "sites", &DataSource::SiteID)
        .rel("node", "nodes", &DataSource::NodeID)
        .rel("sensor", "sensors", &DataSource::SensorID)
        .rel("sensor_data_alarms", "sensor_data_alarms", &DataSource::SensorDataAlarmIDs)
        .rel("tags", "tags", &DataSource::TagIDs)
        .editableLists({"tags"})
        .texts(SetterTexts::namingType("DataSource"));
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::DataSource>;
template struct models::ToOneSetter<models::DataSource>;
template struct models::ToManySetter<models::DataSource>;
template struct models::ToManyEditor<models::DataSource>;
template const api::RecordOps& api::recordOps<models::DataSource>();
