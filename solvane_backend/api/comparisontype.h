#pragma once

#include <cstdint>

namespace api {

// How a sensor-data alarm compares values with its threshold. Any other value is stored as it is.
enum class ComparisonType : std::int64_t {
    ComparisonTypeGreaterThan = 1,
    ComparisonTypeLessThan = 2,
};

} // namespace api
