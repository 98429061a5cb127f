#pragma once

#include <cstdint>

namespace api {

// Severity of a sensor-data alarm. Any other value is stored as it is.
enum class AlarmSeverityType : std::int64_t {
    AlarmSeverityLow = 1,
    AlarmSeverityMedium = 2,
    AlarmSeverityHigh = 3,
};

} // namespace api
