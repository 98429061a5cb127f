#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config.h"
#include "duration.h"
#include "statechange.h"
#include "timezone.h"
#include "weekdays.h"

namespace kxsched {

// A weekly on/off schedule of an alarm: clock or astronomical on and off
// times on chosen weekdays, with its JSON form and next state change.
class KXScheduling
{
public:
    // A value read from a database column.
    using ColumnValue = std::variant<std::monostate, std::vector<uint8_t>, std::string, int64_t, double, bool>;

    Weekdays RepeatWeekdays;
    int64_t ScheduleType = -1;  // -1 none, 0 astronomical, 1 clock on/off, 2 clock on for a duration
    bool OnAtSunset = false;
    int64_t OnAtOffset = 0;  // seconds
    bool OffAtSunset = false;
    int64_t OffAtOffset = 0;
    int64_t OnAtHour = 0;
    int64_t OnAtMinute = 0;
    std::optional<Duration> OnForDuration;
    int64_t OffAtHour = 0;
    int64_t OffAtMinute = 0;

    static std::expected<KXScheduling, std::string> Unmarshal(const std::string& json);
    // A decoding error gives no record; a configuration error comes with the decoded record.
    static std::pair<std::optional<KXScheduling>, std::optional<std::string>> NewFromString(const std::string& json,
                                                                                            const Config& config);
    static std::pair<KXScheduling, std::optional<std::string>> NewFromExisting(const KXScheduling& record,
                                                                               const Config& config);

    std::expected<void, std::string> configure(const Config& config);
    std::expected<void, std::string> setSiteLocation(const std::string& zone, double lat, double lng);

    std::expected<std::string, std::string> Marshal() const;
    std::expected<std::vector<uint8_t>, std::string> Value() const;
    std::expected<void, std::string> Scan(const ColumnValue& value);

    std::expected<void, std::string> Validate() const;
    std::expected<StateChange, std::string> NextStateChange(Time curTime) const;
    bool MatchRepeatWeekdays(unsigned weekday) const;

    const std::optional<TimeZone>& location() const { return m_location; }

private:
    static std::expected<void, std::string> decodeInto(const std::string& json, KXScheduling& record);

    struct Steps;

    std::shared_ptr<SchedLogger> m_logger;
    std::optional<TimeZone> m_location;
    double m_lat = 0;
    double m_long = 0;
    int m_featureFlag = 0;
};

}  // namespace kxsched
