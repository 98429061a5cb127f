#include "timestamp.h"
#include "showntext.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace api {

namespace {

constexpr std::int64_t kDay = 86400;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool digits(std::string_view s, std::size_t pos, std::size_t n, int& out)
{
    if (pos + n > s.size())
        return false;
    out = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

} // namespace

std::string TimeStamp::toRfc3339() const
{
    using namespace std::chrono;
    const std::int64_t local = seconds + offsetSeconds;
    const std::int64_t dayNumber = floorDiv(local, kDay);
    const std::int64_t secOfDay = local - dayNumber * kDay;
    const year_month_day ymd{sys_days{days{dayNumber}}};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(secOfDay / 3600), int(secOfDay / 60 % 60), int(secOfDay % 60));
    std::string out = buf;
    if (nanos != 0) {
        std::snprintf(buf, sizeof buf, ".%09d", nanos);
        std::string frac = buf;
        while (frac.back() == '0')
            frac.pop_back();
        out += frac;
    }
    if (offsetSeconds == 0) {
        out += 'Z';
    } else {
        const int off = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
        std::snprintf(buf, sizeof buf, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', off / 3600, off / 60 % 60);
        out += buf;
    }
    return out;
}

std::expected<TimeStamp, std::string> TimeStamp::fromRfc3339(std::string_view s)
{
    using namespace std::chrono;
    const auto bad = [&] { return std::unexpected("invalid RFC 3339 time stamp \"" + shownText(s) + "\""); };
    int y, mo, d, h, mi, sec;
    if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-'
        || !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':'
        || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, sec))
        return bad();
    const year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || sec > 59)
        return bad();
    std::size_t pos = 19;
    TimeStamp t;
    t.nanos = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int scale = 100000000, count = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (count < 9)
                t.nanos += (s[pos] - '0') * scale;
            scale /= 10;
            ++count;
            ++pos;
        }
        if (count == 0)
            return bad();
    }
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        t.offsetSeconds = 0;
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh, om;
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om)
            || oh > 23 || om > 59)
            return bad();
        t.offsetSeconds = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return bad();
    }
    if (pos != s.size())
        return bad();
    const std::int64_t local = std::int64_t(sys_days{ymd}.time_since_epoch().count()) * kDay + h * 3600 + mi * 60 + sec;
    t.seconds = local - t.offsetSeconds;
    return t;
}

} // namespace api
