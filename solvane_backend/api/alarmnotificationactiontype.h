#pragma once

#include <cstdint>

namespace api {

// What happened to an alarm notification; 0 when not set. Any other value is stored as it is.
enum class AlarmNotificationActionType : std::int64_t {
    AlarmNotificationActionSentSMS = 1,
    AlarmNotificationActionSentEmail = 2,
    AlarmNotificationActionAcknowledged = 3,
};

} // namespace api
