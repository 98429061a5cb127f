#include <gtest/gtest.h>

#include <ctime>

#include "fakebackend.h"
#include "testhome.h"
#include "testpki.h"
#include "vntadminrun.h"

using fwpeer::BackendReply;
using fwpeer::FakeBackend;

namespace {

// A stand-in "host" first on the search path: it writes its arguments to a
// file and answers with a given text and exit status.
struct HostStandIn
{
    std::filesystem::path dir = fwtest::freshDir("host");
    std::filesystem::path argsFile = dir / "args";

    HostStandIn(const std::string& answer, int status = 0)
    {
        writeFile(dir / "answer", answer);
        writeFile(dir / "host",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.string() + "'\ncat '" + (dir / "answer").string() +
                      "'\nexit " + std::to_string(status) + "\n",
                  true);
    }
    std::map<std::string, std::string> env() const
    {
        return {{"PATH", dir.string() + ":/usr/bin:/bin"}};
    }
    bool ran() const { return std::filesystem::exists(argsFile); }
};

const std::string kHost = std::string("acme-backend.") + VNTADMIN_BACKEND_DOMAIN;

}  // namespace

TEST(VntadminHostLookup, SelectsTheServerThenCountsOnIt)
{
    const auto dir = fwtest::freshDir("pki");
    fwpeer::TestPki pki;
    ASSERT_TRUE(pki.create(dir)) << pki.error();
    FakeBackend::Options o{true, pki.serverCert(), pki.serverKey(), pki.caCert(), true};
    FakeBackend backend(o);
    ASSERT_TRUE(backend.start());
    backend.acceptLogins("svc-token", static_cast<int64_t>(std::time(nullptr)) + 3600);
    backend.on("GET", "/api/v1/organizations",
               BackendReply{200, R"({"data":[{"type":"organizations","id":"5","attributes":{"short_name":"acme"}}]})"});
    backend.on("GET", "/api/v1/sites", BackendReply{200, R"({"data":[{"type":"sites","id":"8","attributes":{}}]})"});
    backend.on("GET", "/api/v1/nodes",
               BackendReply{200, R"({"data":[)"
                                 R"({"type":"nodes","id":"A","attributes":{"node_type":0}},)"
                                 R"({"type":"nodes","id":"B","attributes":{"node_type":1}},)"
                                 R"({"type":"nodes","id":"C","attributes":{"node_type":0}},)"
                                 R"({"type":"nodes","id":"D","attributes":{"node_type":4}}]})"});
    // The configuration names the server that the lookup chose: "prod2" wins over "euc".
    const auto config = dir / "cli.yaml";
    writeFile(config, "prod2:\n  backend_url: " + backend.url() + "\n  cert: " + pki.clientCert().string() +
                          "\n  key: " + pki.clientKey().string() + "\n  ca: " + pki.caCert().string() + "\n");

    HostStandIn host(kHost + " is an alias for lb-euc1-prod2.example.net.\n");
    auto env = host.env();
    env["VANTORA_CLI_CONFIG_PATH"] = config.string();
    const VntRun r = runVntadmin({"-s", "production", "org", "node-count", "ACME"}, env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(readFileText(host.argsFile), "--\n" + kHost + "\n");
    EXPECT_NE(r.out.find("ACME is on prod2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tune nodes, sense nodes, org, server, org id\n2, 1, acme, prod2, 5\n"), std::string::npos)
        << r.out;
    const auto log = backend.requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1].query, "short_name=acme");
}

TEST(VntadminHostLookup, FailsBeforeAnyRequest)
{
    FakeBackend backend;
    ASSERT_TRUE(backend.start());
    backend.acceptLogins("t", static_cast<int64_t>(std::time(nullptr)) + 3600);
    struct Case
    {
        std::string answer;
        int status;
        std::vector<std::string> args;
        std::string message;
        bool hostRuns;
    };
    const std::vector<Case> cases = {
        {"", 0, {"acme"}, "unknown-server\n", true},
        {"Host acme-backend not found: 3(NXDOMAIN)\n", 1, {"acme"}, "exit status 1\n", true},
        {std::string(1 << 20, 'x') + " prod2\n", 0, {"acme"}, "host output larger than 65536 bytes\n", true},
        // A short name that reads as an option never reaches the tool.
        {"prod2\n", 0, {"--", "-W5"}, "invalid organisation short name \"-w5\": not a DNS label\n", false},
        {"prod2\n", 0, {"acme;reboot"}, "invalid organisation short name \"acme;reboot\": not a DNS label\n", false},
        {"prod2\n", 0, {"a.b"}, "invalid organisation short name \"a.b\": not a DNS label\n", false},
    };
    for (const auto& c : cases) {
        HostStandIn host(c.answer, c.status);
        std::vector<std::string> args = {"-s", backend.url(), "-o", "acme", "-u", "ann@example.com", "org", "nc"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const VntRun r = runVntadmin(args, host.env());
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out.find(" is on "), std::string::npos);
        EXPECT_EQ(host.ran(), c.hostRuns) << c.message;
    }
    EXPECT_TRUE(backend.requests().empty());
}

TEST(VntadminHostLookup, WhatServerPrintsTheAnswerOrLogsTheFailure)
{
    HostStandIn host("acme-backend has address 127.0.0.9\n");
    VntRun r = runVntadmin({"org", "what-server", "Acme"}, host.env());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("acme-backend has address 127.0.0.9\n\n"), std::string::npos);
    EXPECT_EQ(readFileText(host.argsFile), "--\nAcme-backend." VNTADMIN_BACKEND_DOMAIN "\n");

    HostStandIn failing("", 1);
    r = runVntadmin({"org", "ws", "acme"}, failing.env());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Error: exit status 1\n"), std::string::npos);
}
