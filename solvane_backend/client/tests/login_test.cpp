#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "clienttestutil.h"
#include "client/service.h"
#include "testhome.h"
#include "testpki.h"

using namespace solvane::client;
using clienttest::Backend;
using clienttest::kNow;
using fwpeer::BackendReply;
using fwpeer::FakeBackend;

TEST(Login, TokenIsReusedUntilTenSecondsBeforeExpiry)
{
    Backend b;
    b.peer.acceptLogins("tok-a", kNow + 100);
    b.peer.on("GET", "/api/v1/sites", BackendReply{200, R"({"data":[]})"});
    auto client = b.userClient();
    ASSERT_TRUE(client->AuthenticatedGet("sites"));
    EXPECT_EQ(b.peer.logins(), 1);
    b.clock->set(kNow + 90);  // expiry exactly 10 s ahead: still fresh
    ASSERT_TRUE(client->AuthenticatedGet("sites"));
    EXPECT_EQ(b.peer.logins(), 1);
    b.peer.acceptLogins("tok-b", kNow + 500);
    b.clock->set(kNow + 91);  // 9 s ahead: a new login first
    ASSERT_TRUE(client->AuthenticatedGet("sites"));
    EXPECT_EQ(b.peer.logins(), 2);
    EXPECT_EQ(b.peer.requests().back().header("authorization"), "Bearer tok-b");
}

TEST(Login, RefusedOrUnusableLoginsLogInAgainNextTime)
{
    Backend b;
    auto client = b.userClient();
    b.peer.on("POST", "/api/v1/auth/user", BackendReply{401, "{}"});
    auto first = client->tokenator().Token(*client);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().message(), "Auth failed with status code: 401");
    // An empty token or a missing expiry is stored but never reused.
    b.peer.on("POST", "/api/v1/auth/user", BackendReply{200, R"({"access_token":"tok-x"})", "application/json"});
    ASSERT_TRUE(client->tokenator().Token(*client));
    ASSERT_TRUE(client->tokenator().Token(*client));
    b.peer.on("POST", "/api/v1/auth/user", BackendReply{200, "not json", "application/json"});
    EXPECT_EQ(client->tokenator().Token(*client).error().kind(), ClientError::Kind::Decode);
    EXPECT_EQ(b.peer.logins(), 4);
}

TEST(Login, AuthReturnsTheReplyAndKeepsNoToken)
{
    Backend b;
    auto user = std::make_unique<User>("acme", "ann@example.com", "s3cret pw", b.clock);
    User* raw = user.get();
    auto client = Client::NewClient(b.peer.url(), {}, std::move(user));
    Result<AuthUserReply> reply = raw->Auth(*client);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Token, "tok-123");
    EXPECT_EQ(reply->UserID, "7");
    EXPECT_EQ(reply->UserName, "Test User");
    EXPECT_EQ(reply->ExpiresAt, kNow + 3600);
    ASSERT_TRUE(client->AuthenticatedGet("sites"));
    EXPECT_EQ(b.peer.logins(), 2);
}

TEST(Login, LoginsNeverFollowRedirects)
{
    Backend b;
    b.peer.on("POST", "/api/v1/auth/user",
              BackendReply{307, "", "text/plain", {{"Location", "/elsewhere"}}});
    auto client = b.userClient();
    auto token = client->tokenator().Token(*client);
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().message(), "Auth failed with status code: 307");
    EXPECT_EQ(b.peer.count("POST", "/elsewhere"), 0);
}

TEST(Login, RedirectsStayOnTheSameOrigin)
{
    Backend b;
    FakeBackend other;
    ASSERT_TRUE(other.start());
    b.peer.on("GET", "/api/v1/here", BackendReply{302, "", "text/plain", {{"Location", "/api/v1/there"}}});
    b.peer.on("GET", "/api/v1/there", BackendReply{200, "ok"});
    b.peer.on("PATCH", "/api/v1/keep", BackendReply{307, "", "text/plain", {{"Location", "/api/v1/kept"}}});
    b.peer.on("PATCH", "/api/v1/kept", BackendReply{200, "patched"});
    b.peer.on("GET", "/api/v1/away",
              BackendReply{302, "", "text/plain", {{"Location", other.url() + "/api/v1/there"}}});
    b.peer.on("PATCH", "/api/v1/away", BackendReply{307, "", "text/plain", {{"Location", other.url() + "/x"}}});
    auto client = b.userClient();

    auto same = client->AuthenticatedGet("here");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 200);
    EXPECT_EQ(same->body, "ok");
    EXPECT_EQ(b.peer.requests().back().header("authorization"), "Bearer tok-123");

    auto kept = client->AuthenticatedPatch("keep", "{\"a\":1}");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body, "patched");
    EXPECT_EQ(b.peer.requests().back().body, "{\"a\":1}");

    // Another origin (another port) sees neither the token nor the body.
    auto away = client->AuthenticatedGet("away");
    ASSERT_TRUE(away);
    EXPECT_EQ(away->status, 302);
    auto awayPatch = client->AuthenticatedPatch("away", "{\"secret\":1}");
    ASSERT_TRUE(awayPatch);
    EXPECT_EQ(awayPatch->status, 307);
    EXPECT_TRUE(other.requests().empty());
}

// Mutual TLS against the fake with certificates made by openssl.
class ServiceLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pki.create(fwtest::freshDir("pki"))) << m_pki.error();
        FakeBackend::Options options;
        options.tls = true;
        options.certFile = m_pki.serverCert();
        options.keyFile = m_pki.serverKey();
        options.clientCaFile = m_pki.caCert();
        options.requireClientCert = true;
        m_peer = std::make_unique<FakeBackend>(options);
        ASSERT_TRUE(m_peer->start());
        m_peer->acceptLogins("svc-tok-1", clienttest::kNow + 3600);
        m_peer->on("GET", "/api/v1/nodes", BackendReply{200, R"({"data":[]})"});
    }
    std::unique_ptr<Client> serviceClient(TLSSettings tls)
    {
        return Client::NewClient(m_peer->url(), std::move(tls),
                                 std::make_unique<Service>("pt7cli", std::make_shared<clienttest::ManualClock>(kNow)));
    }

    fwpeer::TestPki m_pki;
    std::unique_ptr<FakeBackend> m_peer;
    clienttest::LogCapture m_logs;
};

TEST_F(ServiceLogin, SucceedsWithTheClientCertificate)
{
    auto client = serviceClient({m_pki.clientCert(), m_pki.clientKey(), m_pki.caCert(), false});
    auto reply = client->AuthenticatedGet("nodes");
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(reply->status, 200);
    const auto log = m_peer->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/api/v1/auth/service");
    EXPECT_EQ(log[0].body, R"({"name":"pt7cli"})");
    EXPECT_EQ(log[0].clientCertSubject, "pt7cli");
    EXPECT_EQ(log[1].header("authorization"), "Bearer svc-tok-1");
}

TEST_F(ServiceLogin, FailsWithoutOrWithAForeignClientCertificate)
{
    for (const TLSSettings& tls : {TLSSettings{"", "", m_pki.caCert(), false},
                                   TLSSettings{m_pki.otherClientCert(), m_pki.otherClientKey(), m_pki.caCert(), false}}) {
        auto client = serviceClient(tls);
        auto reply = client->AuthenticatedGet("nodes");
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().kind(), ClientError::Kind::Token);
    }
    EXPECT_TRUE(m_peer->requests().empty());
}

TEST_F(ServiceLogin, ServerIsVerifiedUnlessSkippingIsAskedFor)
{
    // Roots that did not sign the server's certificate: refused.
    auto untrusted = serviceClient({m_pki.clientCert(), m_pki.clientKey(), m_pki.otherCaCert(), false});
    EXPECT_FALSE(untrusted->AuthenticatedGet("nodes"));
    EXPECT_TRUE(m_peer->requests().empty());

    // Skipping verification works only on request, and says so on standard error.
    testing::internal::CaptureStderr();
    auto skipping = serviceClient({m_pki.clientCert(), m_pki.clientKey(), m_pki.otherCaCert(), true});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("warning: TLS certificate verification of the backend is turned off"), std::string::npos);
    EXPECT_EQ(err.back(), '\n');
    EXPECT_TRUE(skipping->AuthenticatedGet("nodes"));

    testing::internal::CaptureStderr();
    auto normal = serviceClient({m_pki.clientCert(), m_pki.clientKey(), m_pki.caCert(), false});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
