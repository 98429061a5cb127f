#include "groupscenesetting.h"

#include "recordschema.h"

namespace models {

const RecordSchema<GroupSceneSetting>& GroupSceneSetting::schema()
{
    static const auto s_schema = RecordSchema<GroupSceneSetting>("group_scene_settings", &GroupSceneSetting::ID)
        .attr("level", &GroupSceneSetting::Level)
        .attr("updated_at", &GroupSceneSetting::UpdatedAt)
        .rel("group", "groups", &GroupSceneSetting::GroupID)
        .rel("scene", "scenes", &GroupSceneSetting::SceneID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::GroupSceneSetting>;
template struct models::ToOneSetter<models::GroupSceneSetting>;
template const api::RecordOps& api::recordOps<models::GroupSceneSetting>();
