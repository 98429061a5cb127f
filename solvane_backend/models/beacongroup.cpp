#include "beacongroup.h"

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
