#include "beacon.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Beacon>& Beacon::schema()
{
    static const auto s_schema = RecordSchema<Beacon>("beacons", &Beacon::ID)
        .attr("name", &Beacon::Name)
        .attr("description", &Beacon::Description)
        .attr("eddystone_instance_id", &Beacon::EddystoneInstanceID)
        .attr("beacon_type", &Beacon::BeaconType)
        .attr("enabled", &Beacon::Enabled)
        .attr("vendor_id", &Beacon::VendorID)
        .attr("updated_at", &Beacon::UpdatedAt)
        .rel("site", "sites", &Beacon::SiteID)
        .rel("beacon_group", "beacon_groups", &Beacon::BeaconGroupID)
        .rel("beacon_tags", "beacon_tags", &Beacon::BeaconTagIDs)
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "unknown reference name %s";
            t.badId = "could not convert id %s to ResourceID";
            t.toManyBadId = "Could not convert id %s to ResourceID";
            return t;
        }());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Beacon>;
template struct models::ToOneSetter<models::Beacon>;
template struct models::ToManySetter<models::Beacon>;
template struct models::ToManyEditor<models::Beacon>;
template const api::RecordOps& api::recordOps<models::Beacon>();
