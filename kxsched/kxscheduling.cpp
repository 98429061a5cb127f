/*
 * Decodes schedule records from JSON text or a database column, checks and writes them, and works
 * out when a schedule next switches. A record needs a time zone from configure before
 * NextStateChange can run. That method builds a Steps object, which looks for the last on, last
 * off and next on times and derives the current and next state from them. Type 0 follows the sun,
 * types 1 and 2 follow the clock. Errors travel as texts in std::expected.
 */
#include "kxscheduling.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "suncalc.h"

namespace kxsched {

nlohmann::json Duration::MarshalJSON() const
{
    return static_cast<int64_t>(value.count() / 1000000000);
}

std::expected<Duration, std::string> Duration::UnmarshalJSON(const nlohmann::json& j)
{
    if (!j.is_number_integer())
        return std::unexpected(std::string("json: cannot unmarshal ") + j.type_name() + " into a duration in seconds");
    // This is 9223372036 seconds, the largest count that still fits in 64 bits as nanoseconds.
    constexpr int64_t kMax = INT64_MAX / 1000000000;
    // Tested before the signed read: 18446744073709551615 would turn into -1 there and pass the
    // range check.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(kMax))
        return std::unexpected(std::string("json: duration out of range"));
    int64_t s = j.get<int64_t>();
    if (s > kMax || s < -kMax)
        return std::unexpected(std::string("json: duration out of range"));
    return Duration{std::chrono::seconds(s)};
}

using std::chrono::duration_cast;
using std::chrono::nanoseconds;
using std::chrono::seconds;

namespace {

constexpr nanoseconds kDay = std::chrono::hours(24);

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::expected<int64_t, std::string> readInt(const nlohmann::json& v, const std::string& key)
{
    if (!v.is_number_integer())
        return std::unexpected("json: cannot unmarshal " + std::string(v.type_name()) + " into field " + key +
                               " of type int");
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return std::unexpected("json: number out of range for field " + key);
    return v.get<int64_t>();
}

std::expected<bool, std::string> readBool(const nlohmann::json& v, const std::string& key)
{
    if (!v.is_boolean())
        return std::unexpected("json: cannot unmarshal " + std::string(v.type_name()) + " into field " + key +
                               " of type bool");
    return v.get<bool>();
}

std::string timeText(Time t)
{
    auto s = duration_cast<seconds>(t.time_since_epoch()).count();
    std::time_t tt = static_cast<std::time_t>(s);
    std::tm tm{};
    ::gmtime_r(&tt, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

int64_t unixSeconds(Time t)
{
    auto ns = t.time_since_epoch().count();
    // Division truncates toward zero, so times before 1970 need a step down: half a second before
    // the epoch gives 0 with a negative remainder, and the result is -1.
    int64_t s = ns / 1000000000;
    if (ns % 1000000000 < 0)
        --s;
    return s;
}

Time fromUnix(int64_t s)
{
    return Time(duration_cast<nanoseconds>(seconds(s)));
}

}  // namespace

// The steps of NextStateChange, sharing the record, its zone and the logger.
struct KXScheduling::Steps
{
    // Both are references, so a Steps object must not outlive the record and zone it works on.
    const KXScheduling& r;
    const TimeZone& zone;
    // Grows during a calculation, so that later log entries also show the times found so far.
    SchedLogger::Fields fields;

    void log(SchedLogger::Level level, std::string_view msg, SchedLogger::Fields extra = {}) const
    {
        if (!r.m_logger)
            return;
        SchedLogger::Fields all = fields;
        all.insert(all.end(), extra.begin(), extra.end());
        r.m_logger->log(level, msg, all);
    }

    std::string fail(std::string_view step, const std::string& err) const
    {
        log(SchedLogger::Level::Error, step, {{"err", err}});
        return err;
    }

    TimeZone::Civil civil(Time t) const { return zone.toCivil(unixSeconds(t)); }
    // The weekday is that of the site's zone; an instant on Friday evening in UTC can be Saturday
    // there.
    bool matches(Time t) const { return r.MatchRepeatWeekdays(static_cast<unsigned>(civil(t).weekday)); }

    // Keeps the local calendar day of the given instant and sets its clock. The offset is added
    // without carrying, so the 31st with offset 1 passes day 32 to fromCivil.
    Time atClock(Time day, int64_t hour, int64_t minute, int dayOffset = 0) const
    {
        auto c = civil(day);
        return fromUnix(zone.fromCivil(c.year, c.month, c.day + dayOffset, static_cast<int>(hour),
                                       static_cast<int>(minute), 0));
    }

    Time bod(Time t) const { return atClock(t, 0, 0); }

    // Sunrise or sunset of the calendar day that `day` starts, plus an offset in seconds.
    std::expected<Time, std::string> sunEvent(Time day, bool sunset, int64_t offset) const
    {
        // The local calendar date picks the sun event. The longitude goes to SunCalc with its sign
        // turned, and both calls must agree on that.
        auto c = civil(day);
        auto minutes = sunset ? SunCalc::sunsetUTC(c.year, c.month, c.day, r.m_lat, -r.m_long)
                              : SunCalc::sunriseUTC(c.year, c.month, c.day, r.m_lat, -r.m_long);
        if (!minutes)
            return std::unexpected(std::string("no ") + (sunset ? "sunset" : "sunrise") + " at the site on that day");
        std::tm tm{};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        // timegm reads the fields as UTC whatever the zone of the process, which fits minutes
        // counted from midnight UTC. With 1110.5 minutes and an offset of -600, the result is
        // 66030 seconds after that midnight.
        int64_t midnightUTC = static_cast<int64_t>(::timegm(&tm));
        auto eventSeconds = static_cast<int64_t>(std::trunc(*minutes * 60.0));
        return fromUnix(midnightUTC + eventSeconds + offset);
    }

    // The on time of the day holding t.
    std::expected<Time, std::string> onTimeOf(Time t) const
    {
        if (r.ScheduleType == 0)
            return sunEvent(bod(t), r.OnAtSunset, r.OnAtOffset);
        return atClock(t, r.OnAtHour, r.OnAtMinute);
    }

    // Today counts only if its weekday matches and its on time has been reached; otherwise the
    // search goes back day by day. A missing sun event on the chosen day ends the search with an
    // error instead of trying an older day.
    std::expected<Time, std::string> lastOnTime(Time L, const char* name, const char* failName)
    {
        if (matches(L)) {
            auto today = onTimeOf(L);
            if (!today)
                return std::unexpected(fail(failName, today.error()));
            log(SchedLogger::Level::Debug, name, {{"today_time", timeText(*today)}});
            if (L >= *today)
                return *today;
        }
        // Seven steps are needed for a single weekday: on a Monday at 07:00, a Monday schedule for
        // 08:00 last switched on a week ago.
        for (int k = 1; k <= 7; ++k) {
            Time prev = L - k * kDay;
            if (!matches(prev))
                continue;
            auto on = onTimeOf(prev);
            if (!on)
                return std::unexpected(fail(failName, on.error()));
            log(SchedLogger::Level::Debug, name, {{"prev_time", timeText(*on)}});
            return *on;
        }
        return std::unexpected(fail(failName, "no match in RepeatWeekdays"));
    }

    std::expected<Time, std::string> nextOnTime(Time L, const char* name, const char* failName)
    {
        if (matches(L)) {
            auto today = onTimeOf(L);
            if (!today)
                return std::unexpected(fail(failName, today.error()));
            // Equality counts, so when L is exactly the on time, lastOnTime and nextOnTime both
            // return L; clock has to tell this case apart.
            if (*today >= L) {
                log(SchedLogger::Level::Debug, name, {{"today_time", timeText(*today)}});
                return *today;
            }
        }
        for (int k = 1; k <= 7; ++k) {
            Time next = L + k * kDay;
            if (!matches(next))
                continue;
            auto on = onTimeOf(next);
            if (!on)
                return std::unexpected(fail(failName, on.error()));
            log(SchedLogger::Level::Debug, name, {{"next_time", timeText(*on)}});
            return *on;
        }
        return std::unexpected(fail(failName, "no match in RepeatWeekdays"));
    }

    std::expected<StateChange, std::string> clock(Time L)
    {
        auto lastOn = lastOnTime(L, "LastClockOnTime", "LastClockOnTime");
        if (!lastOn)
            return std::unexpected(lastOn.error());
        fields.push_back({"last_on_time", timeText(*lastOn)});

        Time lastOff;
        // Type 2 ends a fixed span after the on time and needs OnForDuration; type 1 uses a second
        // clock time.
        if (r.ScheduleType == 2) {
            if (!r.OnForDuration)
                return std::unexpected(fail("LastClockOffTime", "OnForDuration not set"));
            lastOff = *lastOn + r.OnForDuration->value;
        } else {
            lastOff = atClock(*lastOn, r.OffAtHour, r.OffAtMinute);
            // With on at 22:00 and off at 06:00, the off time of the same day lies before the on
            // time, so 06:00 of the next day is taken. Equal times stay equal and give an empty
            // span.
            if (lastOff < *lastOn)
                lastOff = atClock(*lastOn, r.OffAtHour, r.OffAtMinute, 1);
        }
        fields.push_back({"last_off_time", timeText(lastOff)});

        auto nextOn = nextOnTime(L, "NextClockOnTime", "NextClockOnTime");
        if (!nextOn)
            return std::unexpected(nextOn.error());
        fields.push_back({"next_on_time", timeText(*nextOn)});

        StateChange sc;
        sc.CurrentTime = L;
        sc.CurrentState = L >= *lastOn && lastOff > L;
        // A span may run past the next on time. With on daily at 08:00 for 30 hours, at 10:00 the
        // last off is tomorrow 14:00 but the next on is tomorrow 08:00, so the next change is
        // another "on". At exactly 08:00 nextOn equals L, and without the second test the next
        // change would be reported as now.
        if (sc.CurrentState && !(*nextOn < lastOff && *nextOn != L)) {
            sc.NextState = false;
            sc.NextTime = lastOff;
        } else {
            sc.NextState = true;
            sc.NextTime = *nextOn;
        }
        log(SchedLogger::Level::Debug, "NextClockStateChange");
        return sc;
    }

    std::expected<StateChange, std::string> astro(Time L)
    {
        auto lastOn = lastOnTime(L, "LastAstroOnTime", "LastAstroOnTime");
        if (!lastOn)
            return std::unexpected(lastOn.error());
        fields.push_back({"last_on_time", timeText(*lastOn)});

        // The off event is first taken from the day of the on event. For on at sunset and off at
        // sunrise it lies before the on time, so the sunrise of the next day is used.
        auto lastOff = sunEvent(bod(*lastOn), r.OffAtSunset, r.OffAtOffset);
        if (lastOff && *lastOff < *lastOn)
            lastOff = sunEvent(bod(*lastOn + kDay), r.OffAtSunset, r.OffAtOffset);
        if (!lastOff)
            return std::unexpected(fail("LastAstroOffTime", lastOff.error()));
        fields.push_back({"last_off_time", timeText(*lastOff)});

        auto nextOn = nextOnTime(L, "NextAstroOnTime", "NextAstroOnTime");
        if (!nextOn)
            return std::unexpected(nextOn.error());
        fields.push_back({"next_on_time", timeText(*nextOn)});

        StateChange sc;
        sc.CurrentTime = L;
        // On and off coincide, so there is no span to be in; only the next on time is reported,
        // with a warning in the log.
        if (*lastOn == *lastOff) {
            log(SchedLogger::Level::Warning, "last_on_time equals last_off_time");
            sc.NextState = true;
            sc.NextTime = *nextOn;
            return sc;
        }
        // An offset can keep the off time before the on time even a day later, as with on at
        // sunset and off at sunrise with -86400 seconds.
        if (*lastOn > *lastOff)
            return std::unexpected(fail("NextAstroStateChange", "last_on_time not before last_off_time"));
        sc.CurrentState = L >= *lastOn && *lastOff > L;
        sc.NextState = !sc.CurrentState;
        sc.NextTime = sc.CurrentState ? *lastOff : *nextOn;
        log(SchedLogger::Level::Debug, "NextAstroStateChange");
        return sc;
    }
};

// Writes the members found over r, so absent and null ones keep their values and unknown names are
// ignored. It stops at the first fault with r partly filled, which is why both callers decode into
// a record of their own and drop it on error.
std::expected<void, std::string> KXScheduling::decodeInto(const std::string& text, KXScheduling& r)
{
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded())
        return std::unexpected(std::string("invalid JSON in schedule"));
    if (doc.is_null())
        return {};
    if (!doc.is_object())
        return std::unexpected("json: cannot unmarshal " + std::string(doc.type_name()) + " into a schedule");
    for (const auto& [rawKey, v] : doc.items()) {
        // Names match in any letter case. If "Schedule_Type" and "schedule_type" both occur, the
        // second wins, because the object is walked in byte order and capitals sort first.
        const std::string key = lower(rawKey);
        if (v.is_null())
            continue;
        std::expected<void, std::string> ok;
        auto setInt = [&](int64_t& field) {
            auto x = readInt(v, key);
            if (!x)
                return std::expected<void, std::string>(std::unexpected(x.error()));
            field = *x;
            return std::expected<void, std::string>();
        };
        auto setBool = [&](bool& field) {
            auto x = readBool(v, key);
            if (!x)
                return std::expected<void, std::string>(std::unexpected(x.error()));
            field = *x;
            return std::expected<void, std::string>();
        };
        if (key == "repeat_weekdays") {
            if (!v.is_string())
                return std::unexpected("json: cannot unmarshal " + std::string(v.type_name()) +
                                       " into field repeat_weekdays of type string");
            r.RepeatWeekdays = Weekdays(v.get<std::string>());
        } else if (key == "schedule_type")
            ok = setInt(r.ScheduleType);
        else if (key == "on_at_sunset")
            ok = setBool(r.OnAtSunset);
        else if (key == "on_at_offset")
            ok = setInt(r.OnAtOffset);
        else if (key == "off_at_sunset")
            ok = setBool(r.OffAtSunset);
        else if (key == "off_at_offset")
            ok = setInt(r.OffAtOffset);
        else if (key == "on_at_hour")
            ok = setInt(r.OnAtHour);
        else if (key == "on_at_minute")
            ok = setInt(r.OnAtMinute);
        else if (key == "off_at_hour")
            ok = setInt(r.OffAtHour);
        else if (key == "off_at_minute")
            ok = setInt(r.OffAtMinute);
        else if (key == "on_for_duration_sec") {
            auto d = Duration::UnmarshalJSON(v);
            if (!d)
                return std::unexpected(d.error());
            r.OnForDuration = *d;
        }
        if (!ok)
            return ok;
    }
    return {};
}

std::expected<KXScheduling, std::string> KXScheduling::Unmarshal(const std::string& json)
{
    KXScheduling r;
    if (auto ok = decodeInto(json, r); !ok)
        return std::unexpected(ok.error());
    return r;
}

std::pair<std::optional<KXScheduling>, std::optional<std::string>> KXScheduling::NewFromString(
    const std::string& json, const Config& config)
{
    auto r = Unmarshal(json);
    if (!r)
        return {std::nullopt, r.error()};
    auto c = r->configure(config);
    // An unloadable zone gives a record together with an error, while bad text gives no record at
    // all. A caller must look at the error even when it gets a record.
    return {std::move(*r), c ? std::nullopt : std::optional<std::string>(c.error())};
}

std::pair<KXScheduling, std::optional<std::string>> KXScheduling::NewFromExisting(const KXScheduling& record,
                                                                                  const Config& config)
{
    KXScheduling copy = record;
    auto c = copy.configure(config);
    return {std::move(copy), c ? std::nullopt : std::optional<std::string>(c.error())};
}

std::expected<void, std::string> KXScheduling::configure(const Config& config)
{
    // These two are set before the zone can fail, so after an error the logger and flag are new
    // but the location is the old one.
    m_logger = config.Logger;
    m_featureFlag = config.FeatureFlag;
    return setSiteLocation(config.TzLocation, config.Lat, config.Long);
}

std::expected<void, std::string> KXScheduling::setSiteLocation(const std::string& zone, double lat, double lng)
{
    // Loaded before anything is stored, so zone, latitude and longitude change together or not at
    // all.
    auto z = TimeZone::load(zone);
    if (!z)
        return std::unexpected(z.error());
    m_location = *z;
    m_lat = lat;
    m_long = lng;
    return {};
}

std::expected<std::string, std::string> KXScheduling::Marshal() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    if (!RepeatWeekdays.empty())
        j["repeat_weekdays"] = RepeatWeekdays.str();
    // Written even when 0, because 0 is a schedule type; the plain members around it are left out
    // at zero, false or empty.
    j["schedule_type"] = ScheduleType;
    if (OnAtSunset)
        j["on_at_sunset"] = true;
    if (OnAtOffset != 0)
        j["on_at_offset"] = OnAtOffset;
    if (OffAtSunset)
        j["off_at_sunset"] = true;
    if (OffAtOffset != 0)
        j["off_at_offset"] = OffAtOffset;
    if (OnAtHour != 0)
        j["on_at_hour"] = OnAtHour;
    if (OnAtMinute != 0)
        j["on_at_minute"] = OnAtMinute;
    // A set duration of 0 is written, so it stays distinct from no duration, which clock refuses
    // for type 2.
    if (OnForDuration)
        j["on_for_duration_sec"] = OnForDuration->MarshalJSON();
    if (OffAtHour != 0)
        j["off_at_hour"] = OffAtHour;
    if (OffAtMinute != 0)
        j["off_at_minute"] = OffAtMinute;
    try {
        // dump throws on text that is not valid UTF-8, which can come in through RepeatWeekdays.
        return j.dump();
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::expected<std::vector<uint8_t>, std::string> KXScheduling::Value() const
{
    auto text = Marshal();
    if (!text)
        return std::unexpected(text.error());
    return std::vector<uint8_t>(text->begin(), text->end());
}

std::expected<void, std::string> KXScheduling::Scan(const ColumnValue& value)
{
    const auto* bytes = std::get_if<std::vector<uint8_t>>(&value);
    if (!bytes)
        return std::unexpected(std::string("schedule column value is not a byte sequence"));
    // Decoding goes into a new record so that a fault leaves this one unchanged. Type 0 is set
    // first and holds when the text names no type. On success the whole record is replaced, site
    // settings included, so those have to be attached afterwards, as NewFromExisting does.
    KXScheduling fresh;
    fresh.ScheduleType = 0;
    if (auto ok = decodeInto(std::string(bytes->begin(), bytes->end()), fresh); !ok)
        return ok;
    *this = std::move(fresh);
    return {};
}

std::expected<void, std::string> KXScheduling::Validate() const
{
    // Type -1 passes here, but NextStateChange has no calculation for it and returns an error.
    if (ScheduleType < -1 || ScheduleType > 2)
        return std::unexpected(std::string("unknown ScheduleType"));
    if (m_featureFlag == 1 && ScheduleType != -1 && ScheduleType != 2)
        return std::unexpected(std::string("unsupported ScheduleType"));
    if (ScheduleType == 2) {
        if (OnAtHour < 0 || OnAtHour > 23)
            return std::unexpected(std::string("OnAtHour outside of valid range"));
        if (OnAtMinute < 0 || OnAtMinute > 59)
            return std::unexpected(std::string("OnAtMinute outside of valid range"));
        if (OnForDuration && OnForDuration->value.count() < 0)
            return std::unexpected(std::string("OnForDuration outside of valid range"));
    }
    return RepeatWeekdays.Validate();
}

// One NextStateChange call can ask this up to 16 times, 8 for the last on time and 8 for the next,
// and with a logger set each answer is logged.
bool KXScheduling::MatchRepeatWeekdays(unsigned weekday) const
{
    bool match = RepeatWeekdays.MatchWeekday(weekday);
    if (m_logger)
        m_logger->log(SchedLogger::Level::Debug, "MatchRepeatWeekdays",
                      {{"repeat_weekdays", RepeatWeekdays.str()},
                       {"weekday", std::to_string(weekday)},
                       {"match", match ? "true" : "false"}});
    return match;
}

std::expected<StateChange, std::string> KXScheduling::NextStateChange(Time curTime) const
{
    // Has to come before the zone is dereferenced for Steps below.
    if (!m_location)
        return std::unexpected(std::string("no timeZoneLocation set"));
    Steps steps{*this, *m_location, {{"cur_time", timeText(curTime)}}};
    steps.fields.push_back({"local_time", timeText(curTime)});
    if (ScheduleType == 0)
        return steps.astro(curTime);
    if (ScheduleType == 1 || ScheduleType == 2)
        return steps.clock(curTime);
    return std::unexpected("unsupported ScheduleType " + std::to_string(ScheduleType));
}

}  // namespace kxsched
