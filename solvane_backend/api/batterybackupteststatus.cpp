/*
 * Finds the text for a test's state by searching a fixed table; 0 and numbers above 3 give
 * "unknown".
 */
#include "batterybackupteststatus.h"

#include <utility>

namespace api {

std::string_view String(BatteryBackupTestStatus value)
{
    static constexpr std::pair<std::uint8_t, std::string_view> s_names[] = {
        {1, "started"},
        {2, "completed"},
        {3, "canceled"},
    };
    for (const auto& [v, text] : s_names)
        if (v == std::uint8_t(value))
            return text;
    return "unknown";
}

} // namespace api
