/*
 * Converts between Unix seconds and civil time in a named zone by pointing the C library's TZ
 * variable at a zone file. load checks the name and the file once; each later conversion sets TZ
 * through TzScope and restores it afterwards. UTC takes the gmtime_r and timegm path and needs
 * neither the lock nor a file.
 */
#include "timezone.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>

namespace kxsched {

namespace {

// The C library converts through the TZ variable; conversions take turns.
std::mutex s_tzMutex;

std::string zoneDir()
{
    const char* d = std::getenv("TZDIR");
    return d && *d ? d : "/usr/share/zoneinfo";
}

// Each part between slashes must be non-empty, not "." or "..", and made of letters, digits, "_",
// "-" or "+", which keeps the name below the zone directory.
bool saneName(const std::string& n)
{
    if (n.empty() || n.front() == '/' || n.size() > 255)
        return false;
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        std::string part = n.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+'))
                return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// TZ belongs to the whole process. The lock is taken before the old value is read and released
// after the destructor has restored it.
class TzScope
{
public:
    explicit TzScope(const std::string& name) : m_lock(s_tzMutex)
    {
        if (const char* old = std::getenv("TZ")) {
            m_hadOld = true;
            m_old = old;
        }
        ::setenv("TZ", (":" + name).c_str(), 1);
        ::tzset();
    }
    ~TzScope()
    {
        if (m_hadOld)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::lock_guard<std::mutex> m_lock;
    bool m_hadOld = false;
    std::string m_old;
};

TimeZone::Civil civilOf(const std::tm& t)
{
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday};
}

}  // namespace

std::expected<TimeZone, std::string> TimeZone::load(const std::string& name)
{
    TimeZone z;
    if (name.empty() || name == "UTC") {
        z.m_name = "UTC";
        return z;
    }
    if (!saneName(name))
        return std::unexpected("unknown time zone " + name);
    std::ifstream f(zoneDir() + "/" + name, std::ios::binary);
    char magic[4] = {};
    // The C library does not report an unreadable zone but falls back to UTC, so a bad file has to
    // be found here.
    if (!f || !f.read(magic, 4) || std::memcmp(magic, "TZif", 4) != 0)
        return std::unexpected("unknown time zone " + name);
    z.m_name = name;
    z.m_utc = false;
    return z;
}

TimeZone::Civil TimeZone::toCivil(int64_t unixSeconds) const
{
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (m_utc) {
        ::gmtime_r(&t, &tm);
        return civilOf(tm);
    }
    // The path is built anew for each conversion, so TZDIR must keep the value it had in load.
    TzScope scope(zoneDir() + "/" + m_name);
    ::localtime_r(&t, &tm);
    return civilOf(tm);
}

int64_t TimeZone::fromCivil(int year, int month, int day, int hour, int minute, int second) const
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime decide whether summer time applies on that date.
    tm.tm_isdst = -1;
    if (m_utc)
        return static_cast<int64_t>(::timegm(&tm));
    TzScope scope(zoneDir() + "/" + m_name);
    return static_cast<int64_t>(::mktime(&tm));
}

}  // namespace kxsched
