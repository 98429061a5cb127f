#include "groupoverride.h"

#include "recordschema.h"

namespace models {

const RecordSchema<GroupOverride>& GroupOverride::schema()
{
    static const auto s_schema = RecordSchema<GroupOverride>("group_overrides", &GroupOverride::ID)
        .attr("level", &GroupOverride::Level)
        .attr("started_at", &GroupOverride::StartedAt)
        .attr("timeout_sec", &GroupOverride::TimeoutSec)
        .attr("updated_at", &GroupOverride::UpdatedAt)
        .rel("group", "groups", &GroupOverride::GroupID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::GroupOverride>;
template struct models::ToOneSetter<models::GroupOverride>;
template const api::RecordOps& api::recordOps<models::GroupOverride>();
