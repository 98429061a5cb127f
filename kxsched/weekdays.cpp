#include "weekdays.h"

#include "goquote.h"

namespace kxsched {

std::expected<void, std::string> Weekdays::Validate() const
{
    std::string rest = m_digits;
    for (char d = '0'; d <= '7'; ++d)
        if (size_t p = rest.find(d); p != std::string::npos)
            rest.erase(p, 1);
    if (rest.empty())
        return {};
    return std::unexpected("Found excessive/unsupported characters " + kxtext::goQuote(rest) + " in Weekday string " +
                           kxtext::goQuote(m_digits));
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
