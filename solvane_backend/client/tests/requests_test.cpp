#include <gtest/gtest.h>

#include "clienttestutil.h"
#include "client/delegate.h"
#include "client/shownurl.h"

using clienttest::LogCapture;

using namespace solvane::client;
using clienttest::Backend;
using fwpeer::BackendReply;
using fwpeer::FakeBackend;

TEST(Requests, GetSendsQueryAndBearerAfterOneLogin)
{
    Backend b;
    b.peer.on("GET", "/api/v1/sites", BackendReply{200, R"({"data":[]})"});
    auto client = b.userClient();
    ASSERT_TRUE(client->getBody("GetSites", "sites", {{"site_id", {"a"}}, {"area_id", {"b c"}}}));
    ASSERT_TRUE(client->getBody("GetSites", "sites", {}));

    const auto log = b.peer.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/api/v1/auth/user");
    EXPECT_EQ(log[0].header("content-type"), "application/json");
    EXPECT_FALSE(log[0].hasHeader("authorization"));
    EXPECT_EQ(log[0].body, R"({"organization":"acme","email":"ann@example.com","password":"s3cret pw"})");
    EXPECT_EQ(log[1].target, "/api/v1/sites?area_id=b+c&site_id=a");
    EXPECT_EQ(log[1].header("authorization"), "Bearer tok-123");
    EXPECT_FALSE(log[1].hasHeader("accept"));
    EXPECT_FALSE(log[1].hasHeader("content-type"));
    EXPECT_EQ(log[2].target, "/api/v1/sites");  // an empty query adds no "?"
    EXPECT_EQ(b.peer.connections(), 1);          // one kept-alive connection for all three
}

TEST(Requests, AddressesAndHeadersOfEachForm)
{
    Backend b;
    auto client = Client::NewClient(b.peer.url() + "/", {}, std::make_unique<solvane::client::Delegate>("dtok-1"));
    struct Case
    {
        const char* method;
        std::function<Result<Reply>()> call;
        const char* contentType;
        const char* body;
    };
    const std::vector<Case> cases = {
        {"GET", [&] { return client->AuthenticatedGet("x?y=1"); }, "", ""},
        {"PUT", [&] { return client->AuthenticatedPut("x?y=1", "{}"); }, "application/json", "{}"},
        {"POST", [&] { return client->AuthenticatedPost("x?y=1", "{1}"); }, "application/vnd.api+json", "{1}"},
        {"PATCH", [&] { return client->AuthenticatedPatch("x?y=1", "{2}"); }, "application/vnd.api+json", "{2}"},
        {"DELETE", [&] { return client->AuthenticatedDelete("x?y=1"); }, "application/vnd.api+json", ""},
    };
    for (const Case& c : cases) {
        b.peer.clearLog();
        Result<Reply> reply = c.call();
        ASSERT_TRUE(reply) << c.method << " " << reply.error().message();
        EXPECT_EQ(reply->status, 404) << c.method;  // any status is a reply
        const auto log = b.peer.requests();
        ASSERT_EQ(log.size(), 1u) << c.method;
        EXPECT_EQ(log[0].method, c.method);
        EXPECT_EQ(log[0].target, "//api/v1/x?y=1") << "a trailing slash is kept";
        EXPECT_EQ(log[0].header("content-type"), c.contentType) << c.method;
        EXPECT_EQ(log[0].body, c.body) << c.method;
    }
}

TEST(Requests, GetEscapesThePath)
{
    Backend b;
    auto client = b.userClient();
    (void)client->getBody("Get", "groups/a b?c/x", {});
    EXPECT_EQ(b.peer.requests().back().target, "/api/v1/groups/a%20b%3Fc/x");
}

TEST(Requests, ErrorDocumentBecomesHttpError)
{
    Backend b;
    b.peer.on("GET", "/api/v1/sites/4Yz",
              BackendReply{404, FakeBackend::errorDocument(404, "4004", "Not found", "Site id 4Yz does not exist")});
    auto client = b.userClient();
    Result<std::string> r = client->getBody("GetSite", "sites/4Yz", {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), ClientError::Kind::Http);
    EXPECT_EQ(r.error().message(), "http error (0)  and 1 more errors");
    ASSERT_EQ(r.error().errors().size(), 1u);
    EXPECT_EQ(r.error().errors()[0].status, "404");
    EXPECT_EQ(r.error().errors()[0].text(), "[4004] Not found - Site id 4Yz does not exist");
    EXPECT_TRUE(b.logs.lines().empty()) << "get logs nothing for an error document";
}

// "links"."about" of an error entry is its address or a link object holding
// it as "href"; either way the document gives the server's entries.
TEST(Requests, ErrorAboutLinkAsTextOrLinkObject)
{
    Backend b;
    auto client = b.userClient();
    struct Case
    {
        const char* name;
        const char* links;
        const char* href;
    };
    const std::vector<Case> cases = {
        {"text", R"({"about":"https://help.example.com/4004"})", "https://help.example.com/4004"},
        {"link object", R"({"about":{"href":"https://help.example.com/4004"}})", "https://help.example.com/4004"},
        {"link object with meta", R"({"about":{"href":"https://help.example.com/4004","meta":{"lang":"en"}}})",
         "https://help.example.com/4004"},
        {"link object without href", R"({"about":{"meta":{"lang":"en"}}})", ""},
        {"null", R"({"about":null})", ""},
    };
    for (const Case& c : cases) {
        const std::string doc = std::string(R"({"errors":[{"status":"404","code":"4004","title":"Not found",)")
            + R"("detail":"Site id 4Yz does not exist","links":)" + c.links + "}]}";
        b.peer.on("GET", "/api/v1/sites/4Yz", BackendReply{404, doc});
        Result<std::string> r = client->getBody("GetSite", "sites/4Yz", {});
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().kind(), ClientError::Kind::Http) << c.name << ": " << r.error().message();
        ASSERT_EQ(r.error().errors().size(), 1u) << c.name;
        const ErrorObject& e = r.error().errors()[0];
        EXPECT_EQ(e.status, "404") << c.name;
        EXPECT_EQ(e.title, "Not found") << c.name;
        EXPECT_EQ(e.detail, "Site id 4Yz does not exist") << c.name;
        EXPECT_EQ(e.aboutLink, c.href) << c.name;
    }
    // An address that is not text, bare or as "href", is refused as before.
    for (const char* links : {R"({"about":7})", R"({"about":{"href":7}})"}) {
        b.peer.on("GET", "/api/v1/sites/4Yz",
                  BackendReply{404, std::string(R"({"errors":[{"status":"404","links":)") + links + "}]}"});
        Result<std::string> bad = client->getBody("GetSite", "sites/4Yz", {});
        ASSERT_FALSE(bad) << links;
        EXPECT_EQ(bad.error().kind(), ClientError::Kind::Decode) << links;
    }
}

TEST(Requests, NonJsonErrorBodyIsDecoderError)
{
    Backend b;
    b.peer.on("GET", "/api/v1/sites", BackendReply{502, "<html>Bad gateway</html>", "text/html"});
    auto client = b.userClient();
    Result<std::string> r = client->getBody("GetSites", "sites", {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), ClientError::Kind::Decode);
    const auto entries = b.logs.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["msg"], "http error decode failure");
    EXPECT_EQ(entries[0]["raw"], "<html>Bad gateway</html>");
    EXPECT_EQ(entries[0]["level"], "error");
    EXPECT_EQ(entries[0]["func"], "GetSites");
    EXPECT_TRUE(entries[0].contains("time"));
    EXPECT_FALSE(entries[0].contains("status"));
}

TEST(Requests, StatusRulesOfPostUpdateDelete)
{
    Backend b;
    auto client = b.userClient();
    const std::string doc = R"({"data":{"type":"sensors","id":"1"}})";
    const std::string err = FakeBackend::errorDocument(409, "4009", "Conflict", "taken");
    struct Case
    {
        int status;
        bool post, update, del;
    };
    const std::vector<Case> cases = {
        {200, false, true, true}, {201, true, false, false}, {202, false, false, true},
        {204, false, true, true}, {409, false, false, false},
    };
    for (const Case& c : cases) {
        const std::string body = c.status == 409 ? err : (c.status == 204 ? "" : doc);
        b.peer.on("POST", "/api/v1/sensors", BackendReply{c.status, body});
        b.peer.on("PATCH", "/api/v1/sensors/1", BackendReply{c.status, body});
        b.peer.on("DELETE", "/api/v1/sensors/1", BackendReply{c.status, body});
        const auto post = client->postBody("PostSensor", "sensors", doc, "sensors", {});
        const auto update = client->updateBody("UpdateSensor", "sensors/1", doc, "sensors", {});
        const auto del = client->del("DeleteSensor", "sensors/1");
        EXPECT_EQ(post.has_value(), c.post) << c.status;
        EXPECT_EQ(update.has_value(), c.update) << c.status;
        EXPECT_EQ(del.has_value(), c.del) << c.status;
        if (c.status == 204 && update) {
            EXPECT_FALSE(update->has_value()) << "204 carries no document";
        }
        if (c.status == 409) {
            EXPECT_EQ(post.error().errors().at(0).text(), "[4009] Conflict - taken");
            EXPECT_EQ(update.error().kind(), ClientError::Kind::Http);
            EXPECT_EQ(del.error().kind(), ClientError::Kind::Http);
        }
    }
    bool sawPostStatus = false, sawUpdateStatus = false, sawDeleteStatus = false;
    for (const auto& e : b.logs.entries()) {
        sawPostStatus |= e["msg"] == "PostSensor did not return 201 Created" && e["status"] == 200;
        sawUpdateStatus |= e["msg"] == "UpdateSensor returned status code 201" && e["func"] == "UpdateSensor";
        sawDeleteStatus |= e["msg"] == "DeleteSensor unexpected status code" && e["path"] == "sensors/1";
    }
    EXPECT_TRUE(sawPostStatus && sawUpdateStatus && sawDeleteStatus) << b.logs.all();
}

TEST(Requests, FailedTokenSendsNothing)
{
    Backend b;
    b.peer.on("POST", "/api/v1/auth/user", BackendReply{401, "{}"});
    auto client = b.userClient();
    Result<Reply> r = client->AuthenticatedGet("sites");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "Auth failed with status code: 401");
    EXPECT_EQ(b.peer.count("GET", "/api/v1/sites"), 0);
    const auto entries = b.logs.entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0]["msg"], "Token");
    EXPECT_EQ(entries[1]["msg"], "AuthenticatedDo");
    EXPECT_EQ(entries[1]["func"], "AuthenticatedGet");
    EXPECT_EQ(entries[1]["path"], "sites");
}

TEST(Requests, UnreachableBackendAndBadAddress)
{
    LogCapture logs;
    auto dead = Client::NewClient("http://127.0.0.1:1", {}, std::make_unique<solvane::client::Delegate>("dtok-2"));
    Result<Reply> r = dead->AuthenticatedGet("sites");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), ClientError::Kind::Transport);

    // A user and password in the address never reach a message.
    for (const char* address : {"http://u:secret@127.0.0.1:1", "ftp://u:secret@127.0.0.1:1/"}) {
        auto withLogin = Client::NewClient(address, {}, std::make_unique<solvane::client::Delegate>("dtok-2"));
        Result<Reply> failed = withLogin->AuthenticatedGet("sites");
        ASSERT_FALSE(failed) << address;
        EXPECT_EQ(failed.error().message().find("secret"), std::string::npos) << failed.error().message();
        EXPECT_NE(failed.error().message().find("***@127.0.0.1:1"), std::string::npos) << failed.error().message();
    }

    auto bad = Client::NewClient("::nonsense", {}, std::make_unique<solvane::client::Delegate>("dtok-2"));
    Result<Reply> r2 = bad->AuthenticatedGet("sites");
    ASSERT_FALSE(r2);
    EXPECT_EQ(r2.error().kind(), ClientError::Kind::Request);
}

TEST(Requests, PlainHttpLoginsAreToldApartFromLoopback)
{
    struct Case { const char* url; bool remote; };
    const Case cases[] = {
        {"http://127.0.0.1:1/", false},          {"http://127.8.9.10/", false},
        {"http://localhost:8080", false},        {"http://[::1]:1/", false},
        {"http://[::ffff:127.0.0.1]/", false},   {"http://api.localhost/", false},
        {"https://example.com/", false},         {"http://example.com/", true},
        {"http://128.0.0.1/", true},             {"http://[::2]/", true},
        {"http://localhost.example.com/", true}, {"HTTP://u:p@Example.com", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(solvane::client::isPlainHttpToRemote(c.url), c.remote) << c.url;

    // A login over plain http to loopback: an error without the password, and no warning.
    LogCapture logs;
    auto client = Client::NewClient("http://u:secret@127.0.0.1:1/", {},
                                    std::make_unique<solvane::client::User>("acme", "ann@example.com", "pw"));
    Result<Reply> r = client->AuthenticatedGet("sites");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message().find("secret"), std::string::npos) << r.error().message();
    EXPECT_EQ(logs.all().find("secret"), std::string::npos) << logs.all();
    EXPECT_NE(logs.all().find("***@127.0.0.1:1"), std::string::npos) << logs.all();
    EXPECT_EQ(logs.all().find("plain http"), std::string::npos) << logs.all();
}
