#include "area.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Area>& Area::schema()
{
    static const auto s_schema = RecordSchema<Area>("areas", &Area::ID)
        .attr("name", &Area::Name)
        .attr("x_world_offset", &Area::XWorldOffset)
        .attr("y_world_offset", &Area::YWorldOffset)
        .attr("x_world_units_per_meter", &Area::XWorldUnitsPerMeter)
        .attr("y_world_units_per_meter", &Area::YWorldUnitsPerMeter)
        .attr("custom_beacon_namespace", &Area::CustomBeaconNamespace)
        .attr("updated_at", &Area::UpdatedAt)
        .rel("site", "sites", &Area::SiteID)
        .rel("networks", "networks", &Area::NetworkIDs)
        .rel("background_image", "images", &Area::BackgroundImageID)
        .rel("boundary_path", "paths", &Area::BoundaryPathID)
        .referencedOrder({"site", "background_image", "boundary_path", "networks"});
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Area>;
template struct models::ToOneSetter<models::Area>;
template struct models::ToManySetter<models::Area>;
template const api::RecordOps& api::recordOps<models::Area>();
