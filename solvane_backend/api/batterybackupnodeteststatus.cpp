/*
 * Finds the text for a node's test status by searching a fixed table, which has gaps: 10 and 19 to
 * 25 give "unknown", as 0 does.
 */
#include "batterybackupnodeteststatus.h"

#include <utility>

namespace api {

// The result points at a string literal, so it stays valid for the whole run of the program.
std::string_view String(BatteryBackupNodeTestStatus value)
{
    static constexpr std::pair<std::uint8_t, std::string_view> s_names[] = {
        {1, "success"},
        {2, "started"},
        {3, "waiting"},
        {4, "aborted"},
        {5, "canceled"},
        {6, "unreachable"},
        {7, "busy"},
        {8, "no_bb_unit"},
        {9, "error"},
        {11, "battery_disconnected"},
        {12, "battery_over_temperature"},
        {13, "lightbar_powered_from_psu"},
        {14, "lightbar_voltage_out_of_range"},
        {15, "emergency_activated"},
        {16, "battery_drained"},
        {17, "unexpected_lightbar_pattern"},
        {18, "certification_mismatch"},
        {26, "lost_communication"},
    };
    for (const auto& [v, text] : s_names)
        if (v == std::uint8_t(value))
            return text;
    return "unknown";
}

} // namespace api
