#include "beacontag.h"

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
