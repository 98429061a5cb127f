#pragma once

#include <cstdint>
#include <string>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "group_scene_settings": the level a scene sets on one group.
struct GroupSceneSetting : Record<GroupSceneSetting>, ToOneSetter<GroupSceneSetting>
{
    api::ResourceID ID;
    api::ResourceID SceneID;
    api::ResourceID GroupID;
    std::int64_t Level = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<GroupSceneSetting>& schema();
    void ImplementsCrudEventModel() const {}
    // The group whose permissions govern access to the row.
    api::ResourceID PermissionsGroupID() const { return GroupID; }
    bool operator==(const GroupSceneSetting&) const = default;
};

} // namespace models

// Made in groupscenesetting.cpp.
extern template struct models::Record<models::GroupSceneSetting>;
extern template struct models::ToOneSetter<models::GroupSceneSetting>;
extern template const api::RecordOps& api::recordOps<models::GroupSceneSetting>();
