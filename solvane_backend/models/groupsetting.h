#pragma once

#include <cstdint>
#include <string>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Vacancy delay of a group that has no setting of its own, in seconds.
inline constexpr std::int64_t DefaultVacancyDelaySec = 300;

// Record of collection "group_settings": the control levels a group holds.
struct GroupSetting : Record<GroupSetting>, ToOneSetter<GroupSetting>
{
    api::ResourceID ID;
    api::ResourceID GroupID;
    std::int64_t ActiveLevel = 0;
    bool VacancyEnabled = false;
    std::int64_t InactiveLevel = 0;
    std::int64_t VacancyDelaySec = 0;
    bool DHEnabled = false;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<GroupSetting>& schema();
    void ImplementsCrudEventModel() const {}
    // The group whose permissions govern access to the row.
    api::ResourceID PermissionsGroupID() const { return GroupID; }
    bool operator==(const GroupSetting&) const = default;
};

} // namespace models

// Made in groupsetting.cpp.
extern template struct models::Record<models::GroupSetting>;
extern template struct models::ToOneSetter<models::GroupSetting>;
extern template const api::RecordOps& api::recordOps<models::GroupSetting>();
