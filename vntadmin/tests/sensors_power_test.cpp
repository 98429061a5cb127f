/*
 * Checks the data source and power meter commands against a fake site whose records live in an
 * in-memory store. Some tests run the program through run(), while others call functions such as
 * createPowerDataSources in this process after connectHere(), with input and output redirected.
 * Results are read from two places: the store shows the state after a change, and the request log
 * shows what was sent and in which order. Tests clear the log before a step whose requests they
 * want to look at alone.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "output.h"
#include "sitebackend.h"
#include "sitestructure.h"

using namespace vntadmin;

namespace {

// Adds a network, a node on it and a sensor to the base site. The order matters, because each add
// returns the id that later records refer to.
struct MeterSite : SiteBackend
{
    std::string network, node, sensor;
    MeterSite()
    {
        network = store->add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", areaID}});
        node = store->add("nodes", {{"name", "Meter node"}, {"sn", 0xAB}, {"node_type", 10}, {"pos_x", 3.0}},
                          {{"network", network}});
        sensor = store->add("sensors", {{"name", "Main"}, {"device_type", 7}}, {{"site", siteID}});
    }
    // Returns the data part of each POST to the collection in the order the requests arrived, so
    // callers can check positions. The path must match exactly.
    std::vector<nlohmann::json> posted(const std::string& collection) const
    {
        std::vector<nlohmann::json> out;
        for (const auto& r : backend.requests())
            if (r.method == "POST" && r.path == "/api/v1/" + collection)
                out.push_back(nlohmann::json::parse(r.body)["data"]);
        return out;
    }
};

}  // namespace

TEST(VntadminDataSource, ListHidesFactDataUnlessAll)
{
    MeterSite b;
    b.store->add("data_sources", {{"name", "energy"}, {"device_type", 1}, {"data_type", 9}}, {{"site", b.siteID}});
    b.store->add("data_sources", {{"name", "load energy"}, {"device_type", 5}, {"data_type", 9}}, {{"site", b.siteID}});
    b.store->add("data_sources", {{"name", "water"}, {"device_type", 1001}, {"data_type", 1}}, {{"site", b.siteID}});
    b.store->add("data_sources", {{"name", "odd"}, {"device_type", 8}, {"data_type", 1}}, {{"site", b.siteID}});
    struct Case
    {
        std::vector<std::string> extra;
        bool factShown;
    };
    // "true" and "t" switch the hidden entries on, while "yes" is no error here and simply leaves
    // them hidden.
    for (const Case& c : {Case{{}, false}, Case{{"-all", "true"}, true}, Case{{"-a", "t"}, true},
                          Case{{"-all", "yes"}, false}}) {
        std::vector<std::string> args = {"datasource", "list"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const VntRun r = b.run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The two spaces before the name keep "load energy" from matching, as it has only one
        // space there.
        EXPECT_EQ(r.out.find("  energy\n") != std::string::npos, c.factShown) << r.out;
        EXPECT_NE(r.out.find("PwrMeter"), std::string::npos);
        EXPECT_NE(r.out.find("M WtrDet"), std::string::npos);
        EXPECT_NE(r.out.find("Unk. [8]"), std::string::npos);
    }

    // The list runs above have logged in already, so the later check compares with this count
    // instead of zero.
    const int logins = b.backend.logins();
    const std::vector<std::string> base = {"datasource", "create", "-site-id", b.siteID, "-sensor-id", b.sensor,
                                           "-device-type", "7", "-device-channel", "0", "-data-type", "9", "-g", "1",
                                           "-o", "0", "-u", "Wh", "-n", "E", "-min", "0", "-max", "0"};
    for (const auto& [flag, value, message] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"-a", "yes", "active parameter cannot be set to \"yes\""},
             {"-a", "TRUE", "active parameter cannot be set to \"TRUE\""}}) {
        auto args = base;
        args.insert(args.end(), {flag, value});
        const VntRun r = b.run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    auto args = base;
    // Index 9 is the value that follows -device-channel, so it has to move if base changes.
    // Hexadecimal is refused.
    args[9] = "0x1";
    args.insert(args.end(), {"-a", "1"});
    VntRun r = b.run(args);
    EXPECT_NE(r.err.find("device-channel parameter cannot be set to \"0x1\""), std::string::npos) << r.err;
    EXPECT_EQ(b.backend.logins(), logins) << "refused before connecting";

    args[9] = "0";
    r = b.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // No node id was passed, so the message names the node as null.
    EXPECT_NE(r.out.find("for node null:"), std::string::npos) << r.out;
}

TEST(VntadminPowerMeter, ThreePhaseDataSourcesInOrder)
{
    MeterSite b;
    b.connectHere();
    api::ResourceID site = *api::ResourceIDFromString(b.siteID);
    api::ResourceID node = *api::ResourceIDFromString(b.node);
    api::ResourceID sensor = *api::ResourceIDFromString(b.sensor);
    {
        // The function asks its questions on standard input in this process, so the two answers
        // must be in place before the call. The output is captured only to keep it out of the test
        // log.
        StdinText answers("y\ny\n");
        testing::internal::CaptureStdout();
        ASSERT_TRUE(createPowerDataSources(site, node, sensor, 7, 3));
        testing::internal::GetCapturedStdout();
    }
    const auto posted = b.posted("data_sources");
    // Eight totals on channel 0 come first, then 18 entries for the three phases on channels 1 to
    // 3, which makes 26. Entry 8 is thus the first of phase A and entry 25 the last of phase C.
    ASSERT_EQ(posted.size(), 26u);
    const std::vector<std::pair<std::string, int>> first = {
        {"Main Energy (sum)", 9}, {"Main Instantaneous RMS voltage (avg)", 200},
        {"Main Instantaneous RMS current (avg)", 201}, {"Main Power factor (avg)", 202}, {"Main Frequency", 203},
        {"Main Instantaneous reactive power (sum)", 204}, {"Main Instantaneous apparent power (sum)", 205},
        {"Main Real power (sum)", 206}};
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(posted[i]["attributes"]["name"], first[i].first) << i;
        EXPECT_EQ(posted[i]["attributes"]["data_type"], first[i].second) << i;
        EXPECT_EQ(posted[i]["attributes"]["device_channel"], 0);
    }
    EXPECT_EQ(posted[0]["attributes"]["units"], "Wh");
    // The literal is split because A is also a hexadecimal digit and would otherwise be read as
    // part of the \x95 escape.
    EXPECT_EQ(posted[8]["attributes"]["name"], "Main Instantaneous RMS voltage (\xcf\x95" "A)");
    EXPECT_EQ(posted[8]["attributes"]["device_channel"], 1);
    EXPECT_EQ(posted[25]["attributes"]["name"], "Main Real power (\xcf\x95" "C)");
    EXPECT_EQ(posted[25]["attributes"]["device_channel"], 3);
    // The position is the pos_x of the node set up in MeterSite.
    EXPECT_EQ(posted[25]["attributes"]["pos_x"], 3.0);
    // The phase symbol travels as UTF-8 bytes.
    bool raw = false;
    for (const auto& r : b.backend.requests())
        raw = raw || r.body.find("(\xcf\x95" "B)") != std::string::npos;
    EXPECT_TRUE(raw);
    // The energy data source is tagged with the sensor's name.
    ASSERT_EQ(b.store->size("tags"), 1u);
    EXPECT_EQ(b.store->all("tags")[0].attributes["name"], "Main");

    b.backend.clearLog();
    {
        StdinText answers("n\n");
        testing::internal::CaptureStdout();
        // With device type 4 instead of 7, the same call posts a single data source and doesn't
        // offer the individual ones.
        ASSERT_TRUE(createPowerDataSources(site, node, sensor, 4, 3));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("individual DataSources"), std::string::npos);
    }
    EXPECT_EQ(b.posted("data_sources").size(), 1u);
}

TEST(VntadminPowerMeter, VibeModesAndCount)
{
    MeterSite b;
    // Thirteen entries, the number that updateVibeDataSources expects for a node: three of type 1,
    // five of types 100 and 101, and five of types 102 and 103.
    const int types[13] = {1, 100, 101, 102, 103, 1, 100, 101, 102, 103, 1, 100, 102};
    for (int t : types)
        b.store->add("data_sources", {{"data_type", t}, {"active", true}}, {{"node", b.node}});
    b.connectHere();
    api::ResourceID node = *api::ResourceIDFromString(b.node);
    // The modes run one after another on the same records, so each has to undo the one before.
    // Mode 1 leaves 100 and 101 active, mode 2 switches to 102 and 103, and mode 3 turns both
    // pairs off; type 1 stays active throughout.
    for (int mode : {1, 2, 3}) {
        ASSERT_TRUE(updateVibeDataSources(node, {}, std::to_string(mode)));
        for (const auto& d : b.store->all("data_sources")) {
            const int t = d.attributes["data_type"];
            const bool active = d.attributes["active"];
            if (t == 1)
                EXPECT_TRUE(active);
            else
                EXPECT_EQ(active, (t <= 101 && mode == 1) || (t >= 102 && mode == 2)) << t << " mode " << mode;
        }
    }
    EXPECT_FALSE(updateVibeDataSources(node, {}, ""));
    // A fourteenth entry makes the count wrong. The log is cleared so that changes from the modes
    // above don't count, and the refusal must come before any PATCH.
    b.store->add("data_sources", {{"data_type", 1}}, {{"node", b.node}});
    b.backend.clearLog();
    auto refused = updateVibeDataSources(node, {}, "1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(stripColours(refused.error()), "Error: Expecting 13 DataSources for node " + b.node + ", got 14");
    for (const auto& c : b.calls())
        EXPECT_FALSE(c.starts_with("PATCH")) << c;
}

TEST(VntadminPowerMeter, RenamePartsTestRunAndClosedInput)
{
    MeterSite b;
    const std::string tag = b.store->add("tags", {{"name", "Old"}}, {{"site", b.siteID}});
    const std::string energy = b.store->add("data_sources", {{"name", "Old Energy"}, {"device_type", 4}, {"data_type", 9}},
                                            {{"node", b.node}, {"tags", std::vector<std::string>{tag}}});
    const std::string volts = b.store->add("data_sources", {{"name", "Old V"}, {"device_type", 4}, {"data_type", 200}},
                                           {{"node", b.node}});
    const std::string temp = b.store->add("data_sources", {{"name", "Temp"}, {"device_type", 2}, {"data_type", 1}},
                                          {{"node", b.node}});
    const std::string meterSensor =
        b.store->add("sensors", {{"name", "Old"}, {"device_type", 4}},
                     {{"site", b.siteID}, {"data_sources", std::vector<std::string>{energy, volts, temp}}});

    // The input gives the new name and then the confirmation. With --test the run reports what it
    // would rename and writes nothing.
    VntRun r = b.run({"powermeter", "rename-parts", "-i", meterSensor, "--test"}, "Hall\ny\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(stripColours(r.out).find("==> WOULD HAVE Renamed Sensor " + meterSensor + " as \"Hall\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(stripColours(r.out).find("==> WOULD HAVE Renamed DataSource " + volts + " as \"Hall Voltage RMS\""),
              std::string::npos);
    EXPECT_NE(stripColours(r.out).find("==> WOULD HAVE Renamed Tag " + tag + " as \"Hall\""), std::string::npos);
    EXPECT_NE(r.out.find("Sensor: \"Old\""), std::string::npos);
    EXPECT_EQ(b.writes(), 0);

    // No answers are supplied this time, and the run must end as cancelled with status 1, not go
    // on with an empty name.
    r = b.run({"powermeter", "rename-parts", "-i", meterSensor});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(stripColours(r.err).find("User canceled"), std::string::npos);
    EXPECT_EQ(b.writes(), 0);

    // This sensor has device type 7 and no data sources linked to it, and it isn't taken for a
    // power meter sensor.
    r = b.run({"powermeter", "rename-parts", "-i", b.sensor});
    EXPECT_NE(stripColours(r.out).find("There were no power meter sensors found"), std::string::npos);
}
