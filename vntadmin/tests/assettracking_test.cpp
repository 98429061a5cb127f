/*
 * Runs the vntadmin tool against a fake site backend and checks exit status, printed text and what
 * reaches the backend, for asset tags, geofences, geofence alarms and the groups and labels of
 * tags. A test seeds records straight into the backend's store, runs a command, then looks at the
 * request log, often through lastBody, or at the stored records. Alarm schedules are compared
 * after Python has read and normalised them. The request log carries over from run to run, so
 * tests that judge the requests of one run clear it first.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "beaconvendorpeer.h"
#include "output.h"
#include "sitebackend.h"
#include "sitestructure.h"
#include "testhome.h"

using vntadmin::strf;

namespace {

// Runs with extra environment beside the login password.
VntRun runWith(const SiteBackend& b, std::vector<std::string> args, std::map<std::string, std::string> env,
               const std::string& input = {})
{
    // Global options are only understood before the command name, so they go in front of whatever
    // the caller passed.
    args.insert(args.begin(), {"-s", b.backend.url(), "-o", "acme", "-u", "ann@example.com"});
    // Set last, so a VNTADMIN_PASSWORD given by the caller is replaced by the login password.
    env["VNTADMIN_PASSWORD"] = "pw";
    return runVntadmin(args, env, input);
}

// Walks the whole log and lets later matches overwrite earlier ones, so the newest body wins. An
// empty result means that no request matched or that the matching one had no body; a test can take
// it as a sign that nothing was written. The path is compared as a prefix: "beacons/" matches
// beacons/4661 but not beacon_groups.
std::string lastBody(const SiteBackend& b, const std::string& method, const std::string& pathPrefix)
{
    std::string body;
    for (const auto& r : b.backend.requests())
        if (r.method == method && r.path.starts_with("/api/v1/" + pathPrefix))
            body = r.body;
    return body;
}

// The active schedule of a request body as Python's JSON module reads it, keys sorted.
std::string scheduleByPython(const std::string& body)
{
    // The body travels in a file, since its quotes would be read by the shell if it stood on the
    // command line.
    const auto file = fwtest::freshDir("json") / "body.json";
    writeFile(file, body);
    // Sorted keys and tight separators give one text per value, so the key order chosen by the
    // tool does not matter. Integers and fractions stay apart: 4800.0 would be printed as such and
    // not equal 4800. If the body is empty or has no active_schedule, Python fails before printing
    // and the result is an empty string.
    const std::string cmd = "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
                            "print(json.dumps(d['data']['attributes']['active_schedule'], sort_keys=True, "
                            "separators=(',', ':')))\" " +
                            file.string();
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        // Each block is appended by its real length n, as buf is not null-terminated; a count of 0
        // at the end of the output stops the loop.
        while (size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        ::pclose(p);
    }
    // Python's print adds a newline that the expected texts do not have.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

}  // namespace

// An argument that can be read as a record id is taken as one; otherwise it is read as an instance
// number in decimal, hexadecimal or binary. 4660, 0x1234 and 0b1001000110100 are the same number
// and must all reach the tag "Hex".
TEST(VntadminAssetTag, NamedByRecordIdOrInstanceNumber)
{
    SiteBackend b;
    const std::string other = b.store->add("sites", {{"name", "Other"}}, {{"organization", b.orgID}});
    // 4661 is a record id text (no digit 0), 4660 is not.
    b.store->add("beacons", {{"name", "ById"}, {"eddystone_instance_id", 1}}, {{"site", b.siteID}}, "4661");
    const std::string hex = b.store->add("beacons", {{"name", "Hex"}, {"eddystone_instance_id", 0x1234}},
                                         {{"site", b.siteID}, {"beacon_group", b.rootGroupID}});
    // The largest 48-bit number, 2^48 - 1, is still accepted; the case 0x1000000000000 is one more
    // and must be refused as out of range.
    const std::string top = b.store->add("beacons", {{"name", "Top"}, {"eddystone_instance_id", 0xFFFFFFFFFFFFll}},
                                         {{"site", b.siteID}});
    // Shares its instance number with "There" on the other site, so 0x5678 is ambiguous until
    // --site_id narrows the search to one site.
    const std::string here = b.store->add("beacons", {{"name", "Here"}, {"eddystone_instance_id", 0x5678}},
                                          {{"site", b.siteID}});
    b.store->add("beacons", {{"name", "There"}, {"eddystone_instance_id", 0x5678}}, {{"site", other}});
    struct Case
    {
        std::vector<std::string> args;
        std::string patched;  // the record written, or the error expected
        bool ok;
    };
    // "4661" must reach the tag with that id although its instance number is 1, so a lookup by
    // number alone would miss it. The last three cases are an ambiguous number, one that is too
    // large and one with a dangling underscore.
    const Case cases[] = {
        {{"4661"}, "4661", true},
        {{"4660"}, hex, true},
        {{"0x1234"}, hex, true},
        {{"0b1001000110100"}, hex, true},
        {{"0xFFFFFFFFFFFF"}, top, true},
        {{"--site_id", b.siteID, "0x5678"}, here, true},
        {{"0x5678"}, "Multiple assetTags with instance_id = 0x5678 found.Try again with --site_id", false},
        {{"0x1000000000000"}, "strconv.ParseUint: parsing \"0x1000000000000\": value out of range", false},
        {{"12_"}, "strconv.ParseUint: parsing \"12_\": invalid syntax", false},
    };
    for (const auto& c : cases) {
        // Without this, lastBody would find the PATCH of an earlier case and a refused case would
        // seem to have written something.
        b.backend.clearLog();
        std::vector<std::string> args = {"assettag", "removegroup"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const VntRun r = b.run(args);
        const std::string body = lastBody(b, "PATCH", "beacons/");
        if (c.ok) {
            EXPECT_EQ(r.status, 0) << c.args.back() << r.err;
            // The id in the body shows which tag was chosen, which the exit status alone would not
            // tell.
            EXPECT_NE(body.find("\"id\":\"" + c.patched + "\""), std::string::npos) << c.args[0] << body;
            // The group goes as null, so that the backend drops it.
            EXPECT_NE(body.find("\"beacon_group\":{\"data\":null}"), std::string::npos) << body;
        } else {
            EXPECT_EQ(r.status, 1) << c.args[0];
            EXPECT_NE(r.err.find(c.patched), std::string::npos) << c.args[0] << r.err;
            // A refused argument must not lead to a PATCH on any tag.
            EXPECT_TRUE(body.empty());
        }
    }
    // "Hex" is the tag here that was seeded with a group, so it shows that the null in the request
    // really cleared the link.
    const auto record = *b.store->find("beacons", hex);
    // A missing relationship and one with an empty id both count as no group.
    EXPECT_EQ(record.one.count("beacon_group") ? record.one.at("beacon_group") : std::string(), "");
}

// Three runs on one tag: refused without a key, then looked up at the vendor and patched, then
// left alone because the stored values already match. The order matters, since the last run relies
// on what the second one stored.
TEST(VntadminAssetTag, AutovendorAsksTheVendorAndPatchesTheTag)
{
    SiteBackend b;
    fwpeer::BeaconVendorPeer vendor;
    vendor.setReply(200, "OK", R"({"devices":[{"uniqueId":"kx-abc1"}]})");
    // Eight hex digits, fewer than the twelve in the vendor query, so the query must show the
    // padding: 0xABCDEF12 becomes 0000abcdef12, in lower case.
    const std::string tag = b.store->add("beacons", {{"name", "Cart"}, {"eddystone_instance_id", 0xABCDEF12}},
                                         {{"site", b.siteID}});

    // Without a key nothing is asked of anyone.
    VntRun r = runWith(b, {"assettag", "autovendor", tag}, {{"VNTADMIN_KONTAKTIO_API_URL", vendor.url()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("need to set VNTADMIN_KONTAKTIO_API_KEY"), std::string::npos) << r.err;
    // The key is checked before the login, so neither the backend nor the vendor hears of this
    // run.
    EXPECT_EQ(b.backend.logins(), 0);
    EXPECT_TRUE(vendor.requests().empty());

    // The vendor address carries the extra path /v2/x here. The request below still goes to
    // /device, so the path of the configured address is replaced and not extended.
    r = runWith(b, {"assettag", "autovendor", "--force", "true", tag},
                {{"VNTADMIN_KONTAKTIO_API_KEY", "key-1"}, {"VNTADMIN_KONTAKTIO_API_URL", vendor.url() + "/v2/x"}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Getting Unique ID for asset tag " + tag + ": kx-abc1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Updated " + tag), std::string::npos);
    const auto requests = vendor.requests();
    // Stops the test here if there is no request, as the lines below index the first one.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    const std::string target = requests[0].target;
    // The colon in the query value may be sent plain or percent-encoded; both mean the same to a
    // server.
    EXPECT_TRUE(target == "/device?euid=f7826da6bc5b71e0893e:0000abcdef12" ||
                target == "/device?euid=f7826da6bc5b71e0893e%3A0000abcdef12")
        << target;
    EXPECT_EQ(requests[0].headers.at("accept"), "application/vnd.com.kontakt+json;version=10");
    EXPECT_EQ(requests[0].headers.at("api-key"), "key-1");
    const auto stored = *b.store->find("beacons", tag);
    // The vendor's uniqueId is stored as vendor_id, and beacon_type is set in the same run.
    EXPECT_EQ(stored.attributes["vendor_id"], "kx-abc1");
    EXPECT_EQ(stored.attributes["beacon_type"], 1);

    // Known already: nothing to write.
    b.backend.clearLog();
    r = runWith(b, {"assettag", "autovendor", tag},
                {{"VNTADMIN_KONTAKTIO_API_KEY", "key-1"}, {"VNTADMIN_KONTAKTIO_API_URL", vendor.url()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("No changes required"), std::string::npos) << r.out;
    // The run succeeds and says so, but a write that changes nothing must not be sent.
    EXPECT_EQ(b.writes(), 0);
}

// Creates one alarm for each way of giving a schedule and compares the JSON sent. 15:04 is split
// into hour 15 and minute 4, and 1h20m becomes 3600 + 1200 = 4800 seconds. No schedule flags,
// --nas and an empty raw object all give schedule_type -1. A raw object keeps its known keys,
// while the unknown "extra" is dropped.
TEST(VntadminGeofenceAlarm, SchedulesSentAsTheirJson)
{
    SiteBackend b;
    const std::string gf = b.store->add("geofences", {{"name", "Dock"}}, {{"area", b.areaID}});
    struct Case
    {
        std::vector<std::string> flags;
        // Keys in alphabetical order and without spaces, as scheduleByPython returns them.
        std::string json;
    };
    const Case cases[] = {
        {{"--asw", "12345", "--ass", "15:04", "--asd", "1h20m"},
         R"({"on_at_hour":15,"on_at_minute":4,"on_for_duration_sec":4800,"repeat_weekdays":"12345","schedule_type":2})"},
        {{}, R"({"schedule_type":-1})"},
        {{"--nas"}, R"({"schedule_type":-1})"},
        {{"--asr", "{}"}, R"({"schedule_type":-1})"},
        {{"--asr", R"({"schedule_type":7,"on_at_hour":3,"extra":1})"}, R"({"on_at_hour":3,"schedule_type":7})"},
    };
    // A geofence takes a label only once, so each case uses the next number: the five cases get
    // labels 2 to 6.
    int label = 2;
    for (const auto& c : cases) {
        b.backend.clearLog();
        std::vector<std::string> args = {"geofence_alarm", "create", "-gid", gf, "-atl", std::to_string(label++), "-e"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const VntRun r = b.run(args);
        ASSERT_EQ(r.status, 0) << testing::PrintToString(c.flags) << r.out << r.err;
        EXPECT_NE(r.out.find("*** New geofence_alarm was created\n"), std::string::npos);
        const std::string body = lastBody(b, "POST", "geofence_alarms");
        EXPECT_EQ(scheduleByPython(body), c.json) << testing::PrintToString(c.flags) << "\n" << body;
    }
    const auto alarms = b.store->all("geofence_alarms");
    // Checked before the first record is read, and proof that each run stored exactly one alarm.
    ASSERT_EQ(alarms.size(), std::size(cases));
    // No -tc was given, so this is the default threshold; enabled comes from the -e flag.
    EXPECT_EQ(alarms[0].attributes["threshold_count"], 1);
    EXPECT_EQ(alarms[0].attributes["enabled"], true);
    EXPECT_EQ(alarms[0].one.at("geofence"), gf);

    // The same label again on the same geofence is refused; a group alarm may stand beside it.
    VntRun r = b.run({"geofence_alarm", "create", "-gid", gf, "-atl", "2"});
    EXPECT_EQ(r.status, 1);
    // The message names the geofence by name and id, then the label and group pair, with null for
    // the one not given.
    EXPECT_NE(r.err.find("error: an geofence_alarm with the geofence \"Dock\" [" + gf +
                         "] and assettaglabel/assettaggroup [2/null] already exists"),
              std::string::npos)
        << r.err;
    // The same number 2, now as a group: the pair is null/2 and not 2/null, so it does not clash
    // with the first alarm.
    r = b.run({"geofence_alarm", "create", "-gid", gf, "-atg", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// Covers the edges of the clock and duration formats. An hour of 0 and an empty weekday text are
// left out of the JSON, while a duration of 0 is still sent. Fractions of a second are cut off and
// not rounded: 1.9s gives 1 and 500ms gives 0.
TEST(VntadminGeofenceAlarm, ClockTimesAndDurations)
{
    SiteBackend b;
    const std::string gf = b.store->add("geofences", {{"name", "Dock"}}, {{"area", b.areaID}});
    struct Case
    {
        std::vector<std::string> flags;
        std::string json;
    };
    // Twelve o'clock is the special case of the am/pm form: 12:30am is hour 0 and so has no
    // on_at_hour, 12:30pm stays 12, and 3:04pm becomes 15. The empty --asw still counts as given,
    // otherwise the rule that the three flags come together would refuse it.
    const Case cases[] = {
        {{"--asw", "07", "--ass", "0:30", "--asd", "90s"},
         R"({"on_at_minute":30,"on_for_duration_sec":90,"repeat_weekdays":"07","schedule_type":2})"},
        {{"--asw", "", "--ass", "12:30am", "--asd", "1.9s"},
         R"({"on_at_minute":30,"on_for_duration_sec":1,"schedule_type":2})"},
        {{"--asw", "6", "--ass", "12:30pm", "--asd", "500ms"},
         R"({"on_at_hour":12,"on_at_minute":30,"on_for_duration_sec":0,"repeat_weekdays":"6","schedule_type":2})"},
        {{"--asw", "1", "--ass", "3:04pm", "--asd", "0"},
         R"({"on_at_hour":15,"on_at_minute":4,"on_for_duration_sec":0,"repeat_weekdays":"1","schedule_type":2})"},
    };
    int label = 2;
    for (const auto& c : cases) {
        b.backend.clearLog();
        std::vector<std::string> args = {"geofence_alarm", "create", "-gid", gf, "-atl", std::to_string(label++), "-e"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const VntRun r = b.run(args);
        ASSERT_EQ(r.status, 0) << testing::PrintToString(c.flags) << r.out << r.err;
        EXPECT_NE(r.out.find("*** New geofence_alarm was created\n"), std::string::npos);
        const std::string body = lastBody(b, "POST", "geofence_alarms");
        EXPECT_EQ(scheduleByPython(body), c.json) << testing::PrintToString(c.flags) << "\n" << body;
    }
    // The store held no alarms before the loop, so one per case means that no run stored a second
    // one or none.
    EXPECT_EQ(b.store->size("geofence_alarms"), std::size(cases));
}

// Mistakes in the combination of flags must be found from the command line alone. The ids 2 and 3
// therefore need no records behind them.
TEST(VntadminGeofenceAlarm, RefusalsComeBeforeAnyRequest)
{
    SiteBackend b;
    // A complete and valid start of a command, so that a case which only adds flags fails for
    // those flags and not for a missing parameter.
    const std::vector<std::string> base = {"geofence_alarm", "create", "-gid", "2", "-atl", "3"};
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    };
    // The first three cases test the target of the alarm and are whole commands. The others are
    // added to base: a threshold below 1, schedule flags that exclude each other, and two of the
    // three flags that must come together.
    const Case cases[] = {
        {{"geofence_alarm", "create", "-atl", "3"}, "A parameter is missing"},
        {{"geofence_alarm", "create", "-gid", "2"},
         "Need exactly one of parameters assettaglabel-id and assettaggroup-id, but 0 were given"},
        {{"geofence_alarm", "create", "-gid", "2", "-atl", "3", "-atg", "4"},
         "Need exactly one of parameters assettaglabel-id and assettaggroup-id, but 2 were given"},
        {{"-tc", "0"}, "Threshold-count must be >=1"},
        {{"--nas", "--asw", "1"}, "param --no-active-schedule may not be combined with other active-schedule params"},
        {{"--asr", "{}", "--ass", "1:00"}, "param --active-schedule-raw may not be combined with other active-schedule params"},
        {{"--asw", "1", "--ass", "1:00"},
         "need to provide --active-schedule-weekdays  --active-schedule-start and --active-schedule-duration params "
         "together"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // A case that starts with the command name is run as it stands; one that starts with a
        // flag is placed after base.
        if (args.front() != "geofence_alarm") {
            args = base;
            args.insert(args.end(), c.args.begin(), c.args.end());
        }
        b.backend.clearLog();
        const VntRun r = b.run(args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        // Colour codes may stand inside the error text and would break a plain search, so they are
        // removed first.
        EXPECT_NE(stripColours(r.err).find(c.message), std::string::npos) << testing::PrintToString(args) << r.err;
        EXPECT_TRUE(b.backend.requests().empty()) << testing::PrintToString(args);
    }
}

// The flags are complete here but one value is bad. Parsing has to finish before the backend is
// contacted, so a bad value leaves the request log empty.
TEST(VntadminGeofenceAlarm, UnreadableScheduleValuesAreRefusedBeforeAnyRequest)
{
    SiteBackend b;
    const std::vector<std::string> base = {"geofence_alarm", "create", "-gid", "2", "-atl", "3"};
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    };
    // The hour may have one digit but the minute needs two, so 9:05 is read and 9:5 is not.
    // 13:00pm mixes the 24-hour and 12-hour forms. -1h is a readable duration but outside the
    // valid range. In "112" the first 1 is used up and the second is reported as excessive. A raw
    // duration of 1.5 is refused, as it is no whole number.
    const Case cases[] = {
        {{"--asw", "1", "--ass", "24:00", "--asd", "1h"}, "unable to parse --active-schedule-start param; must be in hh:mm format"},
        {{"--asw", "1", "--ass", "13:00pm", "--asd", "1h"}, "unable to parse --active-schedule-start param"},
        {{"--asw", "1", "--ass", "9:5", "--asd", "1h"}, "unable to parse --active-schedule-start param"},
        {{"--asw", "1", "--ass", "9:05", "--asd", "5x"}, "unable to parse --active-schedule-duration param: "},
        {{"--asw", "1", "--ass", "9:05", "--asd", "-1h"}, "OnForDuration outside of valid range"},
        {{"--asw", "112", "--ass", "9:05", "--asd", "1h"},
         "Found excessive/unsupported characters \"1\" in Weekday string \"112\""},
        {{"--asw", "1,2", "--ass", "9:05", "--asd", "1h"}, "Found excessive/unsupported characters \",\""},
        {{"--asw", "8", "--ass", "9:05", "--asd", "1h"}, "Found excessive/unsupported characters \"8\""},
        {{"--asr", R"({"on_for_duration_sec":1.5})"}, "duration"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        if (args.front() != "geofence_alarm") {
            args = base;
            args.insert(args.end(), c.args.begin(), c.args.end());
        }
        b.backend.clearLog();
        const VntRun r = b.run(args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
        // Some expected texts are only the start or a part of the message, so this is a search and
        // not a comparison.
        EXPECT_NE(stripColours(r.err).find(c.message), std::string::npos) << testing::PrintToString(args) << r.err;
        EXPECT_TRUE(b.backend.requests().empty()) << testing::PrintToString(args);
    }
}

// Follows one node through adding, listing, renaming the geofence and a refused removal. The main
// rule is that a rename must not touch the member list.
TEST(VntadminGeofence, RenameKeepsMembersAndMembersAreListed)
{
    SiteBackend b;
    const std::string network = b.store->add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    // The serial number is stored as a number, while the commands below take it as hex digits
    // without 0x and the listing prints it with 0x.
    const std::string node = b.store->add("nodes", {{"name", "Gate"}, {"sn", 0x1234ABCD}}, {{"network", network}});
    const std::string empty = b.store->add("geofences", {{"name", "Empty"}}, {{"area", b.areaID}});
    // A radius of 0 and a negative hysteresis are real values: the 0 must not be taken for a flag
    // that was not given, nor -2.5 for another flag.
    VntRun r = b.run({"geofence", "addnode", "--rds", "0", "--hys", "-2.5", empty, "1234ABCD"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto members = b.store->all("geofence_nodes");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].attributes["hysteresis"], -2.5);
    EXPECT_EQ(members[0].attributes["detection_radius"], 0.0);

    // A geofence with that membership, as the backend lists it.
    const std::string gf = b.store->add("geofences", {{"name", "Dock"}},
                                        {{"area", b.areaID}, {"geofence_nodes", std::vector<std::string>{members[0].id}}});
    r = b.run({"geofence", "members", gf});
    ASSERT_EQ(r.status, 0) << r.err;
    // The listing pads the node id to 11 columns and prints both distances with five decimals, so
    // 0 appears as 0.00000 and -2.5 as -2.50000.
    EXPECT_NE(r.out.find(strf("%-11s  0x1234ABCD  %17.5f %11.5f Gate", node.c_str(), 0.0, -2.5)), std::string::npos)
        << r.out;

    b.backend.clearLog();
    // The update asks for confirmation, and the "y" on standard input answers it.
    r = b.run({"geofence", "update", "-n", "Loading dock", gf}, "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string body = lastBody(b, "PATCH", "geofences/");
    EXPECT_NE(body.find("\"Loading dock\""), std::string::npos) << body;
    // In a JSON:API PATCH a relationship that is left out keeps its value. Sending geofence_nodes
    // here could replace the list, so the body must not mention it.
    EXPECT_EQ(body.find("geofence_nodes"), std::string::npos) << body;
    const auto stored = *b.store->find("geofences", gf);
    EXPECT_EQ(stored.attributes["name"], "Loading dock");
    // The same rule seen from the store: the member is still linked after the rename.
    EXPECT_EQ(stored.many.at("geofence_nodes"), std::vector<std::string>{members[0].id});

    // The name is already "Loading dock", so there is nothing to confirm and no input is supplied.
    r = b.run({"geofence", "update", "-n", "Loading dock", gf});
    EXPECT_NE(r.out.find("No changes requested"), std::string::npos);
    // This geofence was seeded without a geofence_nodes list, and the command reports the node as
    // not being a member.
    r = b.run({"geofence", "deletenode", empty, "1234ABCD"});
    EXPECT_EQ(r.status, 1);
    // This error is printed on standard output, unlike the id error below, which goes to standard
    // error.
    EXPECT_NE(stripColours(r.out).find("Error: Node 1234ABCD is not part of Geofence " + empty), std::string::npos);
    r = b.run({"geofence", "update", "-n", "X", "0OIl"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("invalid geofence id"), std::string::npos) << r.err;
}

// Group ids sort by their base 58 value, and a group name may be used only once on a site. The
// last part checks that the label list counts the tags behind a label.
TEST(VntadminAssetTagGroup, ListedByNumberAndDuplicatesRefused)
{
    SiteBackend b;
    // "z" is 57 and "21" is 58: as text "21" sorts first, as numbers "z" does.
    b.store->add("beacon_groups", {{"name", "Second"}}, {{"site", b.siteID}}, "21");
    // Added after "Second", so neither the order of insertion nor that of the text would put
    // "First" on top.
    b.store->add("beacon_groups", {{"name", "First"}}, {{"site", b.siteID}}, "z");
    VntRun r = b.run({"assettaggroup", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.out.find("First"), r.out.find("Second")) << r.out;
    // The name and the site both match the seeded group "First", which makes this a duplicate.
    r = b.run({"assettaggroup", "create", "-sid", b.siteID, "-n", "First"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: an asset tag group with name \"First\" already exists on site_id " + b.siteID),
              std::string::npos)
        << r.err;

    const std::string t1 = b.store->add("beacons", {{"name", "a"}}, {{"site", b.siteID}});
    const std::string t2 = b.store->add("beacons", {{"name", "b"}}, {{"site", b.siteID}});
    const std::string t3 = b.store->add("beacons", {{"name", "c"}}, {{"site", b.siteID}});
    // The label is linked to three tags, and the count column of the listing must show 3.
    b.store->add("beacon_tags", {{"name", "Fragile"}},
                 {{"site", b.siteID}, {"beacons", std::vector<std::string>{t1, t2, t3}}});
    r = b.run({"assettaglabel", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(strf("  %-24s  %12d\n", "Fragile", 3)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("asset tag ct"), std::string::npos);
}
