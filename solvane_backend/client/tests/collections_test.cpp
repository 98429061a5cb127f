#include <gtest/gtest.h>

#include "clienttestutil.h"

using namespace solvane::client;
using clienttest::Backend;
using fwpeer::BackendReply;
using fwpeer::FakeBackend;

namespace {

std::string id(int64_t n)
{
    return api::ResourceID::of(n).String();
}

std::string sceneSetting(int64_t settingID, int64_t groupID)
{
    return R"({"type":"group_scene_settings","id":")" + id(settingID)
        + R"(","relationships":{"group":{"data":{"type":"groups","id":")" + id(groupID) + R"("}}}})";
}

std::string groupDoc(int64_t groupID, int64_t parentID, const std::string& parentPath)
{
    return R"({"data":{"type":"groups","id":")" + id(groupID) + R"(","attributes":{"parent_path":")" + parentPath
        + R"("},"relationships":{"parent_group":{"data":{"type":"groups","id":")" + id(parentID) + R"("}}}}})";
}

}  // namespace

TEST(Collections, SensorCallsAndTheirStatusRules)
{
    Backend b;
    auto client = b.userClient();
    models::Sensor mine;
    mine.ID = api::ResourceID::of(12);
    b.peer.on("PATCH", "/api/v1/sensors/" + id(12), BackendReply{204, ""});
    auto updated = client->UpdateSensor(mine);
    ASSERT_TRUE(updated);
    EXPECT_EQ(*updated, mine);

    b.peer.on("POST", "/api/v1/sensor_data", BackendReply{200, R"({"data":{"type":"sensor_data","id":"2"}})"});
    auto posted = client->PostSensorData(models::SensorData{});
    ASSERT_FALSE(posted);
    EXPECT_EQ(posted.error().message(),
              R"(PostSensorData returned status code 200: {"data":{"type":"sensor_data","id":"2"}})");

    b.peer.on("GET", "/api/v1/sensor_data_alarms",
              BackendReply{403, FakeBackend::errorDocument(403, "4003", "Forbidden", "not yours")});
    auto alarms = client->GetSensorDataAlarms({{"site_id", {"4"}}});
    ASSERT_FALSE(alarms);
    EXPECT_EQ(alarms.error().kind(), ClientError::Kind::Decode) << "not the error that a checked get builds";

    (void)client->GetDataSourcesForNode("3Xy");
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/data_sources?node_id=3Xy");
    (void)client->GetSensorDataAlarmAnnotation("9");
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/sensor_data_alarm_annotations/9");
    (void)client->GetCachedGeofenceAlarm("9");
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/geofence_alarms/9");
}

TEST(Collections, DirectAndEffectiveGroupSettings)
{
    Backend b;
    auto client = b.userClient();
    const std::string two = R"({"data":[{"type":"group_settings","id":"2"},{"type":"group_settings","id":"3"}]})";
    b.peer.on("GET", "/api/v1/group_settings", BackendReply{200, two});
    b.peer.on("GET", "/api/v1/groups/5/effective_setting", BackendReply{200, two});
    b.peer.on("GET", "/api/v1/group_overrides", BackendReply{200, R"({"data":[]})"});

    auto direct = client->GetGroupDirectSetting("5");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->GetID(), "2") << "the first as listed";
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/group_settings?group_id=5");
    EXPECT_TRUE(client->GetGroupDirectOverride("5").error().isNoResults());
    EXPECT_EQ(client->GetGroupDirectOverride("5").error().message(), "no results found");

    auto effective = client->GetGroupEffectiveSetting("5");
    ASSERT_FALSE(effective);
    EXPECT_EQ(effective.error().message(), "more than one effective setting found");
}

TEST(Collections, EffectiveSceneSettingWalksTheAncestry)
{
    Backend b;
    auto client = b.userClient();
    // Root 10 > parent 11 > grandchild 12; the scene's settings list root's first.
    b.peer.on("GET", "/api/v1/group_scene_settings",
              BackendReply{200, "{\"data\":[" + sceneSetting(1, 10) + "," + sceneSetting(2, 11) + "]}"});
    int groupReads = 0;
    b.peer.on("GET", "/api/v1/groups/" + id(12), [&](const fwpeer::BackendRequest&) {
        ++groupReads;
        return BackendReply{200, groupDoc(12, 11, "1.2.10.11")};
    });
    auto found = client->GetEffectiveGroupSceneSetting("7", id(12));
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(found->GetID(), id(1)) << "the first listed ancestor wins, not the nearest";
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/groups/" + id(12));
    auto again = client->GetEffectiveGroupSceneSetting("7", id(12));
    ASSERT_TRUE(again);
    EXPECT_EQ(groupReads, 1) << "groups are read through the cache";

    // The group's own setting listed first: the group is not read at all.
    auto own = client->GetEffectiveGroupSceneSetting("7", id(10));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetID(), id(1));

    b.peer.on("GET", "/api/v1/group_scene_settings", BackendReply{200, R"({"data":[]})"});
    b.peer.clearLog();
    EXPECT_TRUE(client->GetEffectiveGroupSceneSetting("7", id(99)).error().isNoResults());
    EXPECT_EQ(b.peer.requests().size(), 1u);
}
