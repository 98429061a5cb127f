#pragma once

#include <cstdint>
#include <string>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Values of Mode.
inline constexpr std::int64_t SetbackModeOccupancy = 0;
inline constexpr std::int64_t SetbackModeScheduled = 1;
// Values of ScheduleType.
inline constexpr std::int64_t ScheduleTypeAstro = 0;
inline constexpr std::int64_t ScheduleTypeClock = 1;
inline constexpr std::int64_t ScheduleTypeClockDuration = 2;

// Record of collection "group_setback_settings": the setback a group holds.
struct GroupSetbackSetting : Record<GroupSetbackSetting>, ToOneSetter<GroupSetbackSetting>
{
    api::ResourceID ID;
    api::ResourceID GroupID;
    bool Enabled = false;
    std::int64_t ActiveLevel = 0;
    bool VacancyEnabled = false;
    std::int64_t InactiveLevel = 0;
    std::int64_t VacancyDelaySec = 0;
    bool DHEnabled = false;
    std::int64_t Mode = 0;
    std::int64_t DelaySec = 0;
    std::int64_t CancelCount = 0;
    std::int64_t RepeatWeekdays = 0;
    std::int64_t ScheduleType = 0;
    bool OnAtSunset = false;
    std::int64_t OnAtOffset = 0;
    bool OffAtSunset = false;
    std::int64_t OffAtOffset = 0;
    std::int64_t OnAtHour = 0;
    std::int64_t OnAtMinute = 0;
    std::int64_t OnForDurationSec = 0;
    std::int64_t OffAtHour = 0;
    std::int64_t OffAtMinute = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<GroupSetbackSetting>& schema();
    void ImplementsCrudEventModel() const {}
    // The group whose permissions govern access to the row.
    api::ResourceID PermissionsGroupID() const { return GroupID; }
    bool operator==(const GroupSetbackSetting&) const = default;
};

} // namespace models

// Made in groupsetbacksetting.cpp.
extern template struct models::Record<models::GroupSetbackSetting>;
extern template struct models::ToOneSetter<models::GroupSetbackSetting>;
extern template const api::RecordOps& api::recordOps<models::GroupSetbackSetting>();
