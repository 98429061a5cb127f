#include <gtest/gtest.h>

#include "output.h"
#include "sitebackend.h"
#include "sitestructure.h"

using namespace vntadmin;

namespace {

// A site backend with network A01 in the area, connected in this process as an upload leaves it.
struct ImportSite : SiteBackend
{
    std::string network;
    ImportSite()
    {
        network = store->add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", areaID}});
        connectHere();
        vntadmin::siteID = siteID;
        vntadmin::areaID = areaID;
        dataSourcesWerePatched = false;
    }
    std::string node(const std::string& name, std::uint32_t sn, int type)
    {
        const std::string id = store->add("nodes", {{"name", name}, {"sn", sn}, {"node_type", type}},
                                          {{"network", network}});
        return id;
    }
    std::string dataSource(const std::string& node, int type, int channel, double gain, bool active)
    {
        return store->add("data_sources",
                          {{"device_type", type}, {"device_channel", channel}, {"convert_gain", gain},
                           {"active", active}, {"name", "ds"}},
                          {{"node", node}, {"site", siteID}});
    }
};

template <class F>
std::string captured(F f)
{
    testing::internal::CaptureStdout();
    f();
    return stripColours(testing::internal::GetCapturedStdout());
}

}  // namespace

TEST(VntadminMapImport, GroupingByHexGroupNumbers)
{
    ImportSite b;
    const std::string office = b.store->add("groups", {{"name", "Office"}}, {{"parent_group", b.rootGroupID}});
    for (std::uint32_t sn : {0x11u, 0x12u, 0x13u, 0x14u})
        b.node("N" + std::to_string(sn), sn, 0);
    const auto map = mapOf(R"(<KXML>
      <PMU map_name="A" sn="00000011" group_id="1A"/>
      <PMU map_name="B" sn="00000012" group_id="0"/>
      <PMU map_name="C" sn="00000013"/>
      <PMU map_name="D" sn="00000014" group_id="2"/>
      <Group name="Office" id="1a"/><Group name="Gone" id="2"/>
    </KXML>)");
    Done result;
    const std::string out = captured([&] { result = groupNodesFromMapfile(map, b.siteID); });
    ASSERT_TRUE(result) << result.error();
    EXPECT_NE(out.find("Grouping Nodes:\n"), std::string::npos);
    EXPECT_NE(out.find("to Group \"Office\" [" + office + "]"), std::string::npos) << out;
    EXPECT_NE(out.find("Could not ParseInt pmu.GroupId: \"\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SKIPPED GROUPING: group Gone not found for D [00000014]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SKIPPED GROUPING: could not find group id 2 for D [00000014]\n"), std::string::npos) << out;
    EXPECT_EQ(countOf(out, "SKIPPED"), 2u) << out;
    std::vector<std::string> patched;
    for (const auto& c : b.calls())
        if (c.starts_with("PATCH "))
            patched.push_back(c);
    EXPECT_EQ(patched.size(), 1u) << testing::PrintToString(patched);

    // A fixture with no node in the backend ends the step.
    const auto missing = mapOf(R"(<KXML><PMU map_name="Z" sn="000000FF" group_id="1"/></KXML>)");
    captured([&] { result = groupNodesFromMapfile(missing, b.siteID); });
    ASSERT_FALSE(result);
    EXPECT_EQ(stripColours(result.error()), "Error: Unable to find node 000000FF for grouping");
}

TEST(VntadminMapImport, ModbusMeterRefusalsComeBeforeAnyWrite)
{
    ImportSite b;
    b.node("IO", 0x40, 4);
    const std::string head = R"(<KXML><Sensor type="04" uuid="io" sn="00000040" map_name="IO"/>
      <Sensor type="05" uuid="cord" sn="00000041" map_name="Cord"/>)";
    auto meter = [&](const std::string& config) {
        return mapOf(head + "<Sensor type=\"01\" sn=\"m1\" map_name=\"M\" x=\"1\" y=\"2\" config='" + config +
                     "'/></KXML>");
    };
    struct Case
    {
        std::string config, error;
        bool creatingLine;
    };
    const Case cases[] = {
        {R"({"mb_gateway":"cord","mb_address":"1","ct_size":"5","phases":"3","meter_type":"WattNode"})",
         "Error in findWioNodeFromUuid: found node for uuid cord, but type was not KxaIoNodeType", false},
        {R"({"mb_gateway":"nowhere","mb_address":"1","ct_size":"5","phases":"3","meter_type":"WattNode"})",
         "Error in findWioNodeFromUuid: couldn't find node for uuid nowhere", false},
        {R"({"mb_gateway":"io","mb_address":"1","ct_size":"5","phases":3,"meter_type":"WattNode"})",
         "Error decoding Power_Meter_Params", false},
        {R"({"mb_gateway":"io","mb_address":"1","ct_size":"5","phases":"0x3","meter_type":"WattNode"})",
         "Error converting Phases of the meter parameters: \"0x3\"", false},
        {R"({"mb_gateway":"io","mb_address":"1","ct_size":"","phases":"3","meter_type":"WattNode"})",
         "Error converting CtSize of the meter parameters: \"\"", false},
        {R"({"mb_gateway":"io","mb_address":"0","ct_size":"5","phases":"10","meter_type":"wattnode"})",
         "Error: Unknown MeterType from map (\"wattnode\")", true},
    };
    for (const auto& c : cases) {
        b.backend.clearLog();
        Done result;
        const std::string out = captured([&] { result = createOldSchoolPowerMetersFromMapfile(meter(c.config), b.siteID); });
        ASSERT_FALSE(result) << c.config;
        EXPECT_NE(stripColours(result.error()).find(c.error), std::string::npos) << result.error();
        EXPECT_NE(out.find("Modbus Power Meters:\n"), std::string::npos);
        EXPECT_EQ(out.find("Creating Power Meter \"M\" [m1] on channel 0 for WIO 00000040") != std::string::npos,
                  c.creatingLine)
            << out;
        EXPECT_EQ(b.writes(), 0) << c.config;
    }

    // Phases are hexadecimal: "10" is sixteen.
    StdinText answers("n\n");
    Done result;
    captured([&] {
        result = createOldSchoolPowerMetersFromMapfile(
            meter(R"({"mb_gateway":"io","mb_address":"0","ct_size":"5","phases":"10","meter_type":"E-Mon D-Mon"})"),
            b.siteID);
    });
    ASSERT_TRUE(result) << result.error();
    const auto meters = b.store->all("modbus_power_meters");
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0].attributes["num_phases"], 16);
    EXPECT_EQ(meters[0].attributes["modbus_address"], 0);
    EXPECT_EQ(b.store->size("sensors"), 1u);

    // No types "01": nothing printed, no request.
    b.backend.clearLog();
    const std::string out = captured([&] { result = createOldSchoolPowerMetersFromMapfile(mapOf(head + "</KXML>"), b.siteID); });
    EXPECT_TRUE(result);
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_TRUE(b.calls().empty());
}

TEST(VntadminMapImport, DataSourceReviewOfSensorNodes)
{
    ImportSite b;
    const std::string th = b.node("TH", 0x31, 1);
    const std::string thDs = b.dataSource(th, 2, 0, 2.0, false);
    const std::string io = b.node("IO", 0x32, 4);
    const std::string ch1 = b.dataSource(io, 3, 1, 1.0, true);
    const std::string ch0 = b.dataSource(io, 3, 0, 1.0, true);
    const std::string cord = b.node("Cord", 0x33, 5);
    const std::string cordDs = b.dataSource(cord, 3, 0, 1.0, true);
    const auto map = mapOf(R"(<KXML><RVZone zone_id="0001" networkid="a01"/>
      <Sensor type="03" sn="00000031" map_name="TH" map_zone_id="0001" prodcode="0" x="1" y="1"/>
      <Sensor type="04" sn="00000032" map_name="IO" map_zone_id="0001" prodcode="0" x="1" y="1"
        config='{"ch1name":"Flow","ch1gain":"2.5","ch1offset":"0.5","ch1units":"l/s","ch1rangemin":"0","ch1rangemax":"10","ch2name":"Lvl","ch2gain":"1","ch2offset":"0","ch2units":"m","ch2rangemin":"0","ch2rangemax":"4","modbusChannels":[]}'/>
      <Sensor type="05" sn="00000033" map_name="Cord" map_zone_id="0001" prodcode="0" x="1" y="1"/>
    </KXML>)");
    // TH: change yes, fix gain yes, activate yes, patch yes. IO: change yes; ch0: map yes, active yes, patch yes;
    // ch1: map no, active no, patch yes. Cord: change no.
    StdinText answers("y\ny\ny\ny\ny\ny\ny\ny\nn\nn\ny\nn\n");
    Done result;
    const std::string out = captured([&] { result = createSensorNodesFromMapfile(map, b.areaID, false); });
    ASSERT_TRUE(result) << result.error() << out;
    EXPECT_NE(out.find("\nSensor Nodes:\n"), std::string::npos);
    auto d = *b.store->find("data_sources", thDs);
    EXPECT_EQ(d.attributes["convert_gain"], 1.0);
    EXPECT_EQ(d.attributes["active"], true);
    d = *b.store->find("data_sources", ch0);
    EXPECT_EQ(d.attributes["name"], "Flow");
    EXPECT_EQ(d.attributes["convert_gain"], 2.5);
    EXPECT_EQ(d.attributes["units"], "l/s");
    EXPECT_EQ(d.attributes["max_val"], 10.0);
    d = *b.store->find("data_sources", ch1);
    EXPECT_EQ(d.attributes["active"], false);
    EXPECT_EQ(d.attributes["name"], "ds");
    EXPECT_TRUE(dataSourcesWerePatched);
    EXPECT_NE(out.find("DataSource for Channel 1 will NOT be updated with map's KXA-IO info"), std::string::npos);
    EXPECT_NE(out.find("\nDataSource Results for Node \"IO\": [0x00000032]\n"), std::string::npos) << out;
    // The review of the I/O node takes channel 0 before channel 1.
    EXPECT_LT(out.find("==> Should DataSource 0 be Active"), out.find("==> Should DataSource 1 be Active"));
    // The cord's one data source goes into a tag named after it, though nothing was changed.
    const auto tags = b.store->all("tags");
    ASSERT_EQ(tags.size(), 1u) << out;
    EXPECT_EQ(tags[0].attributes["name"], "Cord");
    EXPECT_EQ(tags[0].many.at("data_sources"), std::vector<std::string>{cordDs});

    // An I/O node without data sources stops at a yes.
    const auto lone = mapOf(R"(<KXML><RVZone zone_id="0001" networkid="A01"/>
      <Sensor type="04" sn="00000034" map_name="IO2" map_zone_id="0001" prodcode="0" x="1" y="1" config="{}"/></KXML>)");
    b.node("IO2", 0x34, 4);
    StdinText yes("y\n");
    captured([&] { result = createSensorNodesFromMapfile(lone, b.areaID, false); });
    ASSERT_FALSE(result);
    EXPECT_EQ(stripColours(result.error()), "Error: No DataSource found for VTNWIO node");

    // An unknown type ends the step after the sensors before it.
    const auto odd = mapOf(R"(<KXML><RVZone zone_id="0001" networkid="A01"/>
      <Sensor type="02" sn="00000035" map_name="X" map_zone_id="0001" prodcode="0" x="1" y="1"/></KXML>)");
    captured([&] { result = createSensorNodesFromMapfile(odd, b.areaID, false); });
    ASSERT_FALSE(result);
    EXPECT_EQ(stripColours(result.error()), "Error: unknown type (\"02\") in mapfile");
}
