#include <gtest/gtest.h>

#include <ctime>

#include "fakebackend.h"
#include "testhome.h"
#include "testpki.h"
#include "vntadminrun.h"

using fwpeer::BackendReply;
using fwpeer::FakeBackend;

namespace {

const char* const kPowerValues =
    R"({"data":[{"type":"product_power_values","id":"2","attributes":{"product_code":6699,)"
    R"("product_name":"Troffer 2x4","product_type":"PMU","mindim":16,"power_at_0":0.5,"power_at_1":1.25,)"
    R"("power_at_100":40}}]})";

int64_t inAnHour()
{
    return static_cast<int64_t>(std::time(nullptr)) + 3600;
}

// A TLS backend that demands a client certificate, with its PKI and a client configuration.
struct ServiceSetup
{
    std::filesystem::path dir = fwtest::freshDir("svc");
    fwpeer::TestPki pki;
    std::unique_ptr<FakeBackend> backend;
    std::filesystem::path config = dir / "cli.yaml";

    ServiceSetup()
    {
        if (!pki.create(dir / "pki"))
            return;
        FakeBackend::Options o;
        o.tls = true;
        o.certFile = pki.serverCert();
        o.keyFile = pki.serverKey();
        o.clientCaFile = pki.caCert();
        o.requireClientCert = true;
        backend = std::make_unique<FakeBackend>(o);
        if (!backend->start())
            backend.reset();
        else
            backend->acceptLogins("svc-token", inAnHour());
    }
    bool ok() const { return backend != nullptr; }

    void writeConfig(const std::string& server, const std::string& ca)
    {
        writeFile(config, server + ":\n"
                               "  backend_url: " + backend->url() + "\n"
                               "  router_url: https://router.invalid\n"
                               "  cert: ${PKI}/client.pem\n"
                               "  key: $PKI/client.key\n"
                               "  ca: " + ca + "\n"
                               "  colour: blue\n"
                               "other:\n"
                               "  backend_url: https://other.invalid\n");
    }
    std::map<std::string, std::string> env() const
    {
        return {{"VANTORA_CLI_CONFIG_PATH", config.string()}, {"PKI", (dir / "pki").string()}};
    }
};

}  // namespace

TEST(VntadminConnect, UserLoginOnceThenBearerRequests)
{
    FakeBackend backend;
    ASSERT_TRUE(backend.start());
    backend.acceptLogins("user-token", inAnHour());
    backend.on("GET", "/api/v1/product_power_values", BackendReply{200, kPowerValues});

    const VntRun r = runVntadmin({"-s", backend.url(), "-o", "acme", "-u", "ann@example.com", "ppv", "list",
                                  "-product-code", "1a2b"},
                                 {{"VNTADMIN_PASSWORD", "pw-s3cret"}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(backend.logins(), 1);
    const auto log = backend.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/api/v1/auth/user");
    EXPECT_NE(log[0].body.find("\"organization\":\"acme\""), std::string::npos) << log[0].body;
    EXPECT_NE(log[0].body.find("\"email\":\"ann@example.com\""), std::string::npos);
    EXPECT_NE(log[0].body.find("\"password\":\"pw-s3cret\""), std::string::npos);
    EXPECT_EQ(log[1].path, "/api/v1/product_power_values");
    EXPECT_EQ(log[1].query, "product_code=6699");
    EXPECT_EQ(log[1].header("authorization"), "Bearer user-token");

    EXPECT_NE(r.out.find("\nProductPowerValues:\n"), std::string::npos);
    EXPECT_NE(r.out.find("id           prodcode  prodname"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2            1A2B      Troffer 2x4                              PMU           10      "
                         "0.500000   1.250000   40.000000\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("pw-s3cret"), std::string::npos);
    EXPECT_EQ(r.err.find("pw-s3cret"), std::string::npos);
}

TEST(VntadminConnect, StepFailuresBeforeAnyRequest)
{
    FakeBackend backend;
    ASSERT_TRUE(backend.start());
    backend.acceptLogins("user-token", inAnHour());
    struct Case
    {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-u", "ann@example.com", "ppv", "l"}, {}, "error: You must specify an org\n"},
        {{"-o", "acme", "ppv", "l"}, {}, "error: Server is undefined\n"},
        {{"-s", "prod", "ppv", "l"}, {}, "error: VANTORA_CLI_CONFIG_PATH not set\n"},
        // No password and no terminal on standard input: a clear failure, no waiting.
        {{"-s", backend.url(), "-o", "acme", "-u", "ann@example.com", "ppv", "l"},
         {{"VNTADMIN_PASSWORD", ""}},
         "error: standard input is not a terminal, cannot prompt for the password; set VNTADMIN_PASSWORD\n"},
    };
    for (const auto& c : cases) {
        const VntRun r = runVntadmin(c.args, c.env);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
    }
    EXPECT_TRUE(backend.requests().empty());
}

TEST(VntadminConnect, RefusedUserLoginIsTheClientsError)
{
    FakeBackend backend;
    ASSERT_TRUE(backend.start());
    backend.on("POST", "/api/v1/auth/user", BackendReply{401, "{}", "application/json"});
    const VntRun r = runVntadmin({"-s", backend.url(), "-o", "acme", "-u", "ann@example.com", "ppv", "l"},
                                 {{"VNTADMIN_PASSWORD", "wrong"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Auth failed with status code: 401\n");
    EXPECT_EQ(backend.count("GET", "/api/v1/product_power_values"), 0);
}

TEST(VntadminConnect, ServiceLoginWithClientCertificateFromConfig)
{
    ServiceSetup s;
    ASSERT_TRUE(s.ok()) << s.pki.error();
    s.backend->on("GET", "/api/v1/product_power_values", BackendReply{200, kPowerValues});
    s.writeConfig("staging", "${PKI}/ca.pem");

    // The user flag is absent, so the org flag and the insecure switch change nothing.
    const VntRun r = runVntadmin({"-s", "staging", "-o", "ignored", "ppv", "list"}, s.env());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto log = s.backend->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/api/v1/auth/service");
    EXPECT_EQ(log[0].body, R"({"name":"pt7cli"})");
    EXPECT_EQ(log[0].clientCertSubject, "pt7cli");
    EXPECT_EQ(log[1].header("authorization"), "Bearer svc-token");
    EXPECT_NE(r.out.find("Troffer 2x4"), std::string::npos);
}

TEST(VntadminConnect, ServiceConfigurationFailures)
{
    ServiceSetup s;
    ASSERT_TRUE(s.ok()) << s.pki.error();
    s.backend->on("GET", "/api/v1/product_power_values", BackendReply{200, R"({"data":[]})"});
    writeFile(s.dir / "notpem.pem", "no certificates here\n");

    // Missing CA file: the fatal record on standard output, status 1.
    s.writeConfig("staging", s.dir.string() + "/missing.pem");
    VntRun r = runVntadmin({"-s", "staging", "ppv", "l"}, s.env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error reading CA from file: open " + s.dir.string() +
                         "/missing.pem: No such file or directory\n"),
              std::string::npos)
        << r.out;

    // A CA file without a certificate: named as written, unexpanded.
    writeFile(s.dir / "pki" / "notpem.pem", "no certificates here\n");
    s.writeConfig("staging", "${PKI}/notpem.pem");
    r = runVntadmin({"-s", "staging", "ppv", "l"}, s.env());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "failed to load root cert PEM from file ${PKI}/notpem.pem\n");

    r = runVntadmin({"-s", "nope", "ppv", "l"}, s.env());
    EXPECT_EQ(r.err, "\"nope\" not found in the config file\n");

    // The insecure switch does not reach the service login: the system roots reject the test CA.
    s.writeConfig("staging", "");
    r = runVntadmin({"-i", "-s", "staging", "ppv", "l"}, s.env());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(s.backend->count("GET", "/api/v1/product_power_values"), 0);

    // Only ca = InsecureSkipVerify turns verification off.
    s.writeConfig("staging", "InsecureSkipVerify");
    r = runVntadmin({"-s", "staging", "ppv", "l"}, s.env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(s.backend->count("GET", "/api/v1/product_power_values"), 1);

    writeFile(s.config, "");
    r = runVntadmin({"-s", "staging", "ppv", "l"}, s.env());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "the client configuration " + s.config.string() + " is empty\n");
}

TEST(VntadminConnect, PasswordInTheServerAddressIsNeverPrinted)
{
    const VntRun r = runVntadmin({"-s", "http://u:secret@127.0.0.1:1/", "-o", "acme", "-u", "ann@example.com", "ppv",
                                  "list"},
                                 {{"VNTADMIN_PASSWORD", "pw"}});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("***@127.0.0.1:1"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("plain http"), std::string::npos) << r.err;  // loopback: no warning
}
