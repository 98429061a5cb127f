#include "weekdays.h"

#include <cstdio>

namespace kxsched {

namespace {

std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

std::expected<void, std::string> Weekdays::Validate() const
{
    std::string rest = m_digits;
    for (char d = '0'; d <= '7'; ++d)
        if (size_t p = rest.find(d); p != std::string::npos)
            rest.erase(p, 1);
    if (rest.empty())
        return {};
    return std::unexpected("Found excessive/unsupported characters " + quoted(rest) + " in Weekday string " +
                           quoted(m_digits));
}

bool Weekdays::MatchWeekday(unsigned weekday) const
{
    if (weekday > 7)
        return false;
    if (weekday == 0 || weekday == 7)
        return m_digits.find_first_of("07") != std::string::npos;
    return m_digits.find(static_cast<char>('0' + weekday)) != std::string::npos;
}

}  // namespace kxsched
