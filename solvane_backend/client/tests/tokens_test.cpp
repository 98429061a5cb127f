#include <gtest/gtest.h>

#include "clienttestutil.h"

using namespace solvane::client;
using clienttest::Backend;
using fwpeer::BackendReply;

namespace {

std::string groupDoc(const std::string& permissions)
{
    return R"({"data":{"type":"groups","id":"5","attributes":{"name":"g")" + permissions + "}}}";
}

}  // namespace

TEST(TokenTools, ValidateToken)
{
    Backend b;
    b.peer.on("POST", "/api/v1/auth/tokeninfo",
              BackendReply{200, R"({"token_type":"user","user_id":"7"})", "application/json"});
    auto client = b.userClient();
    auto info = client->ValidateToken("other-token-9");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["user_id"], "7");
    auto req = b.peer.requests().back();
    EXPECT_EQ(req.target, "/api/v1/auth/tokeninfo");
    EXPECT_EQ(req.body, R"({"access_token":"other-token-9"})");
    EXPECT_EQ(req.header("content-type"), "application/json");
    EXPECT_EQ(req.header("authorization"), "Bearer tok-123");

    ASSERT_TRUE(client->ValidateTokenAdvancedPermissions("other-token-9", ""));
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/auth/tokeninfo");
    ASSERT_TRUE(client->ValidateTokenAdvancedPermissions("other-token-9", "site 4"));
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/auth/tokeninfo?include_site_control_permissions_for=site+4");

    b.peer.on("POST", "/api/v1/auth/tokeninfo", BackendReply{401, "{}"});
    auto refused = client->ValidateToken("other-token-9");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "tokeninfo returned status code 401");
    EXPECT_EQ(b.logs.all().find("other-token-9"), std::string::npos) << "the validated token is never logged";
}

TEST(TokenTools, VerifyPermissions)
{
    Backend b;
    auto client = b.userClient();
    const TokenInfo user{{"token_type", "user"}, {"user_id", "7"}};
    struct Case
    {
        const char* name;
        std::string reply;
        std::string error;  // empty: allowed
    };
    const std::vector<Case> cases = {
        {"permitted", groupDoc(R"(,"permissions":[{"user_id":"7","permit_control":true}])"), ""},
        {"first entry decides",
         groupDoc(R"(,"permissions":[{"user_id":"8","permit_control":true},{"user_id":"7","permit_control":false},)"
                  R"({"user_id":"7","permit_control":true}])"),
         "Not authorized for control"},
        {"empty list", groupDoc(R"(,"permissions":[])"), "Not authorized for control"},
        {"no member", groupDoc(""), "nil group.Permissions"},
        {"null member", groupDoc(R"(,"permissions":null)"), "nil group.Permissions"},
    };
    for (const Case& c : cases) {
        b.peer.on("GET", "/api/v1/groups/5", BackendReply{200, c.reply});
        Status st = client->VerifyPermissions("5", user);
        EXPECT_EQ(st.has_value(), c.error.empty()) << c.name;
        if (!st) {
            EXPECT_EQ(st.error().message(), c.error) << c.name;
        }
    }
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/groups/5?permissions_user_id=7");

    // An error document has no primary data: a decode error, whatever the status.
    b.peer.on("GET", "/api/v1/groups/5",
              BackendReply{403, fwpeer::FakeBackend::errorDocument(403, "4003", "Forbidden", "no")});
    EXPECT_EQ(client->VerifyPermissions("5", user).error().kind(), ClientError::Kind::Decode);

    b.peer.clearLog();
    EXPECT_TRUE(client->VerifyPermissions("5", TokenInfo{{"token_type", "service"}}));
    EXPECT_EQ(client->VerifyPermissions("5", TokenInfo{{"user_id", 7}}).error().message(),
              "missing user_id in tokenInfo");
    EXPECT_TRUE(b.peer.requests().empty());
}

TEST(TokenTools, BackendLogLevel)
{
    Backend b;
    b.peer.on("GET", "/api/v1/log_level", BackendReply{200, R"({"level":"info"})", "application/json"});
    b.peer.on("PUT", "/api/v1/log_level", [](const fwpeer::BackendRequest& r) {
        return BackendReply{200, r.body, "application/json"};
    });
    auto client = b.userClient();
    EXPECT_EQ(client->GetLogLevel().value(), "info");
    EXPECT_EQ(client->SetLogLevel("debug").value(), "debug");
    auto put = b.peer.requests().back();
    EXPECT_EQ(put.body, R"({"level":"debug"})");
    EXPECT_EQ(put.header("content-type"), "application/json");

    b.peer.on("GET", "/api/v1/log_level", BackendReply{200, R"({"other":1})", "application/json"});
    EXPECT_EQ(client->GetLogLevel().value(), "") << "no level is an empty success";
    b.peer.on("PUT", "/api/v1/log_level",
              BackendReply{400, fwpeer::FakeBackend::errorDocument(400, "4012", "Invalid query parameter", "level")});
    auto bad = client->SetLogLevel("loud");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().errors().at(0).text(), "[4012] Invalid query parameter - level");
}
