#pragma once

#include <cstdint>
#include <string>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "group_overrides": a timed level override of a group.
struct GroupOverride : Record<GroupOverride>, ToOneSetter<GroupOverride>
{
    api::ResourceID ID;
    api::ResourceID GroupID;
    std::int64_t Level = 0;
    api::TimeStamp StartedAt;
    std::int64_t TimeoutSec = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<GroupOverride>& schema();
    void ImplementsCrudEventModel() const {}
    // The group whose permissions govern the override.
    api::ResourceID PermissionsGroupID() const { return GroupID; }
    bool operator==(const GroupOverride&) const = default;
};

} // namespace models

// Made in groupoverride.cpp.
extern template struct models::Record<models::GroupOverride>;
extern template struct models::ToOneSetter<models::GroupOverride>;
extern template const api::RecordOps& api::recordOps<models::GroupOverride>();
