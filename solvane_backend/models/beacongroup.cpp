#include "beacongroup.h"

#include "recordschema.h"

namespace models {

const RecordSchema<BeaconGroup>& BeaconGroup::schema()
{
    static const auto s_schema = RecordSchema<BeaconGroup>("beacon_groups", &BeaconGroup::ID)
        .attr("name", &BeaconGroup::Name)
        .attr("updated_at", &BeaconGroup::UpdatedAt)
        .rel("site", "sites", &BeaconGroup::SiteID)
        .parseIdFirst()
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::BeaconGroup>;
template struct models::ToOneSetter<models::BeaconGroup>;
template const api::RecordOps& api::recordOps<models::BeaconGroup>();
