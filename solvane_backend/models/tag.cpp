#include "tag.h"

#include "recordschema.h"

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

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Tag>;
template struct models::ToOneSetter<models::Tag>;
template struct models::ToManySetter<models::Tag>;
template struct models::ToManyEditor<models::Tag>;
template const api::RecordOps& api::recordOps<models::Tag>();
