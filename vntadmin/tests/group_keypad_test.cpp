#include <gtest/gtest.h>

#include "sitebackend.h"
#include "sitestructure.h"

using namespace vntadmin;

namespace {

std::string groupNamed(const fwpeer::RecordStore& store, const std::string& name)
{
    for (const auto& g : store.all("groups"))
        if (g.attributes.value("name", "") == name)
            return g.id;
    return {};
}

}  // namespace

TEST(VntadminGroup, ListPrintsTheTreeIndented)
{
    SiteBackend b;
    auto& s = *b.store;
    const std::string floor1 = s.add("groups", {{"name", "Floor 1"}}, {{"parent_group", b.rootGroupID}});
    const std::string east = s.add("groups", {{"name", "East"}}, {{"parent_group", floor1}});
    const std::string empty = s.add("groups", {{"name", "Spare"}}, {{"parent_group", b.rootGroupID}});
    const std::string nw = s.add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    const std::string node = s.add("nodes", {{"name", "Desk"}, {"sn", 0x1001}}, {{"network", nw}});
    const std::string leaf = s.find("nodes", node)->one.at("leaf_group");
    s.setOne("groups", leaf, "parent_group", east);

    VntRun r = b.run({"group", "list", "-sid", b.siteID, "-l"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected = "==> Site: HQ [" + b.siteID + "]:\nRoot group: HQ root [ID: " + b.rootGroupID +
                                 "]\n    Floor 1 [ID: " + floor1 + "]  [parent ID: " + b.rootGroupID +
                                 "]\n        East [ID: " + east + "]  [parent ID: " + floor1 +
                                 "]\n            -- Node Desk [leaf ID: " + leaf + "]  [node ID " + node +
                                 "]  [parent ID: " + east + "]\n    Spare [ID: " + empty +
                                 "]  [parent ID: " + b.rootGroupID + "]\n\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;

    r = b.run({"group", "list", "-sid", b.siteID, "-empty"});
    EXPECT_NE(r.out.find("    Spare [ID: " + empty + "]  [parent ID: " + b.rootGroupID + "] is empty\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("East"), std::string::npos) << r.out;
}

TEST(VntadminGroup, DeleteEmptySubgroupsInnermostFirst)
{
    SiteBackend b;
    auto& s = *b.store;
    const std::string top = s.add("groups", {{"name", "Top"}}, {{"parent_group", b.rootGroupID}});
    const std::string a = s.add("groups", {{"name", "A"}}, {{"parent_group", top}});
    const std::string bb = s.add("groups", {{"name", "B"}}, {{"parent_group", a}});
    const std::string c = s.add("groups", {{"name", "C"}}, {{"parent_group", bb}});
    const VntRun r = b.run({"group", "deleteemptysubgroups", top});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> deletes;
    for (const auto& call : b.calls())
        if (call.starts_with("DELETE"))
            deletes.push_back(call);
    EXPECT_EQ(deletes, (std::vector<std::string>{"DELETE groups/" + c, "DELETE groups/" + bb, "DELETE groups/" + a}));
    EXPECT_NE(r.out.find("  Deleted C [" + c + "]\n"), std::string::npos) << r.out;
    EXPECT_TRUE(s.find("groups", top));
}

TEST(VntadminGroup, CreateRefusesATakenNameAndUpdateAsks)
{
    SiteBackend b;
    VntRun r = b.run({"group", "create", "-n", "X"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: You must specify a site-id"), std::string::npos);
    r = b.run({"group", "create", "-sid", b.siteID, "-n", "Office"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string office = groupNamed(*b.store, "Office");
    EXPECT_EQ(b.store->find("groups", office)->one.at("parent_group"), b.rootGroupID);
    EXPECT_NE(r.out.find("Created \"Office\" [" + office + "] at root level [" + b.rootGroupID + "]"),
              std::string::npos)
        << r.out;
    r = b.run({"group", "create", "-sid", b.siteID, "-n", "Office"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error: a group named \"Office\" already exists for site " + b.siteID), std::string::npos);

    r = b.run({"group", "update", "-n", "Office", office});
    EXPECT_NE(r.out.find("No changes requested"), std::string::npos) << r.out;
    r = b.run({"group", "update", "-n", "Bureau", office}, "y\n");
    EXPECT_NE(r.out.find("From: [Office, parent:" + b.rootGroupID + "]\nTo:   [Bureau, parent:"), std::string::npos);
    EXPECT_EQ(b.store->find("groups", office)->attributes["name"], "Bureau");
}

TEST(VntadminGroup, MapGroupsCreatedThenReparentedOnce)
{
    SiteBackend b;
    b.connectHere();
    vntadmin::siteID = b.siteID;
    const auto map = mapOf(R"(<KXML>
      <Group name="Map root" id="0" parent_id="0"/>
      <Group name="Wing, East" id="1A" parent_id="0"/>
      <Group name="Room 1" id="2" parent_id="1A"/>
      <Group name="Room 2" id="3" parent_id="77"/>
    </KXML>)");
    groupsWereChanged = false;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(createGroupsFromMapfile(map));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(groupsWereChanged);
    const std::string wing = groupNamed(*b.store, "Wing East");
    const std::string room1 = groupNamed(*b.store, "Room 1");
    const std::string room2 = groupNamed(*b.store, "Room 2");
    ASSERT_FALSE(wing.empty()) << out;
    EXPECT_TRUE(groupNamed(*b.store, "Map root").empty());
    EXPECT_EQ(b.store->find("groups", room1)->one.at("parent_group"), wing);
    EXPECT_EQ(b.store->find("groups", room2)->one.at("parent_group"), b.rootGroupID);
    EXPECT_EQ(b.store->find("groups", wing)->one.at("parent_group"), b.rootGroupID);
    EXPECT_NE(out.find("Patched group \"Room 1\" [" + room1 + "] with parent \"Wing East\" [" + wing + "]"),
              std::string::npos)
        << out;

    groupsWereChanged = false;
    b.backend.clearLog();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(createGroupsFromMapfile(map));
    out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(groupsWereChanged);
    EXPECT_EQ(b.writes(), 0);
    EXPECT_EQ(countOf(out, "SKIPPED: "), 3u) << out;

    // Two groups of one name stop the import.
    b.store->add("groups", {{"name", "Room 1"}}, {{"parent_group", b.rootGroupID}});
    testing::internal::CaptureStdout();
    auto twice = createGroupsFromMapfile(map);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(twice);
    EXPECT_EQ(stripColours(twice.error()), "Error: there are 2 groups named Room 1");
}

TEST(VntadminKeypad, TreeListsButtonsInNumberOrder)
{
    SiteBackend b;
    auto& s = *b.store;
    const std::string g = s.add("groups", {{"name", "Hall"}}, {{"parent_group", b.rootGroupID}});
    const std::string kp = s.add("keypads", {{"name", "KP"}, {"button_count", 3}}, {{"group", g}});
    std::vector<std::string> buttons;
    for (int n : {3, 1, 2}) {
        const std::string scene = s.add("scenes", {{"name", "Scene " + std::to_string(n)}}, {{"group", g}});
        if (n == 1)
            s.add("group_scene_settings", {{"level", 80}}, {{"scene", scene}, {"group", g}});
        buttons.push_back(s.add("keypad_buttons", {{"button_number", n}}, {{"keypad", kp}, {"scene", scene}}));
    }
    const VntRun r = b.run({"keypad", "tree", kp});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t p1 = r.out.find("Button #1"), p2 = r.out.find("Button #2"), p3 = r.out.find("Button #3");
    ASSERT_NE(p1, std::string::npos) << r.out;
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, p3);
    EXPECT_NE(r.out.find("\nKeypad " + kp + " [Node: null]  Group " + g + "  [3 buttons]\n   Keypad Button " +
                         buttons[1] + "  Button #1"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("GroupSceneSettings:\n         GroupSceneSetting "), std::string::npos);
    EXPECT_NE(r.out.find("Group Hall [" + g + "] to level 80\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("      Scene Scene 2 ["), std::string::npos);
    EXPECT_NE(r.out.find("has no GroupSceneSettings"), std::string::npos);
}

TEST(VntadminKeypad, ButtonCountsCheckedBeforeConnecting)
{
    SiteBackend b;
    for (const char* count : {"4294967296", "-1", "four"}) {
        const VntRun r = b.run({"keypad", "create", "-nid", "abc", "-gid", "null", "-bc", count});
        EXPECT_EQ(r.status, 1) << count;
        EXPECT_NE(r.err.find("strconv.ParseUint"), std::string::npos) << r.err;
    }
    EXPECT_EQ(b.backend.logins(), 0);
}

TEST(VntadminKeypad, MapImportMakesKeypadNodesOnce)
{
    SiteBackend b;
    const std::string nw = b.store->add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    b.connectHere();
    vntadmin::areaID = b.areaID;
    const auto map = mapOf(R"(<KXML>
      <RVZone zone_id="z1" networkid="a01"/>
      <LevKeypad sn="00C0FFEE" map_zone_id="Z1" map_name="Door keypad" x="4" y="5" prodcode="0x00010101"/>
    </KXML>)");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(createKeypadsFromMapfile(map, b.rootGroupID, true));
    std::string out = testing::internal::GetCapturedStdout();
    const auto nodes = b.store->all("nodes");
    ASSERT_EQ(nodes.size(), 1u) << out;
    EXPECT_EQ(nodes[0].attributes["node_type"], 3);
    EXPECT_EQ(nodes[0].attributes["name"], "Door keypad");
    EXPECT_EQ(nodes[0].one.at("network"), nw);
    const auto keypads = b.store->all("keypads");
    ASSERT_EQ(keypads.size(), 1u);
    EXPECT_EQ(keypads[0].attributes["button_count"], 4);
    EXPECT_EQ(keypads[0].attributes["name"], "Door keypad");
    EXPECT_EQ(keypads[0].one.at("group"), b.rootGroupID);
    EXPECT_TRUE(nwsWithNewNodes.contains(nw));

    // Again, asking for the count: the keypad is patched, no node or keypad is added.
    StdinText answers("6\n");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(createKeypadsFromMapfile(map, b.rootGroupID, false));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("How many buttons for keypad Door keypad (00C0FFEE)? "), std::string::npos) << out;
    EXPECT_NE(out.find("Patched " + keypads[0].id + " to have 6 buttons"), std::string::npos) << out;
    EXPECT_NE(out.find("Patched node " + nodes[0].id), std::string::npos) << out;
    EXPECT_EQ(b.store->size("nodes"), 1u);
    EXPECT_EQ(b.store->size("keypads"), 1u);
}
