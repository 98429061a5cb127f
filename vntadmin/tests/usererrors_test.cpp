#include <gtest/gtest.h>

#include <sstream>

#include "backendsession.h"
#include "recordstore.h"
#include "sitebackend.h"
#include "testhome.h"

using fwpeer::BackendReply;

// Failures that a user meets: each names what is wrong and ends with its status.
TEST(VntadminUserErrors, MessagesAndStatus)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    const auto dir = fwtest::freshDir("cfg");
    writeFile(dir / "nocert.yaml", "staging:\n  backend_url: " + s.backend.url() + "\n  key: /x.key\n");
    writeFile(dir / "empty.yaml", "");
    writeFile(dir / "endlesscert.yaml",
              "staging:\n  backend_url: " + s.backend.url() + "\n  cert: /dev/zero\n  key: /dev/zero\n");
    const std::string folder = dir.string();
    const std::string noCert = (dir / "nocert.yaml").string();
    const std::string empty = (dir / "empty.yaml").string();

    struct Case
    {
        std::string name;
        std::vector<std::string> args;  // run logged in unless a configuration is named
        std::string config;
        int getStatus;                  // reply of the listing's GET
        int status;
        std::string err;
        std::string out;                // a line of standard output, when there is one to see
    };
    const std::vector<Case> cases = {
        {"listing 401", {"ppv", "list"}, "", 401, 1,
         "backendClient.GetProductPowerValues Failed: http error (0)  and 1 more errors\n", ""},
        {"listing 500", {"ppv", "list"}, "", 500, 1,
         "backendClient.GetProductPowerValues Failed: http error (0)  and 1 more errors\n", ""},
        {"folder config", {"-s", "staging", "ppv", "list"}, folder, 200, 1,
         "error reading the client configuration: read " + folder + ": not a regular file (a folder)\n", ""},
        {"endless config", {"-s", "staging", "ppv", "list"}, "/dev/zero", 200, 1,
         "error reading the client configuration: read /dev/zero: not a regular file (a device)\n", ""},
        {"endless certificate", {"-s", "staging", "ppv", "list"}, (dir / "endlesscert.yaml").string(), 200, 1,
         "read /dev/zero: not a regular file (a device)\n", ""},
        {"empty config", {"-s", "staging", "ppv", "list"}, empty, 200, 1,
         "the client configuration " + empty + " is empty\n", ""},
        {"entry without cert", {"-s", "staging", "ppv", "list"}, noCert, 200, 1,
         "the entry of \"staging\" in the client configuration " + noCert + " has no cert\n", ""},
        {"what-server", {"org", "ws", "--", "-W5"}, "", 200, 0, "",
         "Error: invalid organisation short name \"-W5\": not a DNS label\n"},
        {"control characters in an argument", {"zidu-settings", "set", "-f", "in\x1b[2J.json", "5"}, "", 200, 1,
         "error reading in\\x1b[2J.json: open in\\x1b[2J.json: No such file or directory\n", ""},
    };
    for (const auto& c : cases) {
        s.backend.on("GET", "/api/v1/product_power_values",
                     BackendReply{c.getStatus, c.getStatus == 200 ? R"({"data":[]})"
                                                                   : fwpeer::FakeBackend::errorDocument(c.getStatus, "x",
                                                                                                        "Failed", "no")});
        const VntRun r = c.config.empty() ? s.run(c.args)
                                          : runVntadmin(c.args, {{"VANTORA_CLI_CONFIG_PATH", c.config}});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.out << r.err;
        EXPECT_EQ(stripColours(r.err), c.err) << c.name;
        if (!c.out.empty()) {
            EXPECT_NE(r.out.find(c.out), std::string::npos) << c.name << ": " << r.out;
        }
    }
}

TEST(VntadminUserErrors, ControlCharactersFromRepliesAreEscaped)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations",
                 BackendReply{200, R"({"data":[{"type":"organizations","id":"5","attributes":{"name":"Evil\u001b]0;x\u0007",)"
                                   R"("short_name":"ev\u009bil\r","default_locale":"en"}}]})"});
    const VntRun r = s.run({"org", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("5            ev\\u009bil\\x0d"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Evil\\x1b]0;x\\x07"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\x1b]"), std::string::npos);
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    // The program's own colours stay.
    EXPECT_NE(r.out.find("\x1b[34m"), std::string::npos);
}

// A reply of 10 MB of junk, at each road that logs or shows a reply body: what
// reaches standard error is its first kilobytes and its size, and the command fails.
TEST(VntadminUserErrors, JunkRepliesAreCutWhereShownOrLogged)
{
    using Junk = fwpeer::FakeBackend::Junk;
    constexpr size_t kJunkBytes = 10 * 1024 * 1024;
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* method;
        const char* path;
        int status;
        bool bodyShown;  // else only the parser's words, which quote an open string whole
    };
    const std::vector<Case> cases = {
        {"login", {"ppv", "list"}, "POST", "/api/v1/auth/user", 200, false},
        {"listing", {"ppv", "list"}, "GET", "/api/v1/product_power_values", 200, true},
        {"error reply", {"ppv", "list"}, "GET", "/api/v1/product_power_values", 500, true},
        {"create", {"org", "create", "-n", "New Co", "-sn", "newco", "-l", "de"}, "POST", "/api/v1/organizations",
         500, true},
    };
    for (const Junk kind : {Junk::OpenString, Junk::AnyBytes}) {
        const std::string junk = fwpeer::FakeBackend::junk(kJunkBytes, kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == Junk::OpenString ? ", open string" : ", any bytes"));
            BackendSession s;
            ASSERT_TRUE(s.started);
            s.backend.on("GET", "/api/v1/organizations", BackendReply{200, R"({"data":[]})"});
            s.backend.on(c.method, c.path, BackendReply{c.status, junk, "text/plain"});
            const VntRun r = s.run(c.args);
            EXPECT_EQ(s.backend.count(c.method, c.path), 1);
            EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
            EXPECT_LT(r.err.size(), 64u * 1024);
            // Each cut names the size of what it cut.
            if (c.bodyShown || kind == Junk::OpenString) {
                EXPECT_NE(r.err.find(" bytes)"), std::string::npos) << r.err.substr(0, 2000);
            }
        }
    }
}

// A well-formed list whose type, or one of whose relationship names, is 10 MB
// long: the command fails, says what was wrong, and standard error stays small.
TEST(VntadminUserErrors, HugeValuesOfAWellFormedListAreCut)
{
    const std::string huge(10 * 1024 * 1024, 'v');
    struct Case
    {
        const char* name;
        std::string list;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"type", R"({"data":[{"type":")" + huge + R"(","id":"5","attributes":{}}]})",
         "in JSON does not match target struct type product_power_values"},
        {"relationship name",
         R"({"data":[{"type":"product_power_values","id":"5","attributes":{},"relationships":{")" + huge
             + R"(":{"data":{"type":"nodes","id":"7"}}}}]})",
         "relationship \"vvvv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackendSession s;
        ASSERT_TRUE(s.started);
        s.backend.on("GET", "/api/v1/product_power_values", BackendReply{200, c.list});
        const VntRun r = s.run({"ppv", "list"});
        EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
        EXPECT_LT(r.err.size(), 64u * 1024);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err.substr(0, 2000);
        EXPECT_NE(r.err.find("(10485760 bytes)"), std::string::npos) << r.err.substr(0, 2000);
    }
}

// Every listing answered with a record of another type, at its own collection
// and at the records it reads for each row, and the other commands that once
// ended quietly there: the command fails with status 1 and says so on
// standard error.
TEST(VntadminUserErrors, RepliesThatCannotBeReadFail)
{
    SiteBackend b;
    fwpeer::RecordStore& store = *b.store;
    const std::string networkID = store.add("networks", {{"name", "n"}, {"kx_network_id", "A01"}}, {{"area", b.areaID}});
    const std::string nodeID = store.add("nodes", {{"name", "N1"}, {"sn", 0x1234}}, {{"network", networkID}});
    const std::string gnID = store.add("geofence_nodes", {{"detection_radius", 1.0}}, {{"node", nodeID}});
    const std::string gfID =
        store.add("geofences", {{"name", "Yard"}}, {{"area", b.areaID}, {"geofence_nodes", {gnID}}});
    store.add("geofence_alarms", {{"enabled", true}}, {{"geofence", gfID}});
    store.add("battery_backup_configs", {{"battery_type", 1}}, {{"node", nodeID}});
    store.add("node_power_values", {{"min_dim", 10}}, {{"node", nodeID}});
    store.add("data_sources", {{"name", "D1"}}, {{"node", nodeID}, {"site", b.siteID}});
    const std::string tagID = store.add("tags", {{"name", "T1"}}, {{"site", b.siteID}, {"nodes", {nodeID}}});
    const std::string leafID = store.find("nodes", nodeID)->one.at("leaf_group");

    const std::string other = R"("type":"bogus_records","id":")" + fwpeer::RecordStore::base58(99)
        + R"(","attributes":{"name":"x"})";
    const std::string wrongList = "{\"data\":[{" + other + "}]}";
    const std::string wrongOne = "{\"data\":{" + other + "}}";
    struct Case
    {
        std::vector<std::string> args;
        std::string path;  // below /api/v1/; one record when it names one
        std::string says = "bogus_records";
    };
    const std::vector<Case> cases = {
        {{"area", "list"}, "areas"},
        {{"bbconfig", "list"}, "battery_backup_configs"},
        {{"bbconfig", "list"}, "nodes/" + nodeID},
        {{"assettag", "list"}, "beacons"},
        {{"assettaggroup", "list"}, "beacon_groups"},
        {{"assettaglabel", "list"}, "beacon_tags"},
        {{"datasource", "list"}, "data_sources"},
        {{"datasource", "listnodes"}, "data_sources"},
        {{"datasource", "listnodes"}, "nodes/" + nodeID},
        {{"gateway", "list"}, "gateways"},
        {{"gateway", "list"}, "networks"},
        {{"geofence", "list"}, "geofences"},
        {{"geofence", "members", gfID}, "geofences/" + gfID},
        {{"geofence", "members", gfID}, "geofence_nodes/" + gnID},
        {{"geofence_alarm", "list"}, "geofence_alarms"},
        {{"geofence_alarm", "list"}, "geofences/" + gfID},
        {{"group", "list"}, "sites"},
        {{"group", "list", "-site-id", b.siteID}, "sites/" + b.siteID},
        {{"group", "list"}, "groups"},
        {{"image", "list"}, "images"},
        {{"keypad", "list"}, "keypads"},
        {{"network", "list"}, "networks"},
        {{"node", "list"}, "nodes"},
        {{"nodepowervalue", "list"}, "node_power_values"},
        {{"nodepowervalue", "list"}, "nodes/" + nodeID},
        {{"org", "list"}, "organizations"},
        {{"org", "list-owners"}, "users"},
        {{"path", "list"}, "paths"},
        {{"policy", "list"}, "policies"},
        {{"powermeter", "list"}, "modbus_power_meters"},
        {{"productpowervalue", "list"}, "product_power_values"},
        {{"role", "list"}, "sso/organizations/acme/roles", "failed to decode roles: the body is not a JSON array"},
        {{"sensor", "list", "-site-id", b.siteID}, "sensors"},
        {{"site", "list"}, "sites"},
        {{"tag", "list", "-site-id", b.siteID}, "tags"},
        {{"tag", "members", tagID}, "tags/" + tagID},
        {{"tag", "members", tagID}, "nodes/" + nodeID},
        {{"user", "list"}, "users"},
        {{"user", "pretty-list"}, "users"},
        {{"group", "addnode", b.rootGroupID, nodeID}, "groups/" + leafID},
        {{"network", "create", "-n", "Main", "-kxnw", "B02", "-aid", b.areaID}, "networks"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& a : c.args)
            name += a + " ";
        SCOPED_TRACE(name + "<- " + c.path);
        const bool one = c.path.find('/') != std::string::npos;
        b.backend.on("GET", "/api/v1/" + c.path, BackendReply{200, one ? wrongOne : wrongList});
        b.backend.clearLog();
        const VntRun r = b.run(c.args);
        b.backend.on("GET", "/api/v1/" + c.path, [&store](const fwpeer::BackendRequest& q) {
            return store.handle(q).value_or(BackendReply{404, "{}"});
        });
        EXPECT_GE(b.backend.count("GET", "/api/v1/" + c.path), 1) << "not asked";
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // The command's own message, beside the client's log lines (JSON objects).
        std::string said;
        std::istringstream lines(stripColours(r.err));
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("{"))
                said += line + "\n";
        EXPECT_NE(said.find(c.says), std::string::npos) << r.out << r.err;
    }
}
