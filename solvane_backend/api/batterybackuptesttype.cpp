/*
 * Finds the text for a test's type in a two-entry table; numbers other than 1 and 2 give
 * "unknown".
 */
#include "batterybackuptesttype.h"

#include <utility>

namespace api {

std::string_view String(BatteryBackupTestType value)
{
    static constexpr std::pair<std::uint8_t, std::string_view> s_names[] = {
        {1, "short"},
        {2, "long"},
    };
    for (const auto& [v, text] : s_names)
        if (v == std::uint8_t(value))
            return text;
    return "unknown";
}

} // namespace api
