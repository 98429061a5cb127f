#pragma once
#include <expected>
#include <string>

namespace kxsched {

// Weekday digits of a schedule: "0" to "6" for Sunday to Saturday, "7" also Sunday.
class Weekdays
{
public:
    Weekdays() = default;
    Weekdays(std::string digits) : m_digits(std::move(digits)) {}

    const std::string& str() const { return m_digits; }
    bool empty() const { return m_digits.empty(); }

    // Each digit 0-7 at most once, nothing else.
    std::expected<void, std::string> Validate() const;
    bool MatchWeekday(unsigned weekday) const;

    bool operator==(const Weekdays&) const = default;

private:
    std::string m_digits;
};

}  // namespace kxsched
