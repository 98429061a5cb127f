#pragma once

#include <cstdint>
#include <string_view>

namespace api {

// The outcome of a battery-backup test on one node; a plain number in JSON.
enum class BatteryBackupNodeTestStatus : std::uint8_t {};

// Name from the fixed table, "unknown" for any other value.
std::string_view String(BatteryBackupNodeTestStatus value);

} // namespace api
