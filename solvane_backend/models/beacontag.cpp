#include "beacontag.h"

#include "recordschema.h"

namespace models {

const RecordSchema<BeaconTag>& BeaconTag::schema()
{
    static const auto s_schema = RecordSchema<BeaconTag>("beacon_tags", &BeaconTag::ID)
        .attr("name", &BeaconTag::Name)
        .attr("updated_at", &BeaconTag::UpdatedAt)
        .rel("site", "sites", &BeaconTag::SiteID)
        .rel("beacons", "beacons", &BeaconTag::BeaconIDs)
        .texts([] {
            SetterTexts t;
            t.toOneUnknownName = "unknown reference name %s";
            return t;
        }());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::BeaconTag>;
template struct models::ToOneSetter<models::BeaconTag>;
template struct models::ToManySetter<models::BeaconTag>;
template struct models::ToManyEditor<models::BeaconTag>;
template const api::RecordOps& api::recordOps<models::BeaconTag>();
