#pragma once

#include <cstdint>

namespace api {

// Alarm state reported by an alarm event. Any other value is stored as it is.
enum class AlarmStateType : std::int64_t {
    AlarmStateOK = 1,
    AlarmStateActive = 2,
    AlarmStateHysteresis = 3,
    AlarmStateDisabled = 4,
    AlarmStateIntervalActive = 5,
    OccupancyAlarmStateOK = 1,
    OccupancyAlarmStateActive = 2,
    OccupancyAlarmStateHysteresis = 3,
    OccupancyAlarmStateDisabled = 4,
};

} // namespace api
