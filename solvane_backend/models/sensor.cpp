#include "sensor.h"

namespace models {

const RecordSchema<Sensor>& Sensor::schema()
{
    static const auto s_schema = RecordSchema<Sensor>("sensors", &Sensor::ID)
        .attr("name", &Sensor::Name)
        .attr("device_type", &Sensor::DeviceType)
        .attr("device_id", &Sensor::DeviceID)
        .attr("pos_x", &Sensor::PosX)
        .attr("pos_y", &Sensor::PosY)
        .attr("updated_at", &Sensor::UpdatedAt)
        .rel("site", "sites", &Sensor::SiteID)
        .rel("data_sources", "data_sources", &Sensor::DataSourceIDs);
    return s_schema;
}

} // namespace models
