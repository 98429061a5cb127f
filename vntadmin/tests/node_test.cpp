/*
 * Runs node, battery backup and power value commands against a backend with a record store, then
 * checks three things: the printed text, the HTTP requests logged, and the records left in the
 * store. The fixture hangs nodes on one network in the site's area, and commands are run through
 * run(), whose optional second argument is the text that answers a question. Since the log also
 * holds requests from earlier commands, a test that counts PATCH bodies either clears the log
 * first or issues just one patching command. Battery backup maps are the exception: they go
 * straight into the library function with standard output captured.
 */
#include <gtest/gtest.h>

#include "sitebackend.h"
#include "sitestructure.h"
#include "output.h"
#include "testhome.h"

using namespace vntadmin;

namespace {

// A site backend with one network in the area and a few nodes on it.
struct NodeSite : SiteBackend
{
    // Identifier that the store returned for the network; node() links each node it makes to it,
    // which is what places the node in the site.
    std::string network;
    NodeSite()
    {
        // The base class is constructed first, so store and areaID are ready to use here.
        network = store->add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", areaID}});
    }
    // Returns the new node's identifier. Apart from position, the four flags are fixed at true,
    // true, false, false, so a list row for such a node must show T T F F.
    std::string node(const std::string& name, std::uint32_t sn, int type = 0, std::uint32_t prod = 0x00010101)
    {
        return store->add("nodes",
                          {{"name", name},
                           {"sn", sn},
                           {"node_type", type},
                           {"product_code", prod},
                           {"pos_x", 1.5},
                           {"pos_y", 2.0},
                           {"attributes",
                            {{"uses_node_power_table", true},
                             {"supports_occupancy", true},
                             {"supports_daylight_harvesting", false},
                             {"is_ble_sniffer", false}}}},
                          {{"network", network}});
    }
    // Returns matching request bodies in log order. The path is compared as a prefix, so "nodes"
    // matches the collection and its records, while "nodes/" matches only paths below the
    // collection.
    std::vector<std::string> bodiesOf(const std::string& method, const std::string& pathPrefix) const
    {
        std::vector<std::string> out;
        for (const auto& r : backend.requests())
            if (r.method == method && r.path.starts_with("/api/v1/" + pathPrefix))
                out.push_back(r.body);
        return out;
    }
};

}  // namespace

TEST(VntadminNode, ListSortedWithTypeNamesAndCutNames)
{
    NodeSite b;
    // Serials go in as 0x300, 0x100, 0x200, so the ascending order checked below cannot be mere
    // insertion order.
    b.node("Sensor by the door", 0x300, 1);
    b.node("A very long fixture name indeed", 0x100);
    b.node("Odd", 0x200, 9);
    VntRun r = b.run({"node", "list", "-sid", b.siteID});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t p1 = r.out.find("0x00000100"), p2 = r.out.find("0x00000200"), p3 = r.out.find("0x00000300");
    ASSERT_NE(p1, std::string::npos) << r.out;
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, p3);
    // Names are cut to 20 characters. Here the cut falls just after "fixture ", so its own space
    // and the two separating spaces make three.
    EXPECT_NE(r.out.find("  light    A very long fixture   " + b.network), std::string::npos) << r.out;
    // Type 9 has no name, so its number is shown with question marks, filling the seven character
    // type column exactly.
    EXPECT_NE(r.out.find(strf("  0x9 ???  %-20s  ", "Odd")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  temp-rh  Sensor by the door    "), std::string::npos);
    EXPECT_NE(r.out.find("T    T    F    F      \n"), std::string::npos);
    EXPECT_NE(r.out.find(strf("%-11s  %-10s  %-8s  %-11s  %-11s  %-7s  %-20s  ", "id", "sn", "prodcode", "x", "y", "type",
                              "name")),
              std::string::npos)
        << r.out;

    // Serials are typed as bare hexadecimal digits; the 0x prefix that the list itself prints is
    // refused on input.
    r = b.run({"node", "list", "-sn", "0x00000100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("invalid syntax"), std::string::npos);
    // With -so the type 0 light disappears, but the node of unknown type 9 stays.
    r = b.run({"node", "list", "-sid", b.siteID, "-so"});
    EXPECT_EQ(r.out.find("A very long"), std::string::npos);
    EXPECT_NE(r.out.find("Odd"), std::string::npos);
    // Both strings have nine characters, one more than a serial, and must be turned down before a
    // single request goes out.
    for (const char* bad : {"123456789", "12345678Z"}) {
        b.backend.clearLog();
        r = b.run({"node", "delete", bad});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_TRUE(b.calls().empty()) << testing::PrintToString(b.calls());
    }
}

TEST(VntadminNode, UpdateRefusesATakenSerialAndTagsSendTheirBodies)
{
    NodeSite b;
    const std::string desk = b.node("Desk", 0x1001);
    b.node("Lamp", 0x1002);
    // The value after -sn is the new serial and the last argument picks the node, so this tries to
    // give Desk the serial held by Lamp. Even with the question answered "y", no PATCH may follow.
    VntRun r = b.run({"node", "update", "-sn", "00001002", "00001001"}, "y\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(stripColours(r.out).find("DANGER: Are you sure you want to change the serial number for node \"Desk\""),
              std::string::npos);
    EXPECT_NE(r.err.find("Error: a node with SN 0x00001002 already exists"), std::string::npos) << r.err;
    EXPECT_TRUE(b.bodiesOf("PATCH", "nodes").empty());

    r = b.run({"node", "update", desk});
    EXPECT_NE(r.out.find("No changes requested"), std::string::npos);
    // No answer is supplied, and the update still goes through.
    r = b.run({"node", "update", "-n", "Front desk", "-npt", "no", "-sp", desk});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("ID: " + desk + " (light) Front desk  SN:00001001"), std::string::npos) << r.out;
    const auto node = *b.store->find("nodes", desk);
    EXPECT_EQ(node.attributes["attributes"]["uses_node_power_table"], false);
    // A rename has to reach the node's leaf group too, or the two names would drift apart.
    EXPECT_EQ(b.store->find("groups", node.one.at("leaf_group"))->attributes["name"], "Front desk");

    const std::string tag = b.store->add("tags", {{"name", "Exit"}}, {{"site", b.siteID}});
    // Drops the PATCH sent by the rename, so that the count below covers addtag alone.
    b.backend.clearLog();
    r = b.run({"node", "addtag", "-tid", tag, desk});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Tagged node " + desk + "  00001001  with " + tag), std::string::npos) << r.out;
    auto patches = b.bodiesOf("PATCH", "nodes/");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_NE(patches[0].find("\"tags\":{\"data\":[{"), std::string::npos) << patches[0];
    EXPECT_EQ(countOf(patches[0], tag), 1u) << patches[0];

    // This tag was stored without a nodes link, and removetag refuses it.
    r = b.run({"node", "removetag", "-tid", tag, desk});
    EXPECT_NE(stripColours(r.err).find("Error: Node " + desk + " not found with Tag " + tag), std::string::npos);
    // The node is linked twice on purpose: removing it must leave one entry in the PATCH body, not
    // zero.
    b.store->add("tags", {{"name", "Two"}}, {{"site", b.siteID}, {"nodes", std::vector<std::string>{desk, desk}}}, "");
    // Relies on all() listing the newest tag last.
    const std::string two = b.store->all("tags").back().id;
    b.backend.clearLog();
    r = b.run({"node", "removetag", "-tid", two, desk});
    ASSERT_EQ(r.status, 0) << r.err;
    patches = b.bodiesOf("PATCH", "tags/");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(countOf(patches[0], desk), 1u) << patches[0];
}

TEST(VntadminNode, BatteryBackupMapValues)
{
    NodeSite b;
    const std::string ul = b.node("UL light", 0x2001);
    const std::string ce = b.node("CE light", 0x2002);
    b.connectHere();
    // The third PMU has no light level, so three entries yield two configs.
    const auto map = mapOf(R"(<KXML>
      <PMU sn="00002001" battery_backup_light_level="5A00"/>
      <PMU sn="00002002" battery_backup_light_level="6CCC"/>
      <PMU sn="00002003"/>
    </KXML>)");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(createBBConfigsFromMapfile(map));
    // The second pass over the same map must report both configs as existing and add none, leaving
    // the store at two.
    ASSERT_TRUE(createBBConfigsFromMapfile(map));
    const std::string out = testing::internal::GetCapturedStdout();
    const auto configs = b.store->all("battery_backup_configs");
    ASSERT_EQ(configs.size(), 2u) << out;
    EXPECT_EQ(configs[0].one.at("node"), ul);
    // Level 5A00 gives type 2, which the list command below prints as UL; 6CCC gives type 1.
    EXPECT_EQ(configs[0].attributes["battery_type"], 2);
    EXPECT_EQ(configs[1].one.at("node"), ce);
    EXPECT_EQ(configs[1].attributes["battery_type"], 1);
    EXPECT_EQ(countOf(out, "Battery backup config exists ["), 2u) << out;

    // The level must match exactly: "5a00" differs from an accepted value only in case, and "6CC"
    // is a digit short.
    for (const char* level : {"5a00", "6CC"}) {
        const auto bad = mapOf(std::string("<KXML><PMU sn=\"00002001\" battery_backup_light_level=\"") + level +
                               "\"/></KXML>");
        testing::internal::CaptureStdout();
        auto refused = createBBConfigsFromMapfile(bad);
        // Ends the capture before the assertions, so that a failure message is not swallowed and
        // the next round can open its own capture.
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), std::string("illegal BatteryBackupLightLevel in map: \"") + level + "\"");
    }

    VntRun r = b.run({"bbconfig", "create", "-n", ul, "-bt", "CE"});
    EXPECT_NE(r.err.find("Error: Invalid Battery Type"), std::string::npos);
    r = b.run({"bbconfig", "list"});
    EXPECT_NE(r.out.find("Node ID: 00002001 (" + ul + ")  BatteryType: UL"), std::string::npos) << r.out;
}

TEST(VntadminNode, PowerValuesFromTwoMapsPatchOnlyChanges)
{
    NodeSite b;
    const std::string kxa = b.node("Adapter", 0x01000001, 0, 0x00050101);
    const std::string same = b.node("Adapter 2", 0x01000002, 0, 0x00050101);
    b.store->add("product_power_values", {{"product_code", 0x00050101}, {"product_type", "KXA"}});
    b.store->add("node_power_values", {{"mindim", 5}, {"power_at_0", 1.0}, {"power_at_1", 2.0}, {"power_at_100", 30.0}},
                 {{"node", kxa}});
    // Both adapters start with equal figures, so only the maps can make their outcomes differ.
    b.store->add("node_power_values", {{"mindim", 5}, {"power_at_0", 1.0}, {"power_at_1", 2.0}, {"power_at_100", 30.0}},
                 {{"node", same}});
    const auto dir = fwtest::freshDir("maps");
    // Power figures in hexadecimal thousandths: 0x3E8 = 1, 0x7D0 = 2, 0x7530 = 30, 0x7918 = 31.
    writeFile(dir / "a.map", R"(<KXML><PMU sn="01000001" prodcode="00050101" power_at_0="3E8" power_at_1="7D0" power_at_100="7530"/>
      <PMU sn="01000002" prodcode="00050101" power_at_0="3E8" power_at_1="7D0" power_at_100="7530"/></KXML>)");
    // For 01000001 this map raises power_at_100 from 30 to 31, while a.map repeats the stored
    // figures. Serial 0A000009 has no node in the store.
    writeFile(dir / "b.map", R"(<KXML><PMU sn="01000001" prodcode="00050101" power_at_0="3E8" power_at_1="7D0" power_at_100="7918"/>
      <PMU sn="0A000009" prodcode="00050101" power_at_0="3E8" power_at_1="7D0" power_at_100="7918"/></KXML>)");
    writeFile(dir / "notes.txt", "not a map");
    const VntRun r = b.run({"addNodePowerValues", dir.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The text file is counted among the files found, yet it does not make the run fail.
    EXPECT_NE(r.out.find("Found 3 files"), std::string::npos);
    EXPECT_NE(r.out.find("01000001 exists but changed: new[1.000000,2.000000,31.000000] != "
                         "old[1.000000,2.000000,30.000000]"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("0A000009: Not on " + b.backend.url() + " server"), std::string::npos);
    EXPECT_NE(r.out.find("01000002: No change NodePowerValue"), std::string::npos) << r.out;
    const auto patches = b.bodiesOf("PATCH", "node_power_values/");
    ASSERT_EQ(patches.size(), 1u) << r.out;
    // The brace right after 31 shows that the figure is sent as a plain number and closes its
    // object.
    EXPECT_NE(patches[0].find("\"power_at_100\":31}"), std::string::npos) << patches[0];
    // Without a trailing slash the prefix also covers the collection path, where a new record
    // would be posted.
    EXPECT_EQ(b.bodiesOf("POST", "node_power_values").size(), 0u);
}

TEST(VntadminNode, HierarchyAndRootNodes)
{
    NodeSite b;
    const std::string desk = b.node("Desk", 0x1001);
    const std::string lamp = b.node("Lamp", 0x1002);
    const std::string office = b.store->add("groups", {{"name", "Office"}}, {{"parent_group", b.rootGroupID}});
    // Moving Lamp into Office, a child of the root group, is what takes it off the root node list;
    // Desk is left where it was.
    VntRun r = b.run({"node", "addtogroup", "-gid", office, lamp});
    ASSERT_EQ(r.status, 0) << r.err;
    r = b.run({"node", "findrootnodes", "-sid", b.siteID});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Node 00001001 [" + desk + "] \"Desk\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"Lamp\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Done\n"), std::string::npos);
    r = b.run({"node", "area", "00001001"});
    EXPECT_NE(r.out.find("Node \"Desk\" [00001001] [" + desk + "] is in Area \"Lobby\" [" + b.areaID + "]"),
              std::string::npos)
        << r.out;
    // A group given by name is looked up first, and zero matches is an error.
    r = b.run({"node", "addtogroup", "-gn", "Nowhere", lamp});
    EXPECT_NE(stripColours(r.err).find("Error: there are 0 groups named Nowhere"), std::string::npos);
}

TEST(VntadminNode, FixAttributesKeepsToTheSite)
{
    NodeSite b;
    const std::string here = b.node("Here", 0x3001);
    // A second site whose node has the same wrong attributes.
    const std::string site2 = b.store->add("sites", {{"name", "Far"}}, {{"organization", b.orgID}});
    const std::string area2 = b.store->add("areas", {{"name", "Far area"}}, {{"site", site2}});
    const std::string nw2 = b.store->add("networks", {{"name", "m"}, {"kx_network_id", "B02"}}, {{"area", area2}});
    // Stored directly because node() would link it to the first site's network. It has no nested
    // attributes, and the last check expects that to be still so.
    const std::string there = b.store->add(
        "nodes", {{"name", "There"}, {"sn", 0x3002}, {"node_type", 0}, {"product_code", 0x00010101}}, {{"network", nw2}});
    const VntRun r = b.run({"node", "fixattributes", "-site-id", b.siteID}, "y\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Patched: " + here), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(there), std::string::npos) << r.out;
    const auto patches = b.bodiesOf("PATCH", "nodes/");
    // One PATCH for two nodes shows that the command kept to the site it was given.
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(b.store->find("nodes", there)->attributes.contains("attributes"), false);
}
