/*
 * Builds the "geofence_alarm" command tree and its list, create, update and delete actions. An
 * alarm ties a geofence to a beacon tag or beacon group and carries a threshold, an invert flag
 * and a schedule stored as text. Schedule flags pass through parseActiveScheduleParams, which
 * returns a Schedule, and scheduleText then turns its record into the stored text. Create and
 * update check flags and schedule before connect, and backendClient is used after it. An update
 * compares the edited alarm with a copy, asks for confirmation and then patches.
 */
#include <cctype>
#include <chrono>
#include <cmath>

#include "commandtable.h"
#include "families.h"
#include "kxscheduling.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

const char* tf(bool v)
{
    return v ? "true" : "false";
}

// A duration such as "1h20m", "1.5s" or "-2ms"; a bare 0 too.
std::expected<std::chrono::nanoseconds, std::string> parseDuration(const std::string& text)
{
    // Prepared up front because several exits share it; a missing or unknown unit gets its own
    // message.
    const std::string invalid = "time: invalid duration " + quote(text);
    size_t i = 0;
    // The sign is read once and applied to the finished sum, so "-1h20m" means minus 80 minutes,
    // not minus one hour plus twenty minutes.
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Zero is the one number allowed without a unit, and since the sign is already skipped, "-0"
    // and "+0" pass as well.
    if (text.substr(i) == "0")
        return std::chrono::nanoseconds(0);
    if (i == text.size())
        return std::unexpected(invalid);
    // Nanoseconds per unit. Microseconds appear three times because the micro sign and the Greek
    // letter mu look alike but are different characters, and either may be typed.
    static const std::pair<const char*, long double> kUnits[] = {
        {"ns", 1.0L}, {"us", 1e3L}, {"\u00b5s", 1e3L}, {"\u03bcs", 1e3L}, {"ms", 1e6L},
        {"s", 1e9L},  {"m", 60e9L}, {"h", 3600e9L}};
    long double total = 0;
    // Each pass takes one number and its unit and adds them up. For "1h20m" the first pass adds 1
    // * 3600e9 and the second 20 * 60e9, giving 4800e9 ns, or 80 minutes.
    while (i < text.size()) {
        const size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        const size_t intEnd = i;
        size_t fracEnd = i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                ++i;
            fracEnd = i;
        }
        // Requires a digit on at least one side of the point, so ".5s" and "5.s" pass while ".s"
        // and "h" fail. It must come before std::stold, which throws when it finds no number.
        if (intEnd == start && (fracEnd <= intEnd + 1))
            return std::unexpected(invalid);
        const long double number = std::stold(text.substr(start, fracEnd - start));
        const size_t unitStart = i;
        // The unit runs up to the next digit or point, whatever the characters are. In "1h 20m" it
        // becomes "h " with the space, and in "1h-20m" it becomes "h-"; neither is in the table,
        // so spaces and inner signs are refused.
        while (i < text.size() && text[i] != '.' && !std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        const std::string unit = text.substr(unitStart, i - unitStart);
        if (unit.empty())
            return std::unexpected("time: missing unit in duration " + quote(text));
        // Zero means "not found", which works because no unit in the table has a zero scale.
        long double scale = 0;
        for (const auto& [name, s] : kUnits)
            if (unit == name)
                scale = s;
        if (scale == 0)
            return std::unexpected("time: unknown unit " + quote(unit) + " in duration " + quote(text));
        total += number * scale;
        // Tested after each addition and before the cast, because converting a value that does not
        // fit into int64 is undefined. The limit is about 292 years: "2562047h" passes and
        // "2562048h" is refused.
        if (total > 9.223372036854775807e18L)
            return std::unexpected(invalid);
    }
    // The cast drops any fraction of a nanosecond, so "1.5ns" becomes 1 ns. Negating afterwards
    // cannot overflow, since the value is not negative at that point.
    const auto ns = static_cast<std::int64_t>(total);
    return std::chrono::nanoseconds(negative ? -ns : ns);
}

// Hour and minute of "15:04" or "3:04pm".
std::optional<std::pair<int, int>> parseStartTime(const std::string& text)
{
    // Reads one or two hour digits, a colon and exactly two minute digits, moving i past them. It
    // limits the minutes to 59 but not the hour, so "99:00" succeeds here and the callers must
    // check the hour and whatever follows.
    auto clock = [&](size_t& i, int& hour, int& minute) {
        size_t d = 0;
        hour = 0;
        while (i < text.size() && d < 2 && std::isdigit(static_cast<unsigned char>(text[i]))) {
            hour = hour * 10 + (text[i++] - '0');
            ++d;
        }
        if (d == 0 || i >= text.size() || text[i] != ':')
            return false;
        ++i;
        // The length test comes first so that both minute digits can be read without leaving the
        // text. "9:5" fails here.
        if (i + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[i])) ||
            !std::isdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        minute = (text[i] - '0') * 10 + (text[i + 1] - '0');
        i += 2;
        return minute <= 59;
    };
    int hour = 0, minute = 0;
    size_t i = 0;
    // The 24-hour form must use up the whole text; "3:04pm" leaves two characters over and goes on
    // to the second attempt.
    if (clock(i, hour, minute) && i == text.size() && hour <= 23)
        return std::pair{hour, minute};
    // The first attempt has moved i, so it goes back to the start; clock resets the hour itself.
    i = 0;
    if (clock(i, hour, minute) && hour <= 12 && i + 2 == text.size()) {
        const std::string half = text.substr(i);
        // Noon and midnight are the special cases: "3:04pm" gives 15:04, "12:10pm" stays 12:10 and
        // "12:10am" becomes 0:10. The suffix must be lower case and follow the minutes directly.
        if (half == "pm")
            return std::pair{hour < 12 ? hour + 12 : hour, minute};
        if (half == "am")
            return std::pair{hour == 12 ? 0 : hour, minute};
    }
    return std::nullopt;
}

// Result of reading the schedule flags. The record alone cannot tell "no flags given" from
// "schedule switched off", because both leave it at its default; given makes that difference.
struct Schedule
{
    bool given = false;
    kxsched::KXScheduling record;
};

// Reads the schedule flags: raw JSON, or weekdays with a start and a duration, or none.
std::expected<Schedule, std::string> parseActiveScheduleParams(Context& c)
{
    const bool none = c.IsSet("no-active-schedule");
    const bool raw = c.IsSet("active-schedule-raw");
    const bool weekdays = c.IsSet("active-schedule-weekdays");
    const bool start = c.IsSet("active-schedule-start");
    const bool duration = c.IsSet("active-schedule-duration");
    Schedule out;
    // Switching the schedule off counts as giving one: given is true and the record stays default,
    // so an update replaces the stored schedule instead of leaving it alone.
    if (none) {
        if (raw || weekdays || start || duration) {
            c.showHelp();
            return std::unexpected("param --no-active-schedule may not be combined with other active-schedule params");
        }
        out.given = true;
        return out;
    }
    // With no schedule flag at all, given stays false. Create then stores an empty text, and
    // update leaves the alarm's schedule as it was.
    if (!raw && !weekdays && !start && !duration)
        return out;
    const kxsched::Config config;
    if (raw) {
        if (weekdays || start || duration) {
            c.showHelp();
            return std::unexpected("param --active-schedule-raw may not be combined with other active-schedule params");
        }
        // The call yields a record and an error that are tested separately. Without a record there
        // is nothing to copy, and error may be empty, hence the fallback message.
        auto [record, error] = kxsched::KXScheduling::NewFromString(c.String("active-schedule-raw"), config);
        if (!record)
            return std::unexpected(error.value_or("unreadable schedule"));
        out.given = true;
        out.record = *record;
        // A record that arrives together with an error is still refused; the values already placed
        // in out are dropped with it.
        if (error)
            return std::unexpected(*error);
        return out;
    }
    // The three flags describe one schedule between them, so any one or two of them are refused
    // rather than completed with defaults.
    if (!(weekdays && start && duration)) {
        c.showHelp();
        return std::unexpected("need to provide --active-schedule-weekdays  --active-schedule-start and "
                               "--active-schedule-duration params together");
    }
    const auto at = parseStartTime(c.String("active-schedule-start"));
    if (!at)
        return std::unexpected("unable to parse --active-schedule-start param; must be in hh:mm format");
    auto length = parseDuration(c.String("active-schedule-duration"));
    if (!length)
        return std::unexpected("unable to parse --active-schedule-duration param: " + length.error());
    // Builds the record from its parts. Weekdays "12345", start "3:04pm" and duration "1h20m" give
    // Monday to Friday, OnAtHour 15, OnAtMinute 4 and a length of 80 minutes.
    kxsched::KXScheduling r;
    r.RepeatWeekdays = kxsched::Weekdays(c.String("active-schedule-weekdays"));
    r.ScheduleType = 2;
    r.OnAtHour = at->first;
    r.OnAtMinute = at->second;
    r.OnForDuration = kxsched::Duration{*length};
    // The record is configured before it is copied into out, so the copy includes anything
    // configure sets on it. Validate runs last, and a failure there returns the error in place of
    // the schedule.
    if (auto ok = r.configure(config); !ok)
        return std::unexpected(ok.error());
    out.given = true;
    out.record = r;
    if (auto ok = r.Validate(); !ok)
        return std::unexpected(ok.error());
    return out;
}

// Used for the two heading lines, where all nine columns are strings. The rows have a separate
// format because the threshold is printed as a number, so a change to the columns has to be made
// in both.
const char* const kAlarmHeader = "%-11s  %-11s %-20s  %-11s %-11s %-8s %-15s %-15s %s\n";

void listGeofenceAlarmHeader()
{
    log.info(strf(kAlarmHeader, "id", "gf id", "gf name", "beacon tag", "beacon group", "enabled", "threshold count",
                  "invert_geofence", "active_schedule"));
    log.info(strf(kAlarmHeader, "--", "-----", "-------", "----------", "------------", "-------", "---------------",
                  "---------------", "---------------"));
}

// An alarm stores just the id of its geofence, so one extra request per alarm fetches the name.
// The first failed lookup ends the listing with an error, after the earlier rows have been logged.
Done listGeofenceAlarms(const std::vector<models::GeofenceAlarm>& alarms)
{
    for (const auto& a : alarms) {
        auto gf = backendClient->GetGeofence(a.GeofenceID.String());
        if (!gf)
            return std::unexpected("backendClient.GetGeofence failed: " + gf.error().message());
        log.info(strf("%-11s  %-11s %-20s  %-11s %-11s  %-8s %15lld %-15s %s\n", a.ID.String().c_str(),
                      gf->ID.String().c_str(), gf->Name.c_str(), a.BeaconTagID.String().c_str(),
                      a.BeaconGroupID.String().c_str(), tf(a.Enabled), static_cast<long long>(a.ThresholdCount),
                      tf(a.InvertGeofence), a.ActiveSchedule.String().c_str()));
    }
    return {};
}

ActionResult geofenceAlarmListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    solvane::client::Query query;
    // The filter is added just for a non-empty site id; otherwise the query stays empty.
    if (const std::string site = c.String("site-id"); !site.empty())
        query["site_id"] = {site};
    std::vector<models::GeofenceAlarm> alarms;
    if (auto ok = backendClient->get("GetGeofenceAlarms", "geofence_alarms", query, alarms); !ok)
        return exitError(ok.error().message());
    log.info("\nGeofenceAlarms:");
    listGeofenceAlarmHeader();
    if (auto ok = listGeofenceAlarms(alarms); !ok)
        return exitError(ok.error());
    return {};
}

// An identifier flag: empty, "null" or undecodable text leaves it unset.
api::ResourceID optionalID(const std::string& text)
{
    auto id = api::ResourceIDFromString(text);
    return id ? *id : api::ResourceID{};
}

// Checks the geofence, looks for an existing alarm with the same target, posts the new one and
// returns it as the server stored it. The schedule must already be in its stored text form, with
// an empty text for none. Needs a connected backendClient.
std::expected<models::GeofenceAlarm, std::string> createGeofenceAlarm(const std::string& geofenceID,
                                                                      const api::ResourceID& labelID,
                                                                      const api::ResourceID& groupID, bool enabled,
                                                                      std::int64_t threshold, bool invert,
                                                                      const std::string& schedule)
{
    auto checked = idArgument(geofenceID, "geofence id");
    if (!checked)
        return std::unexpected(checked.error());
    auto gf = backendClient->GetGeofence(*checked);
    if (!gf) {
        log.error("Failed to find Geofence " + geofenceID);
        return std::unexpected(gf.error().message());
    }
    std::vector<models::GeofenceAlarm> existing;
    if (auto ok = backendClient->get("GetGeofenceAlarms", "geofence_alarms", {{"geofence_id", {geofenceID}}}, existing);
        !ok)
        return std::unexpected("err on GET: " + ok.error().message());
    // Both ids must match for an alarm to count as a duplicate. Unset ids are compared through
    // their text too, so an alarm for tag T clashes with another for T without a group, but not
    // with one for a group.
    for (const auto& a : existing)
        if (a.BeaconGroupID.String() == groupID.String() && a.BeaconTagID.String() == labelID.String())
            return std::unexpected(strf("error: an geofence_alarm with the geofence %s [%s] and "
                                        "assettaglabel/assettaggroup [%s/%s] already exists",
                                        quote(gf->Name).c_str(), geofenceID.c_str(), labelID.String().c_str(),
                                        groupID.String().c_str()));
    models::GeofenceAlarm a;
    a.GeofenceID = gf->ID;
    a.BeaconTagID = labelID;
    a.BeaconGroupID = groupID;
    a.Enabled = enabled;
    a.ThresholdCount = threshold;
    a.InvertGeofence = invert;
    a.ActiveSchedule.Text = schedule;
    auto doc = api::marshalText(a);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("geofence_alarms", *doc);
    if (!reply)
        return std::unexpected("err on POST: " + reply.error().message());
    // Any status but 201 is an error, and the response body is added to the message because it may
    // explain the refusal.
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"geofence_alarms\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // Decoding into a brings in the ID given by the server, which the log line below prints. The
    // POST has been accepted by then, so an error at this point does not mean that no alarm was
    // created.
    if (auto ok = api::unmarshalText(reply->body, a); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created geofence_alarm [%s] for geofence %s [%s]", a.ID.String().c_str(), quote(gf->Name).c_str(),
                  geofenceID.c_str()));
    return a;
}

// The schedule written as the JSON text an alarm stores.
std::expected<std::string, std::string> scheduleText(const Schedule& s)
{
    // A default record is written out as well, so --no-active-schedule stores whatever Marshal
    // produces for it, not the empty text used when no schedule flag was given.
    return s.record.Marshal();
}

// Flags, threshold and schedule are all checked before connect, so mistakes on the command line
// show up without a server. Checking the geofence id text is left to createGeofenceAlarm.
ActionResult createGeofenceAlarmAction(Context& c)
{
    if (!c.IsSet("geofence-id")) {
        c.showHelp();
        return exitError(red("A parameter is missing"));
    }
    // Counting the targets catches both wrong cases with one test, and the message can say whether
    // 0 or 2 were given.
    const int targets = (c.IsSet("assettaglabel-id") ? 1 : 0) + (c.IsSet("assettaggroup-id") ? 1 : 0);
    if (targets != 1) {
        c.showHelp();
        return exitError(red(strf("Need exactly one of parameters assettaglabel-id and assettaggroup-id, but %d were "
                                  "given",
                                  targets)));
    }
    const std::string geofenceID = c.String("geofence-id");
    // Both are converted without asking which flag was given: optionalID turns an empty text into
    // an unset id, so the flag left out leaves its side of the alarm unset.
    const api::ResourceID labelID = optionalID(c.String("assettaglabel-id"));
    const api::ResourceID groupID = optionalID(c.String("assettaggroup-id"));
    const bool enabled = c.Bool("enabled");
    const bool invert = c.Bool("invert-geofence");
    // A missing flag means 1, the smallest value the check below accepts; 0 and negative numbers
    // are refused.
    const std::int64_t threshold = c.IsSet("threshold-count") ? c.Int64("threshold-count") : 1;
    if (threshold < 1) {
        c.showHelp();
        return exitError(red("Threshold-count must be >=1"));
    }
    auto schedule = parseActiveScheduleParams(c);
    if (!schedule)
        return exitError(red(schedule.error()));
    // Stays empty unless a schedule flag was given, and createGeofenceAlarm stores it as it is.
    std::string text;
    if (schedule->given) {
        auto t = scheduleText(*schedule);
        if (!t)
            return exitError(red(t.error()));
        text = *t;
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto alarm = createGeofenceAlarm(geofenceID, labelID, groupID, enabled, threshold, invert, text);
    if (!alarm)
        return exitError(alarm.error());
    print("*** New geofence_alarm was created\n");
    return {};
}

// A truth-value text of the update flags.
std::expected<bool, std::string> truthText(const std::string& text)
{
    // The match is exact, with no trimming or case folding: "true", "True" and "TRUE" pass, while
    // "tRUE", "yes" and an empty text end in the error.
    for (const char* t : {"1", "t", "T", "TRUE", "true", "True"})
        if (text == t)
            return true;
    for (const char* f : {"0", "f", "F", "FALSE", "false", "False"})
        if (text == f)
            return false;
    return std::unexpected("strconv.ParseBool: parsing " + quote(text) + ": invalid syntax");
}

// Changes just the fields whose flags were given; the rest keep the values fetched from the
// server. The alarm's target and its geofence cannot be changed here.
ActionResult updateGeofenceAlarmAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    // Checked just when the flag is present, since leaving it out means keeping the stored
    // threshold.
    if (c.IsSet("threshold-count") && c.Int64("threshold-count") < 1) {
        c.showHelp();
        return exitError(red("Threshold-count must be >=1"));
    }
    auto schedule = parseActiveScheduleParams(c);
    if (!schedule)
        return exitError(red(schedule.error()));
    auto aid = idArgument(c.Arg(0), "geofence_alarm id");
    if (!aid)
        return exitError(aid.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto alarm = backendClient->GetGeofenceAlarm(*aid);
    if (!alarm)
        return exitError(alarm.error().message());
    // Must be copied before any flag is applied, because it is the reference for the "no changes"
    // test and the "From" half of the prompt.
    const models::GeofenceAlarm before = *alarm;
    // Pointers to members let one loop handle both flags. A flag that was not given is skipped, so
    // it cannot be mistaken for false; another boolean field needs just one more pair here and its
    // flag in the command.
    for (const auto& [flag, field] : {std::pair{"enabled", &models::GeofenceAlarm::Enabled},
                                      std::pair{"invert-geofence", &models::GeofenceAlarm::InvertGeofence}}) {
        if (!c.IsSet(flag))
            continue;
        auto v = truthText(c.String(flag));
        if (!v) {
            log.error(red("Failed to convert " + c.String(flag) + " to a boolean"));
            return exitError(v.error());
        }
        (*alarm).*field = *v;
    }
    if (c.IsSet("threshold-count"))
        alarm->ThresholdCount = c.Int64("threshold-count");
    // Without schedule flags the stored text is left untouched. With --no-active-schedule given is
    // true, so the text is replaced by the default record's form.
    if (schedule->given) {
        auto t = scheduleText(*schedule);
        if (!t)
            return exitError(red(t.error()));
        alarm->ActiveSchedule.Text = *t;
    }
    if (*alarm == before) {
        log.info("No changes requested");
        return {};
    }
    const std::string id = alarm->ID.String();
    // Lists old and new values of all four editable fields, changed or not, so the arguments must
    // stay in the order of the format string. The casts to long long match %lld.
    if (!userConfirm(strf("Are you sure you want to update geofence_alarm %s\nFrom enabled: %s, threshold-count: %lld, "
                          "invert-geofence: %s, active-schedule: %s\nTo:  enabled: %s, threshold-count: %lld, "
                          "invert-geofence: %s, active-schedule: %s (y/n)? ",
                          id.c_str(), tf(before.Enabled), static_cast<long long>(before.ThresholdCount),
                          tf(before.InvertGeofence), before.ActiveSchedule.String().c_str(), tf(alarm->Enabled),
                          static_cast<long long>(alarm->ThresholdCount), tf(alarm->InvertGeofence),
                          alarm->ActiveSchedule.String().c_str()))) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchGeofenceAlarm(*alarm); !ok)
        return exitError(ok.error());
    log.info("Updated " + id);
    return {};
}

// Fetches the alarm before asking, so an unknown id fails without a prompt, and the id shown and
// deleted is the one on the fetched record.
ActionResult deleteGeofenceAlarmAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto aid = idArgument(c.Arg(0), "geofence_alarm id");
    if (!aid)
        return exitError(aid.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto alarm = backendClient->GetGeofenceAlarm(*aid);
    if (!alarm)
        return exitError(alarm.error().message());
    const std::string id = alarm->ID.String();
    if (!userConfirm("Are you sure you want to delete geofence_alarm [" + id + "] (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("geofence_alarms/" + id); !ok)
        return exitError(ok.error());
    log.info("Deleted GeofenceAlarm [" + id + "]");
    return {};
}

// Create and update share these five flags because both call parseActiveScheduleParams, which
// reads them by these names. Which flags may be combined is decided there, not here.
void addScheduleFlags(CLI::App& sub)
{
    using CT = CommandTable;
    CT::addSwitch(sub, "no-active-schedule", {"nas"}, "disabled schedule");
    CT::addTextFlag(sub, "active-schedule-raw", {"asr"}, "raw JSON schedule");
    CT::addTextFlag(sub, "active-schedule-weekdays", {"asw"}, "list of weekdays, 0=Sun, 6=Sat, e.g. 12345");
    CT::addTextFlag(sub, "active-schedule-start", {"ass"}, "start time in hh:mm format, e.g. 15:04 or 3:04pm");
    CT::addTextFlag(sub, "active-schedule-duration", {"asd"}, "duration string, e.g. 1h20m");
}

}  // namespace

// Connects the subcommands to their actions. Flag names must match the strings the actions look
// up, and update and delete take the alarm id as their one positional argument.
CLI::App_p geofenceAlarmCommand()
{
    using CT = CommandTable;
    auto command = CT::newCommand("geofence_alarm", "geofence_alarm commands", {"ga"});
    auto* list = CT::addSubcommand(*command, "list", "print a list of all geofence_alarms", {"l"});
    CT::addTextFlag(*list, "site-id", {"sid"}, "restrict list by site id (required)");
    CT::setAction(*list, geofenceAlarmListAction);

    auto* create = CT::addSubcommand(*command, "create", "create an geofence_alarm", {"c"});
    CT::addTextFlag(*create, "geofence-id", {"gid"}, "geofence id (required)");
    CT::addTextFlag(*create, "assettaglabel-id", {"atl"}, "asset tag label id (i.e. beacon tag id)");
    CT::addTextFlag(*create, "assettaggroup-id", {"atg"}, "asset tag group id (i.e. beacon group id)");
    // A switch is enough here, as a new alarm is simply not enabled without it.
    CT::addSwitch(*create, "enabled", {"e"}, "flag to enable alarm");
    CT::addIntFlag(*create, "threshold-count", {"tc"}, "threshold count", 1);
    CT::addSwitch(*create, "invert-geofence", {"i"}, "invert");
    addScheduleFlags(*create);
    CT::setAction(*create, createGeofenceAlarmAction);

    auto* update = CT::addSubcommand(*command, "update", "update an geofence_alarm's parameters", {"u"});
    // Takes a text instead of a switch, so that an update can tell "set to false" from "leave as
    // it is"; truthText reads the value. The same holds for invert-geofence.
    CT::addTextFlag(*update, "enabled", {"e"}, "flag to enable alarm");
    CT::addIntFlag(*update, "threshold-count", {"tc"}, "threshold count", 1);
    CT::addTextFlag(*update, "invert-geofence", {"i"}, "invert");
    addScheduleFlags(*update);
    CT::setAction(*update, updateGeofenceAlarmAction, "geofence_alarm_id");

    auto* del = CT::addSubcommand(*command, "delete", "delete a geofence_alarm");
    CT::setAction(*del, deleteGeofenceAlarmAction, "geofence_alarm_id");
    return command;
}

}  // namespace vntadmin
