#include "site.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Site>& Site::schema()
{
    static const auto s_schema = RecordSchema<Site>("sites", &Site::ID)
        .attr("name", &Site::Name)
        .attr("address", &Site::Address)
        .attr("tz_location", &Site::TimeZoneLocation)
        .attr("lat", &Site::Lat)
        .attr("long", &Site::Long)
        .attr("baseline_lighting_power", &Site::BaselineLightingPower)
        .attr("kwh_rate", &Site::KWhRate)
        .attr("currency", &Site::Currency)
        .attr("start_time", &Site::StartTime)
        .attr("collect_occupancy_events", &Site::CollectOccupancyEvents)
        .attr("collect_harvested_registers", &Site::CollectHarvestedRegisters)
        .attr("updated_at", &Site::UpdatedAt)
        .rel("areas", "areas", &Site::AreaIDs)
        .rel("organization", "organizations", &Site::OrganizationID)
        .rel("root_group", "groups", &Site::RootGroupID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Site>;
template struct models::ToOneSetter<models::Site>;
template struct models::ToManySetter<models::Site>;
template const api::RecordOps& api::recordOps<models::Site>();
