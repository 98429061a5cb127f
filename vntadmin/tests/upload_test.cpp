#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "output.h"
#include "sitebackend.h"
#include "sitestructure.h"
#include "testhome.h"

extern char** environ;

using namespace vntadmin;

namespace {

// A map written by Fieldwright's own model and writer.
std::string writeFieldwrightMap(const std::filesystem::path& dir, const std::string& name,
                                std::vector<std::string> options = {})
{
    const std::string out = (dir / name).string();
    std::vector<std::string> words = {FW_MAP_WRITER, out};
    words.insert(words.end(), options.begin(), options.end());
    auto argv = cArgs(words);
    pid_t pid = 0;
    if (::posix_spawn(&pid, FW_MAP_WRITER, nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "fw_map_writer failed";
    return out;
}

// The site backend with the product power values of the map's fixtures.
struct UploadSite : SiteBackend
{
    UploadSite()
    {
        store->add("product_power_values",
                   {{"product_code", 0x00010101}, {"product_name", "HB1-200"}, {"product_type", "Gen1"}});
    }
    std::vector<std::string> writesOnly() const
    {
        std::vector<std::string> out;
        for (const auto& c : calls())
            if (!c.starts_with("GET "))
                out.push_back(c);
        return out;
    }
};

// First position of a request that starts with the text, or npos.
size_t firstOf(const std::vector<std::string>& calls, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].starts_with(prefix))
            return i;
    return std::string::npos;
}

}  // namespace

TEST(VntadminUpload, NewSiteFromAFieldwrightMapThenExistingCreatesNothing)
{
    UploadSite b;
    const auto dir = fwtest::freshDir("upload");
    const std::string map = writeFieldwrightMap(dir, "site.map");
    ASSERT_FALSE(map.empty());

    // Time zone yes; zero product code of the sensors: ignore all; no data-source changes for the two
    // sensor nodes; no power-factor data sources for the meter.
    VntRun r = b.run({"upload", "newsite", "-f", map, "-sn", "Plant", "-an", "Floor 1", "-sa", "1 Main St", "--lat",
                      "40.5", "--long", "-74.25", "-c", "EUR", "--auto"},
                     "y\nI\nn\nn\nn\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string out = stripColours(r.out);
    EXPECT_NE(out.find("==> Is \"America/New_York\" the correct Time Zone for this map (y/n)? "), std::string::npos);

    // The steps write in the pipeline's order.
    const auto w = b.writesOnly();
    const std::vector<std::string> order = {
        "POST sites", "POST areas", "POST images", "POST networks", "POST gateways", "POST groups",
        "POST paths", "POST nodes", "POST modbus_power_meters", "POST sensors", "POST data_sources",
        "POST battery_backup_configs", "PATCH groups/"};
    size_t last = 0;
    for (const auto& step : order) {
        // The group step may move groups too; the grouping of nodes is the PATCH after the last step.
        const size_t at = firstOf(w, step, step == order.back() ? last : 0);
        ASSERT_NE(at, std::string::npos) << step << "\n" << testing::PrintToString(w);
        EXPECT_GE(at, last) << step << "\n" << testing::PrintToString(w);
        last = at;
    }
    // The headers of the steps come in the same order.
    size_t pos = 0;
    for (const char* header : {"Site\n", "Area\n", "Background Image", "Networks:", "Gateways:", "Groups:", "Nodes:",
                               "Sensor Nodes:", "Modbus Power Meters:", "Battery Backup Configs:", "Grouping Nodes:"}) {
        const size_t at = out.find(header, pos);
        ASSERT_NE(at, std::string::npos) << header << "\n" << out;
        pos = at;
    }

    const auto sites = b.store->all("sites");
    ASSERT_EQ(sites.size(), 2u);
    const auto& site = sites.back();
    EXPECT_EQ(site.attributes["tz_location"], "America/New_York");
    EXPECT_EQ(site.attributes["currency"], "EUR");
    const auto areas = b.store->all("areas");
    const auto& area = areas.back();
    EXPECT_EQ(area.attributes["x_world_units_per_meter"], 40.0);
    EXPECT_EQ(area.attributes["y_world_offset"], -3.25);
    EXPECT_EQ(b.store->size("nodes"), 8u);  // six fixtures, the temperature sensor and the I/O node
    EXPECT_EQ(b.store->size("modbus_power_meters"), 1u);
    EXPECT_EQ(b.store->all("modbus_power_meters").front().attributes["serial_string"], "30000001");
    EXPECT_EQ(b.store->size("battery_backup_configs"), 1u);

    // Fixtures hang in the backend group of their map group.
    std::map<std::string, std::string> groupIDs;
    for (const auto& g : b.store->all("groups"))
        groupIDs[g.attributes.value("name", "")] = g.id;
    for (const auto& n : b.store->all("nodes")) {
        const std::string name = n.attributes["name"];
        if (!name.starts_with("Fixture "))
            continue;
        const auto leaf = b.store->find("groups", n.one.at("leaf_group"));
        ASSERT_TRUE(leaf);
        const int number = std::stoi(name.substr(8));
        EXPECT_EQ(leaf->one.at("parent_group"), groupIDs.at(number % 2 ? "Hall" : "Office")) << name;
    }

    const std::string server = b.backend.url();
    const std::string expectedTail = "*** Upload complete\n\n"
                                     "*** To activate new gateways:\n"
                                     "cli -s " + server + " gateway activate -org acme 00c0ffee\n"
                                     "*** Reminder: update the -app and -os on all of these gateways\n"
                                     "*** New nodes were added\n"
                                     "*** New gateways were added\n"
                                     "*** Groups were added or patched\n"
                                     "cli -s " + server + " service refresh client-service -site-id " + site.id + "\n"
                                     "cli -s " + server + " service refresh data-processor -site-id " + site.id + "\n"
                                     "cli -s " + server + " service refresh monitor-service\n"
                                     "cli -s " + server + " service refresh alarm-service\n"
                                     "cli -s " + server + " service refresh occupancy-alarm-service\n";
    ASSERT_GE(out.size(), expectedTail.size());
    EXPECT_EQ(out.substr(out.size() - expectedTail.size()), expectedTail) << out;

    // The same map again into that site and area: nothing new. No to patching the image, to adding
    // groups, to the path; yes to going on past the existing meter; grouping yes.
    b.backend.clearLog();
    r = b.run({"upload", "existing", "-f", map, "-sid", site.id, "-aid", area.id},
              "n\nn\nn\nn\nn\ny\ny\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const auto& c : b.writesOnly())
        EXPECT_FALSE(c.starts_with("POST ")) << c << "\n" << r.out;
    EXPECT_EQ(b.store->size("nodes"), 8u);
    EXPECT_EQ(b.store->size("modbus_power_meters"), 1u);
    const std::string again = stripColours(r.out);
    EXPECT_NE(again.find("Power Meter 30000001 already exists; skipping."), std::string::npos) << again;
    EXPECT_NE(again.find("*** Upload complete\n\n"), std::string::npos) << again;
    EXPECT_EQ(again.find("*** New nodes were added"), std::string::npos) << again;
    EXPECT_EQ(again.find("Created "), std::string::npos) << again;
}

TEST(VntadminUpload, BadMapsStopBeforeAnyRequest)
{
    UploadSite b;
    const auto dir = fwtest::freshDir("upload");
    const std::string badZone = writeFieldwrightMap(dir, "zone.map", {"--time-zone", "Ulaan Bataar"});
    const std::string twice = writeFieldwrightMap(dir, "twice.map", {"--duplicate-name"});
    const std::string good = writeFieldwrightMap(dir, "good.map");
    const std::vector<std::string> newsite = {"upload", "newsite", "-sn", "P", "-an", "F", "-sa", "A", "--lat", "1",
                                              "--long", "2", "-c", "USD", "--auto", "-f"};
    struct Case
    {
        std::vector<std::string> args;
        std::string input, message;
    };
    const Case cases[] = {
        {{}, "", "No Time Zone found for \"Ulaan Bataar\" in map"},
        {{}, "", "Found multiple PMUs with the name \"Fixture 0\""},
        {{"upload", "newarea", "-sid", b.siteID, "-an", "F2", "-f", badZone}, "",
         "No Time Zone found for \"Ulaan Bataar\" in map"},
        {{"upload", "newsite", "-sn", "P", "-an", "F", "-sa", "A", "--lat", "0", "--long", "5", "-f", good}, "",
         "Error: You must specify -lat and -long for a new site (and they cannot be 0, 0)"},
        {{"upload", "newsite", "-sn", "P", "-an", "F", "-sa", "A", "--lat", "1", "--long", "5", "-c", "usd", "-f",
          good},
         "", "Error: \"usd\" is not a valid currency"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto args = cases[i].args;
        if (args.empty()) {
            args = newsite;
            args.push_back(i == 0 ? badZone : twice);
        }
        b.backend.clearLog();
        const VntRun r = b.run(args, cases[i].input);
        EXPECT_EQ(r.status, 1) << i;
        EXPECT_NE(stripColours(r.out + r.err).find(cases[i].message), std::string::npos) << i << r.out << r.err;
        EXPECT_EQ(b.writes(), 0) << i;
    }
}

TEST(VntadminUpload, CurrencyDefaultIsAskedEvenWithAuto)
{
    UploadSite b;
    const auto dir = fwtest::freshDir("upload");
    const std::string good = writeFieldwrightMap(dir, "good.map");
    // A refusal stops before the map is read.
    const VntRun r = b.run({"upload", "newsite", "-sn", "P", "-an", "F", "-sa", "A", "--lat", "1", "--long", "5",
                            "--auto", "-f", good},
                           "n\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("No Currency specified, default to USD (y/n)? "), std::string::npos);
    EXPECT_NE(stripColours(r.err).find("Error: You must specify a currency for the site"), std::string::npos);
    EXPECT_EQ(b.store->size("sites"), 1u);
}

TEST(VntadminUpload, ExistingRefusesAnAreaOfAnotherSite)
{
    UploadSite b;
    const auto dir = fwtest::freshDir("upload");
    const std::string map = writeFieldwrightMap(dir, "site.map");
    const std::string other = b.store->add("sites", {{"name", "Other"}}, {{"organization", b.orgID}});
    b.backend.clearLog();
    VntRun r = b.run({"upload", "existing", "-f", map, "-sid", other, "-aid", b.areaID});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(stripColours(r.err).find("Error: area " + b.areaID + " belongs to site " + b.siteID +
                                       ", not to site " + other),
              std::string::npos)
        << r.err;
    EXPECT_EQ(b.writes(), 0);
    r = b.run({"upload", "existing", "-f", map, "-sid", "0OIl", "-aid", b.areaID});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("invalid site id \"0OIl\""), std::string::npos) << r.err;
}

TEST(VntadminUpload, DuplicateNamesAreAllReported)
{
    const auto map = mapOf(R"(<KXML version="13">
        <PMU map_name="A" sn="1"/><PMU map_name="A" sn="2"/><PMU map_name="A" sn="3"/>
        <PMU map_name="" sn="4"/><PMU map_name="" sn="5"/>
        <Group name="A" id="1"/><Group name="G" id="2"/><Group name="G" id="3"/></KXML>)");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(checkForDuplicateNames(map));
    const std::string out = stripColours(testing::internal::GetCapturedStdout());
    EXPECT_EQ(countOf(out, "Found multiple PMUs with the name \"A\"\n"), 2u);
    EXPECT_EQ(countOf(out, "Found multiple PMUs with the name \"\"\n"), 1u);
    EXPECT_EQ(countOf(out, "Found Group/PMU overlap with the name \"A\"\n"), 1u);
    EXPECT_EQ(countOf(out, "Found Group/PMU overlap with the name \"G\"\n"), 1u);
    EXPECT_TRUE(checkForDuplicateNames(mapOf(R"(<KXML version="13"><PMU map_name="A"/><Sensor map_name="A"/></KXML>)")));
}

TEST(VntadminUpload, SensorTypeCodes)
{
    for (const char* known : {"01", "03", "04", "05", "06", "07", "08", "09"})
        EXPECT_TRUE(nodeTypeForMapSensorType(known)) << known;
    for (const char* unknown : {"02", "1", "4", "10", "00", "", "03 "})
        EXPECT_FALSE(nodeTypeForMapSensorType(unknown)) << unknown;
    EXPECT_TRUE(nodeTypeForMapSensorType("01")->powerMeter);
    EXPECT_EQ(nodeTypeForMapSensorType("07")->nodeType, 10);
    EXPECT_EQ(nodeTypeForMapSensorType("09")->nodeType, 0);
}

TEST(VntadminSite, DumpShowsEachAreaAndTheNodesWithoutMeters)
{
    UploadSite b;
    const std::string second = b.store->add("areas", {{"name", "Roof"}}, {{"site", b.siteID}});
    const std::string nw = b.store->add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", second}});
    b.store->add("gateways", {{"name", "G"}, {"sn", 0xAB}}, {{"network", nw}});
    b.store->add("nodes", {{"name", "Desk"}, {"sn", 0x1001}}, {{"network", nw}});
    VntRun r = b.run({"site", "dump", "-n", b.siteID});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(countOf(r.out, "\n*** Areas ***\n"), 2u) << r.out;
    EXPECT_EQ(countOf(r.out, "             No Image\n"), 2u);
    // The first area has no gateways: the heading, then None.
    EXPECT_NE(r.out.find("\n*** Gateways ***\nNone\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n*** Nodes ***\n"), std::string::npos);
    EXPECT_NE(r.out.find("Desk"), std::string::npos);
    EXPECT_EQ(r.out.find("Power Meters"), std::string::npos);
    r = b.run({"site", "dump", "12O"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("invalid site id \"12O\""), std::string::npos) << r.err;
}

TEST(VntadminUpload, FixturesFileIsTheCatalogueOfTheNodes)
{
    UploadSite b;
    const auto dir = fwtest::freshDir("upload");
    const std::string map = writeFieldwrightMap(dir, "one.map", {"--fixtures", "1"});
    // The file makes the fixtures' product an adapter, which uses no node power table.
    writeFile(dir / "fixtures.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<fixtures version="1" release="99" checksum="0x00000000">
  <f p="0x00010101" t="KXA" n="Adapter" w="Ember" b="0" m="0x0A" p0="0.5" p1="1" p100="25" l="50" h="5A" d="20" i="0"/>
</fixtures>
)");
    const VntRun r = b.run({"upload", "newsite", "-f", map, "-sn", "Plant", "-an", "Floor 1", "-sa", "1 Main St",
                            "--lat", "40.5", "--long", "-74.25", "-c", "USD", "--auto", "-ff",
                            (dir / "fixtures.xml").string()},
                           "y\nI\nn\nn\nn\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    bool seen = false;
    for (const auto& n : b.store->all("nodes")) {
        if (n.attributes["name"] != "Fixture 0")
            continue;
        seen = true;
        EXPECT_EQ(n.attributes["attributes"]["uses_node_power_table"], false);
    }
    EXPECT_TRUE(seen);
}

namespace {

// A map of the area's one network with the given fixtures (attribute texts after map_zone_id).
std::string fixturesMap(const std::vector<std::string>& fixtures)
{
    std::string text = R"(<KXML version="13"><RVZone zone_id="1" networkid="A01"/>)";
    for (const auto& f : fixtures)
        text += R"(<PMU map_zone_id="1" prodcode="00010101" )" + f + "/>";
    return text + "</KXML>";
}

}  // namespace

// A map path that is no regular file is refused by the reader at once,
// before the login; the message names the path.
TEST(VntadminUpload, MapsThatAreNoRegularFilesAreRefusedAtOnce)
{
    UploadSite b;
    const auto dir = fwtest::freshDir("upload");
    const std::string fifo = (dir / "pipe.map").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    b.backend.clearLog();
    for (const std::string& path : {dir.string(), fifo, std::string("/dev/zero")}) {
        const auto start = std::chrono::steady_clock::now();
        const VntRun r = b.run({"upload", "existing", "-f", path, "-sid", b.siteID, "-aid", b.areaID});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 1) << path << r.out;
        EXPECT_NE(r.err.find("read " + path + ": not a regular file"), std::string::npos) << r.err;
        // Refused before any read: a reader of /dev/zero would run on for minutes. The bound
        // only tells that from a refusal; the program's start under the sanitizers varies
        // with the machine's load.
        EXPECT_LT(seconds, 20.0) << path;
        std::cout << path << " refused after " << seconds << " s\n";
    }
    EXPECT_TRUE(b.backend.requests().empty()) << testing::PrintToString(b.calls());
}

// Every item is converted before the first request that changes the site:
// a position that does not convert (or is no finite number) changes nothing.
TEST(VntadminUpload, AMapItemThatDoesNotConvertChangesNothing)
{
    UploadSite b;
    const auto dir = fwtest::freshDir("upload");
    struct Case
    {
        std::string second, message;
    };
    const Case cases[] = {
        {R"(map_name="B" sn="00000B02" x="zz" y="2")", "failed floating-point conversion of x \"zz\""},
        {R"(map_name="B" sn="00000B02" x="NaN" y="2")", "is not a finite number"},
        {R"(map_name="B" sn="00000B02" x="1" y="2" power_at_1="zz")", "unsigned conversion of power at 1% \"zz\""},
        {R"(map_name="B" sn="00000B02" x="1" y="2" prodcode="0xQ")", "product code"},
        {R"(map_zone_id="9" map_name="B" sn="00000B02" x="1" y="2")", "no zone of the map"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto map = dir / ("bad" + std::to_string(i) + ".map");
        std::string text = fixturesMap({R"(map_name="A" sn="00000B01" x="1" y="2")", cases[i].second});
        // The second fixture's own zone or product code stands before the shared ones.
        if (cases[i].second.starts_with("map_zone_id"))
            text.replace(text.rfind(R"(map_zone_id="1" )"), 16, "");
        if (cases[i].second.find("prodcode") != std::string::npos)
            text.replace(text.rfind(R"(prodcode="00010101" )"), 20, "");
        writeFile(map, text);
        b.backend.clearLog();
        const VntRun r = b.run({"upload", "existing", "-f", map.string(), "-sid", b.siteID, "-aid", b.areaID});
        EXPECT_EQ(r.status, 1) << i;
        const std::string err = stripColours(r.err);
        EXPECT_NE(err.find("Error in the map, nothing was uploaded: fixture \"B\" (sn \"00000B02\")"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(cases[i].message), std::string::npos) << err;
        EXPECT_EQ(b.writes(), 0) << i << testing::PrintToString(b.calls());
    }
    EXPECT_EQ(b.store->size("networks"), 0u);
    EXPECT_EQ(b.store->size("nodes"), 0u);
}

// A serial number that is not hexadecimal reads as 0, one that needs more
// than 32 bits as 0xFFFFFFFF: each prints its failure line and the import
// goes on, the node steps taking those numbers like any other.
TEST(VntadminUpload, BadSerialNumbersImportAsZeroOrAllOnes)
{
    UploadSite b;
    const auto dir = fwtest::freshDir("upload");
    const auto map = dir / "serials.map";
    writeFile(map, fixturesMap({R"(map_name="Empty" sn="" x="1" y="1")", R"(map_name="Prefixed" sn="0x12" x="2" y="1")",
                                R"(map_name="NotHex" sn="G1" x="3" y="1")", R"(map_name="TooLong" sn="123456789" x="4" y="1")",
                                R"(map_name="After" sn="00000A01" x="5" y="1")"}));
    // No to grouping the nodes (the grouping step reads serial numbers strictly).
    const VntRun r = b.run({"upload", "existing", "-f", map.string(), "-sid", b.siteID, "-aid", b.areaID}, "n\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string out = stripColours(r.out);
    for (const char* sn : {"\"\"", "\"0x12\"", "\"G1\"", "\"123456789\""})
        EXPECT_NE(out.find(std::string("failed integer conversion of serial number ") + sn + " "), std::string::npos)
            << sn << "\n" << out;
    // The line has no end of its own: the node step's line continues it.
    EXPECT_NE(out.find("failed integer conversion of serial number \"\" Created node "), std::string::npos) << out;

    std::map<std::uint32_t, std::string> names;
    for (const auto& n : b.store->all("nodes"))
        names[n.attributes["sn"].get<std::uint32_t>()] = n.attributes["name"];
    // Serial 0 is created for the first, then found and patched for the next two.
    const std::map<std::uint32_t, std::string> want = {{0, "NotHex"}, {0xFFFFFFFFu, "TooLong"}, {0xA01, "After"}};
    EXPECT_EQ(names, want);
    EXPECT_EQ(countOf(out, "Created node "), 3u) << out;
    EXPECT_EQ(countOf(out, "Patched node "), 2u) << out;
    EXPECT_NE(out.find("*** Upload complete"), std::string::npos) << out;
}

// A question whose standard input has ended ends the run: the message, status
// 1 and nothing done, however deep in a command the question was asked.
TEST(VntadminUpload, QuestionsEndAtTheEndOfInputWithStatusOne)
{
    UploadSite b;
    const auto dir = fwtest::freshDir("upload");
    const std::string good = writeFieldwrightMap(dir, "good.map");
    const std::string tag = b.store->add("tags", {{"name", "Exits"}}, {{"site", b.siteID}});
    const std::string kEnded = "Error: standard input ended before an answer was given\n";
    struct Case
    {
        std::vector<std::string> args;
        std::string question;
    };
    const Case cases[] = {
        {{"upload", "newsite", "-f", good, "-sn", "Plant", "-an", "F", "-sa", "A", "--lat", "1", "--long", "2", "-c",
          "EUR", "--auto"},
         "==> Is \"America/New_York\" the correct Time Zone for this map (y/n)? "},
        {{"tag", "delete", tag}, "Are you sure you want to delete tag \"Exits\""},
    };
    for (const Case& c : cases) {
        for (const std::string& input : {std::string(), std::string("maybe\n")}) {
            const VntRun r = b.run(c.args, input);
            EXPECT_EQ(r.status, 1) << c.args[0] << r.out;
            EXPECT_EQ(stripColours(r.err), kEnded) << c.args[0];
            // Asked once for no answer, twice for one it does not know.
            EXPECT_EQ(countOf(r.out, c.question), input.empty() ? 1u : 2u) << r.out;
        }
    }
    EXPECT_EQ(b.store->size("sites"), 1u);
    EXPECT_EQ(b.store->size("tags"), 1u);
    EXPECT_EQ(b.writes(), 0);
}
