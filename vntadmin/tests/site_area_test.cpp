/*
 * Runs the real program against a fake backend and checks its exit status, its printed text, and
 * the requests or records that reached the backend. Tests of commands build their own SiteBackend,
 * so records added in one test are not there in the next. Inside a test the commands share one
 * store and one request log, so later steps depend on what earlier ones created. clearLog marks
 * the point from which requests are counted and has to come before the command being judged. A few
 * checks call the parsing functions directly, without starting the program.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "sitebackend.h"
#include "sitestructure.h"
#include "testhome.h"

using namespace vntadmin;

namespace {

// Returns what the command wrote to standard output, without its trailing newlines, so that the
// line printed by date compares equal to std::to_string. The exit status is dropped, and a command
// that cannot be started gives an empty string.
std::string shell(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

}  // namespace

TEST(VntadminTimeZones, EveryZoneIsInTheSystemDatabase)
{
    const auto table = getTimeZoneMap();
    // The exact count catches an entry that was dropped or added; the loop below checks only the
    // entries that are there. That loop needs the time zone files installed on the machine running
    // the test.
    EXPECT_EQ(table.size(), 149u);
    for (const auto& [name, zone] : table)
        EXPECT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/" + zone)) << name << " -> " << zone;
    EXPECT_EQ(table.at("Eastern Time (US & Canada)"), "America/New_York");
    for (const char* india : {"Chennai", "Kolkata", "Mumbai", "New Delhi"})
        EXPECT_EQ(table.at(india), "Asia/Kolkata");
    EXPECT_EQ(table.at("Astana"), "Asia/Dhaka");
    EXPECT_EQ(table.at("Buenos Aires"), "America/Argentina/Buenos_Aires");
    EXPECT_EQ(table.at("UTC"), "Etc/UTC");
    // Lookup is by exact key: a change of case, a leading space or a "(GMT)" prefix finds nothing.
    for (const char* missing : {"Ulaan Bataar", "", "eastern time (us & canada)", " London", "(GMT) London"})
        EXPECT_FALSE(table.contains(missing)) << missing;
}

TEST(VntadminSite, StartTimesAndCurrencies)
{
    struct Case
    {
        const char* text;
        const char* dateArg;  // for date -u -d
    };
    // The expected number comes from date, not from a second copy of the same arithmetic. A day
    // without a time means midnight UTC: 20180523 gives 1527033600, and 20180523-1430 is 14 * 3600
    // + 30 * 60 = 52200 seconds more.
    for (const Case& c : {Case{"20180523", "2018-05-23 00:00"}, Case{"20180523-1430", "2018-05-23 14:30"},
                          Case{"20240229-2359", "2024-02-29 23:59"}}) {
        auto t = validStartTime(c.text);
        // The streamed t.error() is evaluated only when the assertion fails, so a successful
        // result is not asked for its error.
        ASSERT_TRUE(t) << c.text << t.error();
        EXPECT_EQ(std::to_string(*t), shell(std::string("date -u -d '") + c.dateArg + "' +%s")) << c.text;
    }
    // In turn: dashes in the date, month 13, 29 February outside a leap year (the accepted
    // 20240229 is in one), hour 24, and a letter in place of a digit.
    for (const char* bad : {"2018-05-23", "20181323", "20230229", "20180523-2400", "2018052x"})
        EXPECT_FALSE(validStartTime(bad)) << bad;
    EXPECT_EQ(validStartTime("2018-05-23").error(), "error: StartTime must be in the from YYYYMMDD or YYYYMMDD-HHMM");

    for (const char* ok : {"USD", "SVC", "VND", "EUR"})
        EXPECT_TRUE(validCurrency(ok)) << ok;
    // JPY and CHF have the same three-capital form as the accepted codes and are still refused, so
    // a check of the form alone would not pass here.
    for (const char* bad : {"usd", "US", "USDX", "JPY", "CHF", ""})
        EXPECT_FALSE(validCurrency(bad)) << bad;
}

TEST(VntadminSite, UpdateSendsTheStartTimeAndRefusesBadInput)
{
    SiteBackend b;
    // The text "y\n" is the program's standard input and answers its question before the change is
    // sent.
    VntRun r = b.run({"site", "update", "-st", "20180523-1430", b.siteID}, "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(b.store->find("sites", b.siteID)->attributes["start_time"].get<std::int64_t>(),
              std::stoll(shell("date -u -d '2018-05-23 14:30' +%s")));
    EXPECT_NE(r.out.find("Updated " + b.siteID), std::string::npos);

    // Drops the requests of the successful update, so that the writes() check at the end covers
    // just the three commands that must change nothing.
    b.backend.clearLog();
    r = b.run({"site", "update", "-st", "2018-05-23", b.siteID});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: \"2018-05-23\" is not a valid start time: expected format is YYYYMMDD or "
                         "YYYYMMDD-HHMM (e.g. 20180523 or 20180523-1430)"),
              std::string::npos)
        << r.err;
    r = b.run({"site", "update", "-c", "usd", b.siteID});
    EXPECT_NE(r.err.find("Error: \"usd\" is not a valid currency"), std::string::npos) << r.err;
    // The site is already named HQ, so the update finds no difference and ends without a write.
    r = b.run({"site", "update", "-n", "HQ", b.siteID});
    EXPECT_NE(r.out.find("No changes requested"), std::string::npos);
    EXPECT_EQ(b.writes(), 0);
}

TEST(VntadminSite, CreateChecksNameOrgAndCurrency)
{
    SiteBackend b;
    const std::vector<std::string> base = {"site", "create", "-n", "Depot", "-a", "1 Quay", "-zone", "Europe/London",
                                           "-lat", "51.5", "-long", "-0.1"};
    // Each call extends a fresh copy of the base arguments, so a -c given in one command does not
    // leak into the next.
    auto with = [&](std::vector<std::string> more) {
        auto args = base;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    VntRun r = b.run(with({"-c", "JPY"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: \"JPY\" is not a valid currency"), std::string::npos) << r.err;
    // Without -c the program asks about the currency. The answer n ends in this error with nothing
    // written, while y in the next run creates the site with USD.
    r = b.run(with({}), "n\n");
    EXPECT_NE(r.err.find("Error: You must specify a currency for the site"), std::string::npos) << r.err;
    EXPECT_EQ(b.writes(), 0);

    r = b.run(with({}), "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // HQ from the SiteBackend constructor is the first site and Depot the second. This must hold
    // before back() is taken to be the new one.
    ASSERT_EQ(b.store->size("sites"), 2u);
    const auto site = b.store->all("sites").back();
    EXPECT_EQ(site.attributes["currency"], "USD");
    EXPECT_EQ(site.one.at("organization"), b.orgID);
    // The currency is given and valid here, so the name already in use within the organisation is
    // what stops the command.
    r = b.run(with({"-c", "EUR"}));
    EXPECT_NE(stripColours(r.err).find("Error: a site named \"Depot\" [" + site.id + "] already exists for org acme"),
              std::string::npos)
        << r.err;

    r = b.run({"site", "list", "-csv"});
    EXPECT_NE(r.out.find("\"" + site.id + "\",\"Depot\",\"1 Quay\",\"" + b.orgID + "\""), std::string::npos) << r.out;
}

TEST(VntadminArea, WipeAnsweredNoOnlyReads)
{
    SiteBackend b;
    auto& s = *b.store;
    const std::string img = s.add("images", {{"name", "plan"}}, {{"organization", b.orgID}});
    // Linking the image as the area's background is what brings it into the wipe; its deletion is
    // expected just before that of the area.
    s.setOne("areas", b.areaID, "background_image", img);
    const std::string nw = s.add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    const std::string gw = s.add("gateways", {{"name", "G"}, {"sn", 0xAB}}, {{"network", nw}});
    const std::string node = s.add("nodes", {{"name", "Desk"}, {"sn", 0x1001}}, {{"network", nw}});
    const std::string leaf = s.find("nodes", node)->one.at("leaf_group");
    // The two tags differ in that "used" has an entry under nodes. The wipe lists and deletes the
    // one without members and leaves the other alone.
    const std::string tag = s.add("tags", {{"name", "spare"}}, {{"site", b.siteID}});
    const std::string kept = s.add("tags", {{"name", "used"}}, {{"site", b.siteID}, {"nodes", std::vector<std::string>{"x"}}});
    const std::string group = s.add("groups", {{"name", "Old"}}, {{"parent_group", b.rootGroupID}});

    VntRun r = b.run({"area", "wipe", b.areaID}, "n\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // calls() leaves out the logins, which are not GET requests to records, so this says that the
    // preview reads and does nothing else.
    for (const auto& c : b.calls())
        EXPECT_TRUE(c.starts_with("GET ")) << c;
    EXPECT_NE(r.out.find("WIPE AREA PREVIEW FOR \"Lobby\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  [X] Tag: spare, " + tag), std::string::npos);
    EXPECT_EQ(r.out.find("  [X] Tag: used"), std::string::npos);
    EXPECT_NE(r.out.find("Wipe cancelled"), std::string::npos);

    // Without this, the preview's reads would be mixed with the requests of the real wipe. No
    // input is passed below because --force asks no question.
    b.backend.clearLog();
    r = b.run({"area", "wipe", "--force", b.areaID});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> deletes;
    for (const auto& c : b.calls())
        if (c.starts_with("DELETE "))
            deletes.push_back(c.substr(7));
    // The leaf group is left to the backend; the emptied "Old" group goes with the empty groups.
    EXPECT_EQ(deletes, (std::vector<std::string>{"nodes/" + node, "tags/" + tag, "gateways/" + gw, "networks/" + nw,
                                                 "groups/" + group, "images/" + img, "areas/" + b.areaID}))
        << testing::PrintToString(b.calls());
    EXPECT_NE(r.out.find("FORCE WIPE"), std::string::npos);
    EXPECT_NE(r.out.find("Wipe complete"), std::string::npos);
    EXPECT_TRUE(s.find("tags", kept));
    (void)leaf;
}

TEST(VntadminArea, ListSortsAndUpdateSetsZero)
{
    SiteBackend b;
    // The lower-case name shows which sort is meant: by character code 'L' (0x4C) comes before 'a'
    // (0x61), whereas a sort that ignores case would put atrium first.
    b.store->add("areas", {{"name", "atrium"}}, {{"site", b.siteID}});
    // The offset starts at 5 so that setting 0 is a real change. The update must tell a typed zero
    // from an option that was not given.
    b.store->setAttribute("areas", b.areaID, "x_world_offset", 5.0);
    VntRun r = b.run({"area", "list", "-sid", b.siteID});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.out.find("Lobby"), r.out.find("atrium"));
    r = b.run({"area", "update", "-x-offset", "0", b.areaID}, "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(b.store->find("areas", b.areaID)->attributes["x_world_offset"], 0.0);
    EXPECT_NE(stripColours(r.out).find("Old: " + b.areaID), std::string::npos) << r.out;
    r = b.run({"area", "create", "-sid", b.siteID, "-n", "Lobby"});
    EXPECT_NE(stripColours(r.err).find("Error: an area named \"Lobby\""), std::string::npos) << r.err;
}

TEST(VntadminPath, PointsStoredAsTypedAndChecked)
{
    SiteBackend b;
    // Both notations are accepted, with or without brackets and spaces, and the record keeps the
    // characters as typed instead of a normalised form.
    for (const char* points : {"10,5,5.2,10.12", "((10,5),(5.2,10.12))", "(( 1, 2), (3,4 ))"}) {
        const VntRun r = b.run({"path", "create", "-n", "Outline", "-p", points});
        ASSERT_EQ(r.status, 0) << points << r.err;
        EXPECT_EQ(b.store->all("paths").back().attributes["points"], points);
        EXPECT_EQ(b.store->all("paths").back().one.at("organization"), b.orgID);
    }
    struct Case
    {
        const char* points;
        const char* message;
    };
    // The values are counted before they are parsed. "1,2,3,4," splits into five fields, the last
    // one empty, and fails as an odd count; "1,2,3,4,5," splits into six, passes the count, and
    // then fails when the empty field is read as a number.
    for (const Case& c : {Case{"1,2", "error: must have at least 3 point pairs; found 2 in \"1,2\""},
                          Case{"1,2,3", "error: odd number of point pairs in \"1,2,3\""},
                          Case{"1,2,3,4,", "error: odd number of point pairs"},
                          Case{"1,2,3,4,5,", "strconv.ParseFloat"}, Case{"1,2,x,4", "strconv.ParseFloat"}}) {
        b.backend.clearLog();
        const VntRun r = b.run({"path", "create", "-n", "Bad", "-p", c.points});
        EXPECT_EQ(r.status, 1) << c.points;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.points << ": " << r.err;
        // Bad points are refused before the program logs in, so a typing error costs no request.
        EXPECT_EQ(b.backend.logins(), 0);
    }
    // The conversion writes each number with six decimals and pairs them in order. It is stricter
    // than path create: the space in "1, 2,3,4" is refused here.
    EXPECT_EQ(*convertMapPointsToPathPoints("1,2,3,4"), "((1.000000,2.000000),(3.000000,4.000000))");
    EXPECT_FALSE(convertMapPointsToPathPoints("1, 2,3,4"));
    EXPECT_NE(convertMapPointsToPathPoints("7").error().find("Invalid mapPoints"), std::string::npos);
}

TEST(VntadminTag, CreateRefusesDuplicatesAndAddsMembers)
{
    SiteBackend b;
    VntRun r = b.run({"tag", "create", "-n", "Exits", "-sid", b.siteID});
    ASSERT_EQ(r.status, 0) << r.err;
    // The constructor adds no tags, so the one at index 0 is the tag just created.
    const std::string tag = b.store->all("tags").at(0).id;
    r = b.run({"tag", "create", "-n", "Exits", "-sid", b.siteID});
    EXPECT_NE(r.err.find("error: a tag with the name \"Exits\" already exists for site " + b.siteID),
              std::string::npos);
    EXPECT_EQ(b.store->size("tags"), 1u);

    const std::string nw = b.store->add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    const std::string node = b.store->add("nodes", {{"name", "Desk"}, {"sn", 0x1001}}, {{"network", nw}});
    // The serial number is typed in hexadecimal: 00001001 is the 0x1001 stored on the node. The
    // command looks up the node with that number and links it by its record id, which is what the
    // next check compares.
    r = b.run({"tag", "addnode", tag, "00001001"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(b.store->find("tags", tag)->many.at("nodes"), std::vector<std::string>{node});
    r = b.run({"tag", "members", tag});
    EXPECT_NE(r.out.find(node + "  0x00001001  Desk"), std::string::npos) << r.out;
    // Nine digits fit neither the eight-digit serial number nor a record id, so the text cannot be
    // resolved.
    r = b.run({"tag", "addnode", tag, "123456789"});
    EXPECT_NE(r.err.find("error: Could not translate \"123456789\" into a SN or ID"), std::string::npos);
    // The count is taken first because each earlier command logged in too; only the difference
    // belongs to tag list.
    const int logins = b.backend.logins();
    r = b.run({"tag", "list"});
    EXPECT_NE(r.err.find("Error: You must specify a site-id"), std::string::npos);
    EXPECT_EQ(b.backend.logins(), logins + 1) << "tag list logs in before checking";
}

// A typed tag id reaches a request path only as a record identifier's own
// text: a path, "null", text outside base 58 and the id of number 0 (whose
// text is empty) are refused before the login.
TEST(VntadminTag, TypedIdsThatAreNoRecordIdsAreRefusedBeforeAnyRequest)
{
    SiteBackend b;
    const std::string tag = b.store->add("tags", {{"name", "Exits"}}, {{"site", b.siteID}});
    // The check after the loop reads the raw request log, which includes logins, so the log has to
    // be empty before the first refused command.
    b.backend.clearLog();
    struct Case
    {
        std::vector<std::string> args;
        std::string id;
    };
    // "1" is the zero digit of base 58 and so stands for number 0, while "0" is not in that
    // alphabet at all. "NULL" consists of base 58 letters, so checking the alphabet alone would
    // let it through. The update, delete and add commands are here to show that they apply the
    // same check as members.
    const Case cases[] = {
        {{"tag", "members", "../x"}, "../x"},
        {{"tag", "members", "null"}, "null"},
        {{"tag", "members", "NULL"}, "NULL"},
        {{"tag", "members", "0"}, "0"},
        {{"tag", "members", "1"}, "1"},
        {{"tag", "members", "2?x=1"}, "2?x=1"},
        {{"tag", "update", "-n", "N", "../sites"}, "../sites"},
        {{"tag", "delete", "null"}, "null"},
        {{"tag", "addnode", "0", "00001001"}, "0"},
        {{"tag", "adddatasource", "..", "2"}, ".."},
        {{"tag", "addgroup", "-gid", "2", "%2e%2e"}, "%2e%2e"},
    };
    for (const Case& c : cases) {
        const VntRun r = b.run(c.args);
        EXPECT_EQ(r.status, 1) << c.id;
        EXPECT_NE(stripColours(r.err).find("invalid tag id \"" + c.id + "\""), std::string::npos) << r.err;
    }
    EXPECT_TRUE(b.backend.requests().empty()) << b.calls().size() << " requests, the logins included";
    // The identifier's text is what goes out.
    const VntRun r = b.run({"tag", "members", tag});
    EXPECT_EQ(r.status, 0) << r.err;
    // Comparing the whole list also proves that showing a tag without members takes exactly one
    // request.
    EXPECT_EQ(b.calls(), std::vector<std::string>{"GET tags/" + tag});
    // Number 0 and below have the empty text; the commands refuse them rather than send it.
    EXPECT_EQ(api::ResourceID::of(0).String(), "");
    EXPECT_EQ(api::ResourceID::of(-7).String(), "");
    EXPECT_FALSE(vntadmin::idArgument("1", "tag id"));
    // An accepted id comes back as the same text.
    EXPECT_EQ(*vntadmin::idArgument("2J", "tag id"), "2J");
}

TEST(VntadminImage, CreateFromAPngAndSaveItBack)
{
    SiteBackend b;
    const auto dir = fwtest::freshDir("img");
    // The script below writes a picture 7 pixels wide and 5 high in 8-bit RGB. Each row is a
    // filter byte 0 and 3 * 7 = 21 colour bytes. Width and height differ so that swapping them
    // would show in the checks.
    const auto png = dir / "plan.png";
    // An independent tool writes the picture.
    ASSERT_EQ(std::system(("python3 -c \"import zlib,struct\n"
                           "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                           "raw=b''.join(b'\\x00'+bytes([x%256 for x in range(3*7)]) for y in range(5))\n"
                           "open('" + png.string() + "','wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',7,5,8,2,0,0,0))+"
                           "c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\"")
                              .c_str()),
              0);
    VntRun r = b.run({"image", "create", "-aid", b.areaID, "-f", png.string(), "-n", "Plan", "-xs", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto images = b.store->all("images");
    ASSERT_EQ(images.size(), 1u);
    auto attrs = images[0].attributes;
    EXPECT_EQ(attrs["width"], 7);
    EXPECT_EQ(attrs["height"], 5);
    EXPECT_EQ(attrs["media_type"], "image/png");
    EXPECT_EQ(attrs["x_scale"], 2.0);
    // The stored data must be the file's bytes in base64 on a single line; -w0 stops the tool from
    // wrapping its output.
    EXPECT_EQ(attrs["image_data"].get<std::string>(), shell("base64 -w0 " + png.string()));
    // Creating the image with -aid also makes it the background of that area.
    EXPECT_EQ(b.store->find("areas", b.areaID)->one.at("background_image"), images[0].id);

    // The name has no extension, so the program adds .png from the stored media type. The cmp
    // below then proves that the bytes survived the trip to the backend and back.
    r = b.run({"image", "save", "-f", (dir / "copy").string(), images[0].id});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Saved image: " + (dir / "copy.png").string()), std::string::npos) << r.out;
    EXPECT_EQ(std::system(("cmp -s " + png.string() + " " + (dir / "copy.png").string()).c_str()), 0);
    // An extension that contradicts the stored media type is an error; the program does not
    // convert the picture.
    r = b.run({"image", "save", "-f", (dir / "pic.jpg").string(), images[0].id});
    EXPECT_NE(r.err.find("does not match image.MediaType (image/png)"), std::string::npos) << r.err;

    // Only the two image types name a file.
    b.store->setAttribute("images", images[0].id, "media_type", "image/../../x");
    r = b.run({"image", "save", "-f", (dir / "evil").string(), images[0].id});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "evil"));

    // A write that fails is no save.
    b.store->setAttribute("images", images[0].id, "media_type", "image/png");
    // On Linux /dev/full can be opened but fails each write with "no space left", so the error
    // appears while writing and not while opening.
    std::filesystem::create_symlink("/dev/full", dir / "full.png");
    r = b.run({"image", "save", "-f", (dir / "full.png").string(), images[0].id});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("Saved image"), std::string::npos);
    EXPECT_NE(r.out.find("Error writing image"), std::string::npos);

    // Bad headers and empty files end before the login.
    writeFile(dir / "empty.png", "");
    writeFile(dir / "short.jpg", "\xff\xd8");
    writeFile(dir / "text.png", "hello");
    // Taken before the bad files are tried, because the image commands above have already logged
    // in.
    const int logins = b.backend.logins();
    for (const char* name : {"empty.png", "text.png"}) {
        r = b.run({"image", "create", "-aid", b.areaID, "-f", (dir / name).string()});
        EXPECT_EQ(r.status, 1) << name;
    }
    EXPECT_EQ(b.backend.logins(), logins);
    r = b.run({"image", "create", "-aid", b.areaID, "-f", (dir / "short.jpg").string()});
    EXPECT_EQ(r.status, 1);
    // A scale that is not a number ends with status 0 but creates nothing: the typed text is
    // quoted in the output and the store still holds the one image from before.
    r = b.run({"image", "create", "-aid", b.areaID, "-f", png.string(), "-xs", "abc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"abc\""), std::string::npos) << r.out;
    EXPECT_EQ(b.store->size("images"), 1u);
}

TEST(VntadminSite, WipeDeletesInStepOrderAndStopsAtAFailure)
{
    SiteBackend b;
    auto& s = *b.store;
    const std::string nw = s.add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    const std::string gw = s.add("gateways", {{"name", "G"}, {"sn", 0xAB}}, {{"network", nw}});
    const std::string node = s.add("nodes", {{"name", "Desk"}, {"sn", 0x1001}}, {{"network", nw}});
    const std::string tag = s.add("tags", {{"name", "t"}}, {{"site", b.siteID}});
    // The meter hangs on the node, so the wipe has to remove it before the node; the order is
    // checked at the end.
    const std::string meter = s.add("modbus_power_meters", {{"serial_string", "m"}}, {{"node", node}});
    const std::string scene = s.add("scenes", {{"name", "Evening"}}, {{"group", b.rootGroupID}});
    const std::string group = s.add("groups", {{"name", "Office"}}, {{"parent_group", b.rootGroupID}});

    VntRun r = b.run({"site", "wipe", b.siteID}, "n\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The expected text runs across line breaks, which fixes tags as the first section after the
    // site's name.
    EXPECT_NE(r.out.find("WIPE PREVIEW\nFound site: \"HQ\"\nTags:\n  [X] Tag: t, " + tag), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Wipe cancelled"), std::string::npos);
    EXPECT_EQ(b.writes(), 0);

    // A failing power-meter deletion stops the wipe after the tags.
    b.backend.on("DELETE", "/api/v1/modbus_power_meters/" + meter,
                 fwpeer::BackendReply{500, fwpeer::FakeBackend::errorDocument(500, "500", "boom", "no")});
    // The canned 500 reply above answers the meter's deletion from now on. Clearing the log here
    // leaves only the forced wipe's requests in it.
    b.backend.clearLog();
    r = b.run({"site", "wipe", "-f", b.siteID});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error in deletePowerMetersForSite: DELETE returned unexpected status code 500"),
              std::string::npos)
        << r.err;
    std::vector<std::string> deletes;
    for (const auto& c : b.calls())
        if (c.starts_with("DELETE "))
            deletes.push_back(c.substr(7));
    // The failed deletion is in the list because its request was sent. The scene, node and
    // everything later are missing, which shows that the wipe stopped there.
    EXPECT_EQ(deletes, (std::vector<std::string>{"tags/" + tag, "modbus_power_meters/" + meter}));

    // Replaces the failing reply with a success, so the same wipe can be run again and get past
    // the meter.
    b.backend.on("DELETE", "/api/v1/modbus_power_meters/" + meter, fwpeer::BackendReply{204, ""});
    b.backend.clearLog();
    r = b.run({"site", "wipe", b.siteID}, "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    deletes.clear();
    for (const auto& c : b.calls())
        if (c.starts_with("DELETE "))
            deletes.push_back(c.substr(7));
    // The tag is absent because the first run already deleted it, so a stopped wipe can be resumed
    // by repeating it. What depends on a record goes before it: meter, node, gateway, network,
    // area, and the site last. The root group gets no deletion of its own.
    EXPECT_EQ(deletes, (std::vector<std::string>{"modbus_power_meters/" + meter, "scenes/" + scene, "nodes/" + node,
                                                 "gateways/" + gw, "networks/" + nw, "areas/" + b.areaID,
                                                 "groups/" + group, "sites/" + b.siteID}))
        << r.out;
    EXPECT_NE(r.out.find("Wipe complete"), std::string::npos);
}
