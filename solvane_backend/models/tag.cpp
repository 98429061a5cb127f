#include "tag.h"

namespace models {

const RecordSchema<Tag>& Tag::schema()
{
    static const auto s_schema = RecordSchema<Tag>("tags", &Tag::ID)
        .attr("name", &Tag::Name)
        .attr("baseline_lighting_power", &Tag::BaselineLightingPower)
        .attr("updated_at", &Tag::UpdatedAt)
        .rel("site", "sites", &Tag::SiteID)
        .rel("nodes", "nodes", &Tag::NodeIDs)
        .rel("data_sources", "data_sources", &Tag::DataSourceIDs);
    return s_schema;
}

} // namespace models
