#include "sensor.h"

#include "recordschema.h"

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

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Sensor>;
template struct models::ToOneSetter<models::Sensor>;
template struct models::ToManySetter<models::Sensor>;
template struct models::ToManyEditor<models::Sensor>;
template const api::RecordOps& api::recordOps<models::Sensor>();
