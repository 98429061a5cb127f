#pragma once

#include <cstdint>

namespace api {

// Kind of battery-backup unit; a plain number in JSON. Any other value is stored as it is.
enum class BatteryType : std::uint8_t {
    BatteryTypeCE = 1,
    BatteryTypeUL = 2,
};

} // namespace api
