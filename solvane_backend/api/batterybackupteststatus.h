#pragma once

#include <cstdint>
#include <string_view>

namespace api {

// The state of a battery-backup test; a plain number in JSON.
enum class BatteryBackupTestStatus : std::uint8_t {};

// Name from the fixed table, "unknown" for any other value.
std::string_view String(BatteryBackupTestStatus value);

} // namespace api
