#include <gtest/gtest.h>

#include "sitebackend.h"
#include "sitestructure.h"

using namespace vntadmin;

namespace {

bool has(const std::vector<std::string>& calls, const std::string& prefix)
{
    for (const auto& c : calls)
        if (c.starts_with(prefix))
            return true;
    return false;
}

const char* const kMap = R"(<KXML>
  <RVZone zone_id="z1" networkid="a01" name="Front"/>
  <RVZone zone_id="z2" networkid="B02" name="Empty"/>
  <PMU sn="00001001" map_zone_id="z1" map_name="Desk" x="1" y="2" prodcode="0x00010101"/>
  <Gateway sn="00A1B2C3" networkid="a01" x="10.5" y="20"/>
</KXML>)";

}  // namespace

TEST(VntadminNetwork, CreateChecksBeforeSending)
{
    SiteBackend b;
    // Missing flags end the command before it logs in.
    VntRun r = b.run({"network", "create", "-n", "Main", "-kxnw", "A01"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: You must specify an area_id"), std::string::npos) << r.err;
    EXPECT_EQ(b.backend.logins(), 0);

    for (const char* bad : {"Q01", "A17", "A1", "A01X"}) {
        r = b.run({"network", "create", "-n", "Main", "-kxnw", bad, "-aid", b.areaID});
        EXPECT_EQ(r.status, 0) << bad;  // a plain error: nothing more is printed
        EXPECT_EQ(b.writes(), 0) << bad;
    }
    EXPECT_EQ(b.store->size("networks"), 0u);

    r = b.run({"network", "create", "-n", "Main", "-kxnw", "a01", "-aid", b.areaID});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto networks = b.store->all("networks");
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(networks[0].attributes["kx_network_id"], "a01") << "stored as typed";
    EXPECT_NE(r.out.find("Created network [" + networks[0].id + "] \"Main\" for area \"Lobby\" [" + b.areaID + "] "),
              std::string::npos)
        << r.out;

    r = b.run({"network", "create", "-n", "Again", "-kxnw", "A01", "-aid", b.areaID});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(b.store->size("networks"), 2u) << "the name is compared as stored, so A01 is another network";
    b.backend.clearLog();
    r = b.run({"network", "create", "-n", "Again", "-kxnw", "a01", "-aid", b.areaID});
    EXPECT_EQ(b.writes(), 0) << "the area already has a01";
}

TEST(VntadminNetwork, ListSortsByAreaThenName)
{
    SiteBackend b;
    const std::string area2 = b.store->add("areas", {{"name", "Annex"}}, {{"site", b.siteID}});
    b.store->add("networks", {{"name", "n3"}, {"kx_network_id", "C03"}}, {{"area", b.areaID}});
    b.store->add("networks", {{"name", "n1"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    b.store->add("networks", {{"name", "n2"}, {"kx_network_id", "B02"}}, {{"area", area2}});
    const VntRun r = b.run({"network", "list", "-sid", b.siteID});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first = std::min(b.areaID, area2) == b.areaID ? "n1" : "n2";
    const size_t p1 = r.out.find("  n1 "), p2 = r.out.find("  n2 "), p3 = r.out.find("  n3 ");
    ASSERT_NE(p1, std::string::npos) << r.out;
    EXPECT_LT(p1, p3);
    if (first == "n1")
        EXPECT_LT(p3, p2);
    else
        EXPECT_LT(p2, p1);
    EXPECT_NE(r.out.find("id           area id      nw    name"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("null"), std::string::npos) << "no gateway";
}

TEST(VntadminGateway, SerialFormsCheckedBeforeRequests)
{
    SiteBackend b;
    const std::string nw = b.store->add("networks", {{"name", "n1"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    b.store->add("gateways", {{"name", "GW"}, {"sn", 0x1A2B3C4D}, {"pos_x", 1.0}, {"pos_y", 2.0}}, {{"network", nw}});

    VntRun r = b.run({"gateway", "list", "-sn", "1A2B3C4D"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(b.calls(), "GET gateways?sn=439041101")) << testing::PrintToString(b.calls());
    EXPECT_NE(r.out.find("0x1a2b3c4d  " + nw + "  A01"), std::string::npos) << r.out;

    struct Case
    {
        std::vector<std::string> args;
        std::string message;
        bool anyRequest;
    };
    const std::vector<Case> cases = {
        {{"gateway", "list", "-sn", "xyz"}, "invalid syntax", false},
        {{"gateway", "list", "-sn", "0x1A2B3C4D"}, "invalid syntax", false},
        {{"gateway", "list", "-sn", "123456789"}, "value out of range", false},
        {{"gateway", "delete", "1A2B3C4"}, "error: Could not translate \"1A2B3C4\" into a SN or ID", false},
        {{"gateway", "create", "-sn", "0x00000001", "-n", "G", "-nwid", nw, "-x", "1"}, "invalid syntax", false},
        {{"gateway", "create", "-n", "G", "-nwid", nw}, "Error: You must specify a serial number for the gateway [-sn]",
         false},
    };
    for (const Case& c : cases) {
        b.backend.clearLog();
        r = b.run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_NE(stripColours(r.err).find(c.message), std::string::npos) << c.args[1] << ": " << r.err;
        for (const auto& call : b.calls())
            EXPECT_TRUE(call.starts_with("GET networks/")) << call;
    }

    // Ten characters with 0x name the serial number.
    r = b.run({"gateway", "delete", "0x1A2B3C4D"}, "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Deleted Gateway \"GW\""), std::string::npos) << r.out;
    EXPECT_EQ(b.store->size("gateways"), 0u);
}

TEST(VntadminGateway, CreateAndUpdateRules)
{
    SiteBackend b;
    const std::string nw = b.store->add("networks", {{"name", "n1"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    const std::string nw2 = b.store->add("networks", {{"name", "n2"}, {"kx_network_id", "A02"}}, {{"area", b.areaID}});

    VntRun r = b.run({"gateway", "create", "-sn", "00A1B2C3", "-n", "G1", "-nwid", nw}, "n\n");
    EXPECT_NE(r.out.find("with no X, Y coordinates (y/n)? "), std::string::npos);
    EXPECT_NE(r.out.find("User canceled"), std::string::npos);
    EXPECT_EQ(b.backend.logins(), 0);

    r = b.run({"gateway", "create", "-sn", "00A1B2C3", "-n", "G1", "-nwid", nw, "-x", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("*** New gateways were added\ncli -s " + b.backend.url() + " service refresh client-service"),
              std::string::npos)
        << r.out;
    r = b.run({"gateway", "create", "-sn", "00a1b2c3", "-n", "G1", "-nwid", nw2, "-x", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error: a gateway with SN 0x00A1B2C3 already exists"), std::string::npos) << r.err;

    // A network that names a gateway takes no new one.
    b.store->setOne("networks", nw2, "gateway", b.store->all("gateways").at(0).id);
    r = b.run({"gateway", "create", "-sn", "00000002", "-n", "G2", "-nwid", nw2, "-x", "3"});
    EXPECT_NE(r.err.find("error: can't create gw 00000002, network " + nw2 + " already has a specified gateway"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(b.store->size("gateways"), 1u);

    // The update asks before taking a serial number that another gateway has.
    b.store->add("gateways", {{"name", "Other"}, {"sn", 5}}, {});
    b.backend.clearLog();
    r = b.run({"gateway", "update", "-sn", "00000005", "00A1B2C3"}, "y\n");
    EXPECT_NE(stripColours(r.out).find("DANGER: Are you sure you want to change the serial number"), std::string::npos);
    EXPECT_NE(r.err.find("Error: a gateway with SN 0x00000005 already exists"), std::string::npos) << r.err;
    EXPECT_EQ(b.writes(), 0);

    r = b.run({"gateway", "update", "-nwid", nw, "-x", "0", "00A1B2C3"});
    EXPECT_NE(r.out.find("No changes requested"), std::string::npos) << r.out << r.err;
}

TEST(VntadminGateway, MapImportCreatesThenFindsNetworksAndGateways)
{
    SiteBackend b;
    b.connectHere();
    const auto area = *backendClient->GetArea(b.areaID);
    const auto map = mapOf(kMap);

    testing::internal::CaptureStdout();
    auto table = createNetworksFromMapFile(map, area);
    ASSERT_TRUE(table) << table.error();
    ASSERT_TRUE(createGatewaysFromMapFile(map, *table, area));
    std::string out = testing::internal::GetCapturedStdout();

    // The lower-case map name becomes the upper-case network name; the empty zone adds none.
    ASSERT_EQ(table->size(), 1u);
    ASSERT_TRUE(table->contains("A01"));
    const auto networks = b.store->all("networks");
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(networks[0].attributes["name"], "Lobby A01");
    EXPECT_EQ(networks[0].attributes["kx_network_id"], "A01");
    const auto gateways = b.store->all("gateways");
    ASSERT_EQ(gateways.size(), 1u);
    EXPECT_EQ(gateways[0].attributes["name"], "Lobby GW 00A1B2C3");
    EXPECT_EQ(gateways[0].attributes["sn"], 0x00A1B2C3);
    EXPECT_EQ(gateways[0].attributes["pos_x"], 10.5);
    EXPECT_EQ(gateways[0].one.at("network"), networks[0].id);
    EXPECT_TRUE(newGateways.contains(0x00A1B2C3));
    EXPECT_NE(out.find("Networks:\nCreated network"), std::string::npos) << out;

    // The node step finds the network by the name its zone gives.
    auto byName = getNetworkStringMap(b.areaID);
    ASSERT_TRUE(byName);
    EXPECT_TRUE(byName->contains(zoneTableOf(map).at("Z1")));

    b.backend.clearLog();
    testing::internal::CaptureStdout();
    auto again = createNetworksFromMapFile(map, area);
    ASSERT_TRUE(again);
    ASSERT_TRUE(createGatewaysFromMapFile(map, *again, area));
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(*again, *table);
    EXPECT_NE(out.find("Network A01: already exists (" + networks[0].id + ") for area \"Lobby\" [" + b.areaID +
                       "], skipping\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Patched gateway"), std::string::npos) << out;
    for (const auto& c : b.calls())
        EXPECT_FALSE(c.starts_with("POST")) << c;

    // The same gateway on another network of the map is refused.
    const auto moved = mapOf(R"(<KXML><Gateway sn="00A1B2C3" networkid="C03" x="1" y="1"/></KXML>)");
    testing::internal::CaptureStdout();
    auto table3 = createNetworksFromMapFile(moved, area);
    ASSERT_TRUE(table3);
    auto refused = createGatewaysFromMapFile(moved, *table3, area);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "error: gateway SN 0x00A1B2C3 is already assigned to a DIFFERENT network [" + networks[0].id + "]");
}

TEST(VntadminGateway, SiteWipeStepsPreviewThenDelete)
{
    SiteBackend b;
    const std::string nw = b.store->add("networks", {{"name", "n1"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    b.store->add("gateways", {{"name", "G"}, {"sn", 0xAB}}, {{"network", nw}});
    b.connectHere();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(deleteGatewaysForSite(b.siteID, true));
    ASSERT_TRUE(deleteNetworksForSite(b.siteID, true));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Gateways:\n  [X] Gateway: 000000ab  ["), std::string::npos) << out;
    EXPECT_NE(out.find("Networks:\n  [X] Network: [n1]  A01  \"" + nw + "\""), std::string::npos) << out;
    EXPECT_EQ(b.writes(), 0);

    testing::internal::CaptureStdout();
    ASSERT_TRUE(deleteGatewaysForSite(b.siteID, false));
    ASSERT_TRUE(deleteNetworksForSite(b.siteID, false));
    ASSERT_TRUE(deleteNetworksForSite(b.siteID, false));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  Deleted 000000ab"), std::string::npos);
    EXPECT_NE(out.find("Networks:\n  No networks found"), std::string::npos) << out;
    EXPECT_EQ(b.store->size("gateways") + b.store->size("networks"), 0u);
}
