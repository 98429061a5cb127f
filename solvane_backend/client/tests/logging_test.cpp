#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "client/httptransport.h"
#include "client/shownbody.h"
#include "showntext.h"
#include "clienttestutil.h"

using namespace solvane::client;
using clienttest::Backend;
using fwpeer::BackendReply;

namespace {

// The first piece of the secret, `bytes` long, that the text holds; empty when none.
std::string pieceOf(const std::string& secret, const std::string& text, size_t bytes = 8)
{
    for (size_t i = 0; i + bytes <= secret.size(); ++i)
        if (text.find(secret.substr(i, bytes)) != std::string::npos)
            return secret.substr(i, bytes);
    return {};
}

}  // namespace

// Passwords, tokens and Authorization headers never reach a log line, and the
// library writes nothing to standard output.
TEST(Logging, SecretsStayOutOfLogsAndStdout)
{
    testing::internal::CaptureStdout();
    {
        Backend b;
        // Failures that log raw bodies and records: each body repeats a secret.
        b.peer.on("GET", "/api/v1/sites", BackendReply{502, "<p>Bearer tok-123 for s3cret pw</p>", "text/html"});
        b.peer.on("POST", "/api/v1/users", BackendReply{500, R"({"password":"s3cret pw","access_token":"tok-123")"});
        auto client = b.userClient();
        EXPECT_FALSE(client->getBody("GetSites", "sites", {}));
        EXPECT_FALSE(client->postBody("PostUser", "users", "{}", "users",
                                      {{"email", "ann@example.com"}, {"password", "typed pw"}, {"bcrypted_password", "$2a$hash"}}));
        const std::string all = b.logs.all();
        EXPECT_FALSE(all.empty());
        for (const char* secret : {"tok-123", "s3cret pw", "typed pw", "$2a$hash"})
            EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in " << all;
        EXPECT_NE(all.find("[redacted]"), std::string::npos);
        EXPECT_NE(all.find("ann@example.com"), std::string::npos);

        // Without a sink the lines go to standard error, one per line.
        ClientLogger::instance().setSink({});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(client->getBody("GetSites", "sites", {}));
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back(), '\n');
        EXPECT_EQ(nlohmann::json::parse(err.substr(0, err.find('\n')))["level"], "error");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A body in a message or a log line: whole up to the bound, else cut there (a
// character of several bytes is never cut in two) and followed by its size.
TEST(Logging, ShownBodyIsCutAtTheBoundWithItsSize)
{
    const size_t n = kShownBodyBytes;
    const std::string two = "\xc3\xa9";          // é
    const std::string four = "\xf0\x9f\x92\xa1";  // U+1F4A1
    struct Case
    {
        const char* name;
        std::string body;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"at the bound", std::string(n, 'a'), std::string(n, 'a')},
        {"one byte over", std::string(n + 1, 'a'), std::string(n, 'a') + "... (" + std::to_string(n + 1) + " bytes)"},
        {"two-byte character across the bound", std::string(n - 1, 'a') + two + "b",
         std::string(n - 1, 'a') + "... (" + std::to_string(n + 2) + " bytes)"},
        {"four-byte character across the bound", std::string(n - 2, 'a') + four + "b",
         std::string(n - 2, 'a') + "... (" + std::to_string(n + 3) + " bytes)"},
        {"character ending at the bound", std::string(n - 2, 'a') + two + "bc",
         std::string(n - 2, 'a') + two + "... (" + std::to_string(n + 2) + " bytes)"},
        {"10 MB", std::string(10 * 1024 * 1024, 'x'), std::string(n, 'x') + "... (10485760 bytes)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownBody(c.body), c.shown) << c.name;
}

// A registered secret at each offset around the cut of a 10 KB body that is
// logged and returned: no eight characters of it in a row reach a line or the
// error's message, whether the secret stands whole before the cut, across it
// or begins just before it.
TEST(Logging, NoPieceOfASecretAcrossTheCut)
{
    const std::string secret = "Zq7vK2mW9xR4tY6uP1sD3fG5hJ8kL0nB2cV4";
    ClientLogger::instance().addSecret(secret);
    const auto leaks = [&](const std::string& text) { return !pieceOf(secret, text).empty(); };
    Backend b;
    auto client = b.userClient();
    for (size_t offset = 4050; offset <= 4100; ++offset) {
        SCOPED_TRACE(offset);
        std::string body(10 * 1024, '.');
        body.replace(offset, secret.size(), secret);
        b.peer.on("GET", "/api/v1/sites", BackendReply{502, body, "text/plain"});
        b.logs.clear();
        const auto reply = client->getBody("GetSites", "sites", {});
        ASSERT_FALSE(reply);
        const std::string all = b.logs.all();
        ASSERT_NE(all.find("10240 bytes)"), std::string::npos) << all.substr(0, 200);
        EXPECT_FALSE(leaks(all)) << all;
        EXPECT_FALSE(leaks(reply.error().message()));
        EXPECT_FALSE(leaks(shownBody(body)));
    }
}

// A reply larger than the transport keeps is refused by name, however it is
// sent; the stream ends there. A declared size beyond the bound is refused on
// the headers, before the body: that server sends a few bytes and closes,
// which a client that waited for the body would report as cut short.
TEST(Logging, RepliesBeyondTheBoundAreRefused)
{
    const uint64_t beyond = HttpTransport::kMaxBodyBytes + (uint64_t(1) << 20);
    const auto fewBytes = [] {
        auto sent = std::make_shared<bool>(false);
        return BackendReply::streamed(200, "application/vnd.api+json", HttpTransport::kMaxBodyBytes + 1,
                                      [sent](std::string& piece) {
                                          if (*sent)
                                              return BackendReply::Piece::End;
                                          *sent = true;
                                          piece = R"({"data":[)";
                                          return BackendReply::Piece::Data;
                                      });
    };
    struct Case
    {
        const char* name;
        std::function<BackendReply()> reply;
    };
    const Case cases[] = {
        {"declared", [&] { return BackendReply::generated(200, "application/vnd.api+json", beyond, true); }},
        {"chunked", [&] { return BackendReply::generated(200, "application/vnd.api+json", beyond, false); }},
        {"declared, a few bytes sent", fewBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backend b;
        b.peer.on("GET", "/api/v1/sites", [&](const fwpeer::BackendRequest&) { return c.reply(); });
        auto client = b.userClient();
        const auto reply = client->getBody("GetSites", "sites", {});
        ASSERT_FALSE(reply);
        EXPECT_NE(reply.error().message().find("reply larger than " + std::to_string(HttpTransport::kMaxBodyBytes)
                                                   + " bytes"),
                  std::string::npos)
            << reply.error().message();
    }
}

// A password holding quotes and backslashes, registered by the login, in error
// replies that hold it raw, escaped as JSON, or quoted in a JSON text: no
// piece of it, in any form, reaches a log line or the message shown.
TEST(Logging, NoPieceOfASecretInAnyEscapedForm)
{
    const std::string password = "Kq\"7v\\Wm2x\"R4\\tY9pL\"\\Zb";
    const auto escaped = [](const std::string& text) {
        const std::string quoted = nlohmann::json(text).dump();
        return quoted.substr(1, quoted.size() - 2);
    };
    std::vector<std::string> forms = {password};
    for (int i = 0; i < 3; ++i)
        forms.push_back(escaped(forms.back()));
    const auto leaks = [&](const std::string& text) {
        for (const std::string& form : forms)
            if (std::string piece = pieceOf(form, text, 6); !piece.empty())
                return piece;
        return std::string();
    };
    const std::string quotedRequest = nlohmann::json({{"password", "x"}, {"echo", password}}).dump();
    struct Case
    {
        const char* name;
        BackendReply reply;
        bool logged = true;  // else only the message holds what the reply said
    };
    const std::vector<Case> cases = {
        {"raw in a text body", BackendReply{502, "<p>bad " + password + "</p>", "text/plain"}},
        {"in an error document", BackendReply{400, fwpeer::FakeBackend::errorDocument(400, "bad", "Bad Request",
                                                                                       "password " + password)},
         false},
        {"escaped in an error document the client cannot read",
         BackendReply{400, nlohmann::json({{"errors", {{"detail", "password " + password}}}}).dump()}},
        {"in a JSON text quoted by an error document the client cannot read",
         BackendReply{422, nlohmann::json({{"errors", {{"detail", quotedRequest}}}}).dump()}},
        {"in a record of a list",
         BackendReply{200, R"({"data":[{"type":"bogus","id":"5","attributes":{"name":)" + nlohmann::json(password).dump()
                               + "}}]}"}},
        {"across the cut of a long body",
         BackendReply{502, std::string(kShownBodyBytes - 7, '.') + password + std::string(100, '.'), "text/plain"}},
    };
    Backend b;
    auto client = solvane::client::Client::NewClient(
        b.peer.url(), {}, std::make_unique<solvane::client::User>("acme", "ann@example.com", password, b.clock));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.peer.on("GET", "/api/v1/sites", c.reply);
        b.logs.clear();
        const auto got = client->GetSites({});
        ASSERT_FALSE(got);
        const std::string all = b.logs.all();
        EXPECT_EQ(all.empty(), !c.logged) << all;
        EXPECT_EQ(leaks(all), "") << all;
        EXPECT_EQ(leaks(ClientLogger::instance().masked(got.error().message())), "") << got.error().message();
    }
}

// Reply headers are kept up to their bound and refused by name beyond it,
// however many lines they come in.
TEST(Logging, HeadersBeyondTheBoundAreRefused)
{
    const size_t line = 1024;
    struct Case
    {
        const char* name;
        size_t lines;
        bool refused;
    };
    for (const Case& c : {Case{"well within", HttpTransport::kMaxHeaderBytes / line - 8, false},
                          Case{"just beyond", HttpTransport::kMaxHeaderBytes / line + 1, true},
                          Case{"a megabyte", 1024, true}}) {
        SCOPED_TRACE(c.name);
        Backend b;
        BackendReply::Headers headers;
        for (size_t i = 0; i < c.lines; ++i)
            headers.emplace_back("X-Filler-" + std::to_string(i), std::string(line - 16, 'h'));
        b.peer.on("GET", "/api/v1/sites", BackendReply{200, R"({"data":[]})", "application/vnd.api+json", headers});
        auto client = b.userClient();
        const auto reply = client->getBody("GetSites", "sites", {});
        if (!c.refused) {
            EXPECT_TRUE(reply) << reply.error().message();
            continue;
        }
        ASSERT_FALSE(reply);
        EXPECT_NE(reply.error().message().find("reply headers larger than "
                                               + std::to_string(HttpTransport::kMaxHeaderBytes) + " bytes"),
                  std::string::npos)
            << reply.error().message();
    }
}

// What stands just before a cut mark may be the start of a secret that the
// cut ended: it is dropped, whether the text was cut before it reached the
// logger, or shifted to the cut by an earlier secret masked in the same body.
TEST(Logging, NoStartOfASecretBeforeACutMark)
{
    const std::string secret = "Wd4hN8sQ2mZ6yB1xC5vF9gT3kJ7pL0rE";
    ClientLogger::instance().addSecret(secret);
    const auto leaks = [&](const std::string& text) { return !pieceOf(secret, text).empty(); };
    clienttest::LogCapture logs;
    const size_t n = api::kShownBytes;
    const size_t shorter = secret.size() - std::string("[redacted]").size();
    for (size_t before : {8u, 16u, 31u}) {
        SCOPED_TRACE(before);
        std::string text(2 * n, '.');
        text.replace(n - before, secret.size(), secret);
        logs.clear();
        log().error("cut elsewhere", {{"err", api::shownText(text)}});
        EXPECT_FALSE(leaks(logs.all())) << logs.all();
        EXPECT_NE(logs.all().find("(8192 bytes)"), std::string::npos);

        // The secrets masked first shorten the body: the last then begins
        // `before` bytes ahead of the cut, and ends beyond what was masked
        // whole (the bound and the longest secret known).
        const size_t earlier = (ClientLogger::instance().longestSecret() + before - 1) / shorter;
        std::string body(2 * n, '.');
        for (size_t i = 0; i < earlier; ++i)
            body.replace(100 + i * 2 * secret.size(), secret.size(), secret);
        body.replace(n + earlier * shorter - before, secret.size(), secret);
        const std::string shown = shownBody(body);
        EXPECT_FALSE(leaks(shown)) << shown.substr(shown.size() - 80);
    }
}

// A secret that holds another known one is masked whole: the longer goes first,
// so no part of it is left beside the shorter one's mask.
TEST(Logging, ASecretHoldingAnotherIsMaskedWhole)
{
    const std::string inner = "Hx4qVe";
    const std::vector<std::string> outers = {inner + "-8TmRk2Lw", "Zp9c" + inner + "Ja3N", "Ur2kW7" + inner};
    ClientLogger::instance().addSecret(inner);
    for (const std::string& outer : outers) {
        SCOPED_TRACE(outer);
        ClientLogger::instance().addSecret(outer);
        EXPECT_EQ(ClientLogger::instance().masked("token " + outer + " and " + inner + " end"),
                  "token [redacted] and [redacted] end");
    }
}
