#pragma once

#include <cstdint>

namespace api {

// Kind of interval fact; a plain number in JSON. Any other value is stored as it is.
enum class IntervalFactType : std::int64_t {
    PowerFact = 1,
    ActiveTimeFact = 2,
    InactiveTimeFact = 3,
    SensorTimeFact = 4,
    OccupancyFact = 5,
    PulseCountFact = 6,
};

// True for the six defined kinds.
constexpr bool Valid(IntervalFactType t)
{
    return std::int64_t(t) >= 1 && std::int64_t(t) <= 6;
}

} // namespace api
