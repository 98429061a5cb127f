#pragma once
#include <cstdint>
#include <expected>
#include <string>

namespace kxsched {

// A zone of the system's time-zone database, addressed by name ("" and "UTC" are UTC).
class TimeZone
{
public:
    // Broken-down local time; weekday 0 is Sunday.
    struct Civil
    {
        int year, month, day, hour, minute, second, weekday;
    };

    static std::expected<TimeZone, std::string> load(const std::string& name);

    const std::string& name() const { return m_name; }
    Civil toCivil(int64_t unixSeconds) const;
    // Out-of-range fields carry over (hour 25 is 01:00 the next day).
    int64_t fromCivil(int year, int month, int day, int hour, int minute, int second) const;

private:
    std::string m_name;
    bool m_utc = true;
};

}  // namespace kxsched
