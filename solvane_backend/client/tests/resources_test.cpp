#include <gtest/gtest.h>

#include "clienttestutil.h"

using namespace solvane::client;
using clienttest::Backend;
using fwpeer::BackendReply;
using fwpeer::FakeBackend;

namespace {

const std::string kNpvDoc =
    R"({"data":{"type":"node_power_values","id":"2","attributes":{"mindim":5,"power_at_0":0.5,"power_at_1":1,"power_at_100":40},)"
    R"("relationships":{"node":{"data":{"type":"nodes","id":"3"}}}}})";

}  // namespace

TEST(Resources, FamilyOfNodePowerValues)
{
    Backend b;
    b.peer.on("GET", "/api/v1/node_power_values", BackendReply{200, "{\"data\":[" + kNpvDoc.substr(8, kNpvDoc.size() - 9) + "]}"});
    b.peer.on("GET", "/api/v1/node_power_values/2", BackendReply{200, kNpvDoc});
    b.peer.on("POST", "/api/v1/node_power_values", BackendReply{201, kNpvDoc});
    b.peer.on("DELETE", "/api/v1/node_power_values/2", BackendReply{204, ""});
    auto client = b.userClient();

    auto list = client->GetNodePowerValues({{"node_id", {"3"}}});
    ASSERT_TRUE(list) << list.error().message();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].PowerAt100, 40);
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/node_power_values?node_id=3");

    auto one = client->GetNodePowerValue("2");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->MinDim, 5);
    EXPECT_EQ(one->NodeID.String(), "3");

    models::NodePowerValue fresh;
    fresh.PowerAt100 = 40;
    fresh.NodeID = *api::ResourceIDFromString("3");
    auto created = client->PostNodePowerValue(fresh);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetID(), "2");
    EXPECT_EQ(fresh.GetID(), "null") << "the record sent stays unchanged";
    const auto sent = nlohmann::json::parse(b.peer.requests().back().body);
    EXPECT_EQ(sent["data"]["type"], "node_power_values");
    EXPECT_EQ(sent["data"]["relationships"]["node"]["data"]["id"], "3");
    EXPECT_FALSE(sent["data"]["attributes"].contains("node_id"));

    EXPECT_TRUE(client->DeleteNodePowerValue("2"));
    EXPECT_EQ(b.peer.requests().back().method, "DELETE");
}

TEST(Resources, UpdateReturnsTheReplyOrTheRecordSent)
{
    Backend b;
    auto client = b.userClient();
    models::NodePowerValue mine;
    mine.ID = *api::ResourceIDFromString("2");
    mine.PowerAt100 = 11;
    b.peer.on("PATCH", "/api/v1/node_power_values/2", BackendReply{204, ""});
    auto after204 = client->UpdateNodePowerValue(mine);
    ASSERT_TRUE(after204);
    EXPECT_EQ(*after204, mine);

    b.peer.on("PATCH", "/api/v1/node_power_values/2", BackendReply{200, ""});
    auto emptyBody = client->UpdateNodePowerValue(mine);
    ASSERT_TRUE(emptyBody) << "an accepted change with an unreadable reply is no failure";
    EXPECT_EQ(*emptyBody, mine);

    b.peer.on("PATCH", "/api/v1/node_power_values/2", BackendReply{200, kNpvDoc});
    auto decoded = client->UpdateNodePowerValue(mine);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->PowerAt100, 40);

    b.peer.on("PATCH", "/api/v1/node_power_values/2",
              BackendReply{422, FakeBackend::errorDocument(422, "4008", "Validation error", "bad power")});
    auto refused = client->UpdateNodePowerValue(mine);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().errors().at(0).text(), "[4008] Validation error - bad power");
}

TEST(Resources, UncheckedAreaReadsFailOnErrorReplies)
{
    Backend b;
    const std::string notFound = FakeBackend::errorDocument(404, "4004", "Not found", "no such record");
    b.peer.on("GET", "/api/v1/areas/9", BackendReply{404, notFound});
    b.peer.on("GET", "/api/v1/sites/9", BackendReply{404, notFound});
    b.peer.on("GET", "/api/v1/areas", BackendReply{403, notFound});
    auto client = b.userClient();

    auto area = client->GetArea("9");
    ASSERT_FALSE(area);
    EXPECT_EQ(area.error().kind(), ClientError::Kind::Decode) << "a reply without data is no empty success";
    auto areas = client->GetAreas({{"site_id", {"4"}}});
    ASSERT_FALSE(areas);
    EXPECT_EQ(areas.error().kind(), ClientError::Kind::Decode);
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/areas?site_id=4");

    auto site = client->GetSite("9");
    ASSERT_FALSE(site);
    EXPECT_EQ(site.error().kind(), ClientError::Kind::Http);

    b.peer.on("GET", "/api/v1/areas", BackendReply{500, R"({"data":[]})"});
    auto empty = client->GetAreas();
    ASSERT_TRUE(empty) << "the status of an area read is not looked at";
    EXPECT_TRUE(empty->empty());

    bool loggedRaw = false;
    for (const auto& e : b.logs.entries())
        loggedRaw |= e["func"] == "GetArea" && e["area_id"] == "9" && e["raw"] == notFound;
    EXPECT_TRUE(loggedRaw) << b.logs.all();
}

TEST(Resources, WrongRecordTypeIsDecodeError)
{
    Backend b;
    b.peer.on("GET", "/api/v1/sites/2", BackendReply{200, kNpvDoc});
    b.peer.on("GET", "/api/v1/sites", BackendReply{200, kNpvDoc});
    auto client = b.userClient();
    EXPECT_EQ(client->GetSite("2").error().kind(), ClientError::Kind::Decode);
    EXPECT_EQ(client->GetSites().error().kind(), ClientError::Kind::Decode);
}

TEST(Resources, CachedFormsFetchOnceAndEventsEvict)
{
    Backend b;
    int served = 0;
    b.peer.on("GET", "/api/v1/node_power_values/2", [&](const fwpeer::BackendRequest&) {
        return ++served == 1 ? BackendReply{500, "oops"} : BackendReply{200, kNpvDoc};
    });
    auto client = b.userClient();
    EXPECT_FALSE(client->GetCachedNodePowerValue("2")) << "a failed fetch stores nothing";
    auto first = client->GetCachedNodePowerValue("2");
    auto second = client->GetCachedNodePowerValue("2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->get(), second->get()) << "one shared record";
    EXPECT_EQ(served, 2);

    ASSERT_TRUE(client->handle(CrudEvent{"2", 1, "node_power_values"}));
    auto third = client->GetCachedNodePowerValue("2");
    ASSERT_TRUE(third);
    EXPECT_EQ(served, 3);
    EXPECT_NE(first->get(), third->get());
}
