#pragma once

#include <cstdint>

namespace api {

// Channel of an alarm subscription; 0 when not set. Any other value is stored as it is.
enum class AlarmNotificationType : std::int64_t {
    AlarmNotificationTypeSMS = 1,
    AlarmNotificationTypeEmail = 2,
};

} // namespace api
