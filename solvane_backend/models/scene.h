#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "scenes": a named scene of a group, recalled by keypad buttons.
struct Scene : Record<Scene>, ToOneSetter<Scene>, ToManySetter<Scene>
{
    api::ResourceID ID;
    api::ResourceID GroupID;
    std::string Name;
    bool VacancyEnabled = false;
    std::int64_t VacancyTimeoutSec = 0;
    std::vector<api::ResourceID> GroupSceneSettingIDs;
    std::vector<api::ResourceID> KeypadButtonIDs;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Scene>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const Scene&) const = default;
};

} // namespace models

// Made in scene.cpp.
extern template struct models::Record<models::Scene>;
extern template struct models::ToOneSetter<models::Scene>;
extern template struct models::ToManySetter<models::Scene>;
extern template const api::RecordOps& api::recordOps<models::Scene>();
