#include "groupscenesetting.h"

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
