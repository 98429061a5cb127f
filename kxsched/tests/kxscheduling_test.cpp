/*
 * Checks schedules from their JSON text through configuration and validation to the computed next
 * state change. Most schedules are built by NewFromString with a Config that carries the zone and
 * coordinates, since NextStateChange refuses to work without a location. Expected instants are
 * written as local wall times and converted by at(), so the clock tests also depend on TimeZone.
 * The sun test compares against almanac times with a tolerance, while the other tests expect exact
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "kxscheduling.h"
#include "suncalc.h"

using namespace kxsched;
using namespace std::chrono;

namespace {

// Local wall time in a zone as an instant.
Time at(const char* zone, int y, int mo, int d, int h, int mi, int s = 0)
{
    // The result is dereferenced unchecked, so the zone must exist in the time zone database of
    // the machine running the tests.
    auto z = TimeZone::load(zone);
    return Time(duration_cast<nanoseconds>(seconds(z->fromCivil(y, mo, d, h, mi, s))));
}

// For schedules expected to decode and configure without error; tests of failing input call
// NewFromString themselves.
KXScheduling configured(const std::string& json, const char* zone = "Europe/Berlin", double lat = 0, double lng = 0)
{
    auto [r, err] = KXScheduling::NewFromString(json, Config{nullptr, zone, lat, lng, 0});
    EXPECT_TRUE(r.has_value());
    // The streamed text is evaluated only when the expectation fails, so err holds a value
    // whenever it is dereferenced.
    EXPECT_FALSE(err) << *err;
    return *r;
}

// Keeps the message texts in call order and drops level and fields, so a test can ask which
// calculation step logged last.
struct CountingLogger : SchedLogger
{
    std::vector<std::string> messages;
    void log(Level, std::string_view message, const Fields&) override { messages.emplace_back(message); }
};

}  // namespace

TEST(KXScheduling, JsonForms)
{
    // The same empty object gives two results: Unmarshal leaves the schedule type at -1, while
    // Scan into a fresh record yields 0.
    auto empty = KXScheduling::Unmarshal("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ScheduleType, -1);
    KXScheduling scanned;
    ASSERT_TRUE(scanned.Scan(std::vector<uint8_t>{'{', '}'}));
    EXPECT_EQ(scanned.ScheduleType, 0);
    // Scan accepts the byte vector alternative; a string is refused even when its text is valid
    // JSON.
    EXPECT_FALSE(scanned.Scan(std::string("{}")));
    EXPECT_FALSE(scanned.Scan(int64_t{3}));

    KXScheduling s;
    s.ScheduleType = 2;
    s.OnAtHour = 18;
    s.OnAtMinute = 30;
    s.OnForDuration = Duration{seconds(5400)};
    s.RepeatWeekdays = Weekdays("12345");
    // The duration is written in whole seconds, and members still at zero or false, such as the
    // off time, are left out.
    EXPECT_EQ(*s.Marshal(),
              R"({"repeat_weekdays":"12345","schedule_type":2,"on_at_hour":18,"on_at_minute":30,"on_for_duration_sec":5400})");
    auto bytes = s.Value();
    ASSERT_TRUE(bytes);
    KXScheduling back;
    ASSERT_TRUE(back.Scan(*bytes));
    EXPECT_EQ(*back.Marshal(), *s.Marshal());

    KXScheduling midnight;
    midnight.ScheduleType = 1;
    // An on time of 0:00 is left out like any zero. Reading it back gives the same time because
    // the members default to 0.
    EXPECT_EQ(*midnight.Marshal(), R"({"schedule_type":1})");

    // Fractions are cut toward zero, not rounded: 90.9 s becomes 90 and -90.9 s becomes -90.
    s.OnForDuration = Duration{milliseconds(90900)};
    EXPECT_NE(s.Marshal()->find("\"on_for_duration_sec\":90"), std::string::npos);
    s.OnForDuration = Duration{milliseconds(-90900)};
    EXPECT_NE(s.Marshal()->find("\"on_for_duration_sec\":-90"), std::string::npos);

    // Keys match without regard to case, unknown keys are ignored, and null leaves the optional
    // duration unset.
    auto mixed = KXScheduling::Unmarshal(
        R"({"Schedule_Type":0,"ON_AT_SUNSET":true,"on_at_offset":-1800,"unknown":1,"on_for_duration_sec":null})");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->ScheduleType, 0);
    EXPECT_TRUE(mixed->OnAtSunset);
    EXPECT_EQ(mixed->OnAtOffset, -1800);
    EXPECT_FALSE(mixed->OnForDuration);

    // Each of these must fail in decoding: a fractional duration, wrong value types, cut-off text
    // and an array at the top level.
    for (const char* bad : {R"({"on_for_duration_sec":1.5})", R"({"schedule_type":"2"})", R"({"on_at_sunset":1})",
                            R"({"repeat_weekdays":12})", "{", "[]"})
        EXPECT_FALSE(KXScheduling::Unmarshal(bad)) << bad;

    // An unknown zone is a configuration error, so the decoded record still comes back, but
    // without a location.
    auto [rec, err] = KXScheduling::NewFromString(R"({"schedule_type":2})", Config{nullptr, "Mars/Olympus", 0, 0, 0});
    ASSERT_TRUE(rec);
    EXPECT_TRUE(err);
    EXPECT_FALSE(rec->location());
    auto [none, decodeErr] = KXScheduling::NewFromString("{", Config{});
    EXPECT_FALSE(none);
    EXPECT_TRUE(decodeErr);
    // Names with ".." parts are refused before a path is built from them.
    EXPECT_FALSE(TimeZone::load("../../etc/passwd"));
}

TEST(KXScheduling, Validation)
{
    struct Case
    {
        const char* json;
        int flag;
        const char* error;  // nullptr: valid
    };
    // With flag 1, types 0 and 1 are unsupported while -1 stays valid. An off hour of 99 passes
    // for type 1, so that range is not checked there. "0167" is valid although 0 and 7 both mean
    // Sunday, because only a repeated character counts as excessive: "11" leaves one "1" over.
    const Case cases[] = {
        {R"({"schedule_type":3})", 0, "unknown ScheduleType"},
        {R"({"schedule_type":-2})", 0, "unknown ScheduleType"},
        {R"({"schedule_type":0})", 1, "unsupported ScheduleType"},
        {R"({"schedule_type":1})", 1, "unsupported ScheduleType"},
        {R"({"schedule_type":-1})", 1, nullptr},
        {R"({"schedule_type":1,"off_at_hour":99})", 0, nullptr},
        {R"({"schedule_type":2,"on_at_hour":-1})", 0, "OnAtHour outside of valid range"},
        {R"({"schedule_type":2,"on_at_hour":24})", 0, "OnAtHour outside of valid range"},
        {R"({"schedule_type":2,"on_at_minute":60})", 0, "OnAtMinute outside of valid range"},
        {R"({"schedule_type":2,"on_for_duration_sec":-1})", 0, "OnForDuration outside of valid range"},
        {R"({"schedule_type":2,"on_at_hour":18,"on_at_minute":30})", 0, nullptr},
        {R"({"schedule_type":2,"repeat_weekdays":"0167"})", 0, nullptr},
        {R"({"schedule_type":2,"repeat_weekdays":"11"})", 0,
         "Found excessive/unsupported characters \"1\" in Weekday string \"11\""},
        {R"({"schedule_type":2,"repeat_weekdays":"1,2"})", 0,
         "Found excessive/unsupported characters \",\" in Weekday string \"1,2\""},
        {R"({"schedule_type":2,"repeat_weekdays":"8"})", 0,
         "Found excessive/unsupported characters \"8\" in Weekday string \"8\""},
    };
    for (const Case& c : cases) {
        auto [r, err] = KXScheduling::NewFromString(c.json, Config{nullptr, "", 0, 0, c.flag});
        ASSERT_TRUE(r) << c.json;
        auto v = r->Validate();
        if (c.error)
            EXPECT_EQ(v ? std::string("<valid>") : v.error(), c.error) << c.json;
        else
            EXPECT_TRUE(v) << c.json << ": " << v.error();
    }
    // Sunday may be written or asked as 0 or 7, and either form matches the other. An 8 does not
    // match even when the text contains it.
    EXPECT_TRUE(Weekdays("7").MatchWeekday(0));
    EXPECT_TRUE(Weekdays("0").MatchWeekday(7));
    EXPECT_FALSE(Weekdays("").MatchWeekday(3));
    EXPECT_FALSE(Weekdays("12345678").MatchWeekday(8));
}

TEST(KXScheduling, ClockScheduleAcrossMidnight)
{
    // 2026-12-14 is a Monday.
    const char* z = "Europe/Berlin";
    // The weekday belongs to the on time. Monday's run lasts until Tuesday 6:00, so Tuesday 5:00
    // is still on although Tuesday is not a chosen day. The on instant itself already counts as
    // on, and after the run the next change is a week later, on the 21st.
    auto s = configured(R"({"schedule_type":1,"repeat_weekdays":"1","on_at_hour":22,"off_at_hour":6})", z);
    struct Case
    {
        Time asked;
        bool on;
        bool nextState;
        Time next;
    };
    const Case cases[] = {
        {at(z, 2026, 12, 14, 23, 0), true, false, at(z, 2026, 12, 15, 6, 0)},
        {at(z, 2026, 12, 15, 5, 0), true, false, at(z, 2026, 12, 15, 6, 0)},
        {at(z, 2026, 12, 15, 7, 0), false, true, at(z, 2026, 12, 21, 22, 0)},
        {at(z, 2026, 12, 14, 22, 0), true, false, at(z, 2026, 12, 15, 6, 0)},
        {at(z, 2026, 12, 14, 21, 59), false, true, at(z, 2026, 12, 14, 22, 0)},
    };
    for (const Case& c : cases) {
        auto sc = s.NextStateChange(c.asked);
        ASSERT_TRUE(sc) << sc.error();
        EXPECT_EQ(sc->CurrentTime, c.asked);
        EXPECT_EQ(sc->CurrentState, c.on);
        EXPECT_EQ(sc->NextState, c.nextState);
        EXPECT_EQ(sc->NextTime, c.next);
    }

    // 108000 s are 30 hours, longer than the daily repeat. Monday's run would end on Wednesday at
    // 2:00, but Tuesday's on time at 20:00 comes first, so the next change is to on while the
    // state is already on.
    auto daily = configured(
        R"({"schedule_type":2,"repeat_weekdays":"0123456","on_at_hour":20,"on_for_duration_sec":108000})", z);
    auto sc = daily.NextStateChange(at(z, 2026, 12, 14, 21, 0));
    ASSERT_TRUE(sc);
    EXPECT_TRUE(sc->CurrentState);
    EXPECT_TRUE(sc->NextState);
    EXPECT_EQ(sc->NextTime, at(z, 2026, 12, 15, 20, 0));

    // Across the change to summer time: 22:00 local both days.
    auto spring = configured(R"({"schedule_type":1,"repeat_weekdays":"0","on_at_hour":22,"off_at_hour":23})", z);
    // Adding 24 hours to Saturday 22:00 would give Sunday 23:00, because that night has one hour
    // less. The day has to be advanced in local time.
    auto next = spring.NextStateChange(at(z, 2027, 3, 27, 12, 0));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->NextTime, at(z, 2027, 3, 28, 22, 0));
}

TEST(KXScheduling, StateChangeErrors)
{
    KXScheduling unconfigured;
    unconfigured.ScheduleType = 1;
    EXPECT_EQ(unconfigured.NextStateChange(Time{}).error(), "no timeZoneLocation set");
    // Type -1 passes Validate but has no on or off times to calculate, so asking for a change is
    // an error.
    auto none = configured(R"({"schedule_type":-1,"repeat_weekdays":"1"})");
    EXPECT_EQ(none.NextStateChange(Time{}).error(), "unsupported ScheduleType -1");
    auto log = std::make_shared<CountingLogger>();
    auto [empty, err] = KXScheduling::NewFromString(R"({"schedule_type":1})", Config{log, "UTC", 0, 0, 0});
    EXPECT_EQ(empty->NextStateChange(Time{}).error(), "no match in RepeatWeekdays");
    // Stops the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(log->messages.empty());
    EXPECT_EQ(log->messages.back(), "LastClockOnTime");
}

// Published sunrise and sunset times (local clock, to the minute).
TEST(KXScheduling, SunTimesAgreeWithPublishedValues)
{
    // Coordinates are positive to the north and east, unlike the westward longitude SunCalc takes.
    // The rise and set times are local clock times.
    struct Place
    {
        const char* what;
        const char* zone;
        double lat, lng;
        int y, m, d;
        int riseH, riseM, setH, setM;
    };
    const Place places[] = {
        {"London, summer solstice 2024", "Europe/London", 51.5074, -0.1278, 2024, 6, 20, 4, 43, 21, 21},
        {"London, winter solstice 2024", "Europe/London", 51.5074, -0.1278, 2024, 12, 21, 8, 4, 15, 53},
        {"New York, 20 June 2024", "America/New_York", 40.7128, -74.0060, 2024, 6, 20, 5, 25, 20, 31},
        {"Sydney, 21 June 2024", "Australia/Sydney", -33.8688, 151.2093, 2024, 6, 21, 7, 0, 16, 54},
        {"Decorah (Iowa), 1 September 2024", "America/Chicago", 43.3033, -91.7857, 2024, 9, 1, 6, 32, 19, 41},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        // On half an hour before sunset, off at sunrise: asked at noon, the next change is that sunset - 30 min.
        auto s = configured(R"({"schedule_type":0,"repeat_weekdays":"0123456","on_at_sunset":true,"on_at_offset":-1800})",
                            p.zone, p.lat, p.lng);
        auto noon = s.NextStateChange(at(p.zone, p.y, p.m, p.d, 12, 0));
        ASSERT_TRUE(noon) << noon.error();
        EXPECT_FALSE(noon->CurrentState);
        EXPECT_TRUE(noon->NextState);
        // Takes the offset of -1800 s back out. For London in June the change is expected near
        // 20:51, which gives a sunset near 21:21.
        auto sunset = noon->NextTime + minutes(30);
        EXPECT_LE(abs(duration_cast<seconds>(sunset - at(p.zone, p.y, p.m, p.d, p.setH, p.setM)).count()), 60);

        // Asked an hour after that sunset: on, off at the next morning's sunrise.
        auto evening = s.NextStateChange(sunset + hours(1));
        ASSERT_TRUE(evening) << evening.error();
        EXPECT_TRUE(evening->CurrentState);
        EXPECT_FALSE(evening->NextState);
        const Time published = at(p.zone, p.y, p.m, p.d + 1, p.riseH, p.riseM);
        // The published sunrise belongs to the day before, so the limit is two minutes to allow
        // for the shift from one day to the next.
        EXPECT_LE(abs(duration_cast<seconds>(evening->NextTime - published).count()), 120);

        // The same day's sunrise against the published value, within a minute.
        auto morning = configured(R"({"schedule_type":0,"repeat_weekdays":"0123456","off_at_sunset":true})", p.zone,
                                  p.lat, p.lng);
        auto before = morning.NextStateChange(at(p.zone, p.y, p.m, p.d, 0, 30));
        ASSERT_TRUE(before) << before.error();
        EXPECT_TRUE(before->NextState);
        EXPECT_LE(abs(duration_cast<seconds>(before->NextTime - at(p.zone, p.y, p.m, p.d, p.riseH, p.riseM)).count()),
                  60);
    }
    EXPECT_FALSE(SunCalc::sunriseUTC(2024, 6, 21, 78.2, -15.6));  // polar day in Svalbard
}
