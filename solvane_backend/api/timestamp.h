#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "status.h"

namespace api {

// An instant with nanosecond precision and the zone offset it was given in.
// The default value is the first instant of year 1 in UTC (a time never set).
struct TimeStamp
{
    std::int64_t seconds = kYearOneSeconds; // since 1970-01-01T00:00:00Z
    std::int32_t nanos = 0;                 // 0 to 999999999
    std::int32_t offsetSeconds = 0;         // east of UTC

    static constexpr std::int64_t kYearOneSeconds = -62135596800;

    bool isZero() const { return seconds == kYearOneSeconds && nanos == 0; }

    // RFC 3339 with as many fraction digits as needed and Z for a zero offset.
    std::string toRfc3339() const;
    static std::expected<TimeStamp, std::string> fromRfc3339(std::string_view text);

    bool operator==(const TimeStamp&) const = default;
};

} // namespace api
