/*
 * Runs the policy and role commands of vntadmin against a fake backend and checks exit status,
 * printed text and the requests that arrive. Each test sets up a BackendSession, registers the
 * replies it needs, runs the command and then reads the output and the request log. Registering a
 * route again changes its reply for later runs, and the log keeps growing within a session, so
 * tests that count requests across runs clear it first. The policy tests share the texts from
 * templates(), which are compared byte for byte, while the list tests run on a terminal of a
 * chosen width because the width decides where long text is cut.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backendsession.h"

using fwpeer::BackendReply;

namespace {

// One organisation with id 5 and the sites S1 and S2. The expected requests and role names below
// are derived from these values.
const char* const kAcme = R"({"data":[{"type":"organizations","id":"5","attributes":{"short_name":"acme"},)"
                          R"("relationships":{"sites":{"data":[{"type":"sites","id":"S1"},{"type":"sites","id":"S2"}]}}}]})";

using ordered = nlohmann::ordered_json;

// The four templates built member by member and written by nlohmann's serialiser.
std::vector<std::pair<std::string, std::string>> templates()
{
    const std::string group =
        "<^(groups|group_overrides|group_settings|group_setback_settings|group_scene_settings)(:.*|$)>";
    const std::string meta = "eyJ2ZXJzaW9uIjoxLCJhdXRvX2dlbiI6dHJ1ZX0=";
    // ordered_json keeps members in the order they are added, and the test compares the dumped
    // text exactly, so moving one of these assignments changes the expected result.
    const auto doc = [](const std::string& description, const std::string& resource, ordered actions,
                        ordered conditions, ordered meta) {
        ordered d;
        d["id"] = "";
        d["description"] = description;
        d["subjects"] = ordered::array({"<.*>"});
        d["effect"] = "allow";
        d["resources"] = ordered::array({resource});
        d["actions"] = std::move(actions);
        d["conditions"] = std::move(conditions);
        d["meta"] = std::move(meta);
        return d.dump();
    };
    const auto cond = [](const std::string& type, ordered options) {
        ordered c;
        c["type"] = type;
        c["options"] = std::move(options);
        return c;
    };
    // A braced list of pairs that start with a string becomes a JSON object, so the options here
    // are {"role":"admin"} and not an array.
    const auto site = [&](const std::string& role) { return cond("SiteRoleCondition", {{"role", role}}); };
    const ordered limited = cond("BooleanCondition", {{"value", true}});
    // These start as null and turn into objects at the first assignment. The order of the
    // assignments is again the order in the text: limited before site, group before limited.
    ordered adminConds, operatorConds, viewerConds, groupConds;
    adminConds["site"] = site("admin");
    operatorConds["limited"] = limited;
    operatorConds["site"] = site("operator");
    viewerConds["site"] = site("viewer");
    groupConds["group"] = cond("GroupRoleCondition", {{"role", "operator"}});
    groupConds["limited"] = limited;
    // The order matters to the callers: it is the order in which --all creates the policies, the
    // list test picks entries 0 and 2, and only the last entry has a null meta.
    return {
        {"site-admin", doc("Generic site admin policy", "<.*>", {"get", "post", "delete", "patch", "control"},
                           adminConds, meta)},
        {"site-operator", doc("Generic site operator policy", group, {"get", "post", "delete", "patch"},
                              operatorConds, meta)},
        {"site-viewer", doc("Generic site viewer policy", "<.*>", {"get"}, viewerConds, meta)},
        {"group-operator", doc("Generic group operator policy", group, {"get", "post", "delete", "patch"},
                               groupConds, nullptr)},
    };
}

// Collects six bits per character and emits a byte as soon as eight are there. For "TW", T is 19
// and W is 22, so v is 19 * 64 + 22 = 1238 with 12 bits; shifting right by 4 gives 77, the letter
// M, and 4 bits stay for the next byte. Older bits remain in v, but the 0xFF mask drops them.
// Decoding stops at the first padding sign, and the input must otherwise use only the alphabet
// above.
std::string base64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        v = (v << 6) | static_cast<unsigned>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((v >> bits) & 0xFF);
        }
    }
    return out;
}

// The policy is stored as a string inside the record, not as nested JSON, so text goes through
// dump() to gain its quotes and escapes. The id is pasted in as it is and must not need escaping.
std::string policyRecord(const std::string& id, const std::string& text)
{
    return R"({"type":"policies","id":")" + id + R"(","attributes":{"policies":)" + nlohmann::json(text).dump() +
           R"(},"relationships":{"organization":{"data":{"type":"organizations","id":"5"}}}})";
}

}  // namespace

TEST(VntadminPolicy, CreateAllSendsTheFourTemplates)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, kAcme});
    s.backend.on("GET", "/api/v1/policies", BackendReply{200, R"({"data":[]})"});
    // Answers with the posted document plus an id, as a server would for a newly created record.
    s.backend.on("POST", "/api/v1/policies", [](const fwpeer::BackendRequest& r) {
        auto doc = nlohmann::json::parse(r.body);
        doc["data"]["id"] = "P";
        return BackendReply{201, doc.dump()};
    });
    const VntRun r = s.run({"policy", "create", "--all", "-o", "acme"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The whole sequence is fixed: the short name is resolved to id 5, existing policies are
    // looked up for that id, and only then do the four posts follow.
    EXPECT_EQ(s.calls(), (std::vector<std::string>{"GET /api/v1/organizations?short_name=acme",
                                                   "GET /api/v1/policies?organization_id=5", "POST /api/v1/policies",
                                                   "POST /api/v1/policies", "POST /api/v1/policies",
                                                   "POST /api/v1/policies"}));
    const auto expected = templates();
    // Lengths in bytes of the four texts, in the order of templates(). They are written out by
    // hand so that a slip made both in templates() and in the program still shows up; a deliberate
    // template change has to update them.
    const size_t lengths[] = {289, 437, 257, 402};
    std::vector<std::string> sent;
    for (const auto& q : s.backend.requests())
        if (q.method == "POST" && q.path == "/api/v1/policies")
            sent.push_back(q.body);
    ASSERT_EQ(sent.size(), 4u);
    // Each search starts where the previous line was found, so the lines must be printed in
    // template order and not merely be present.
    size_t at = 0;
    for (size_t i = 0; i < 4; ++i) {
        const auto doc = nlohmann::json::parse(sent[i]);
        const std::string text = doc["data"]["attributes"]["policies"];
        EXPECT_EQ(text, expected[i].second) << expected[i].first;
        EXPECT_EQ(text.size(), lengths[i]);
        EXPECT_EQ(doc["data"]["relationships"]["organization"]["data"]["id"], "5");
        const auto policy = nlohmann::json::parse(text);
        // The first three templates carry an encoded meta, which is decoded and compared as JSON;
        // group-operator has null instead.
        if (i < 3) {
            const auto meta = nlohmann::json::parse(base64Decode(policy["meta"]));
            EXPECT_EQ(meta, nlohmann::json::parse(R"({"version":1,"auto_gen":true})"));
        } else {
            EXPECT_TRUE(policy["meta"].is_null());
        }
        const std::string line = "Creating " + expected[i].first + " policy\n";
        const size_t p = r.out.find(line, at);
        EXPECT_NE(p, std::string::npos) << line;
        at = p;
    }

    // Any existing policy stops --all unless forced.
    s.backend.on("GET", "/api/v1/policies", BackendReply{200, "{\"data\":[" + policyRecord("Q", "{}") + "]}"});
    // Without this the four posts from the first run would still be counted below.
    s.backend.clearLog();
    VntRun again = s.run({"policy", "c", "-a", "-o", "acme"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "Error: an policy for org \"5\" already exists; use --force to create anyway\n");
    EXPECT_EQ(s.backend.count("POST", "/api/v1/policies"), 0);
    again = s.run({"policy", "c", "-a", "-f", "-o", "acme"});
    EXPECT_EQ(again.status, 0);
    // The refused run posted nothing, so all four come from the forced one.
    EXPECT_EQ(s.backend.count("POST", "/api/v1/policies"), 4);
}

TEST(VntadminPolicy, CreateOneAndItsRefusals)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, kAcme});
    s.backend.on("POST", "/api/v1/policies", BackendReply{500, "broken"});
    VntRun r = s.run({"policy", "create", "-s", "group-operator", "-o", "acme"});
    EXPECT_EQ(r.status, 1);
    // The line is printed before the request is sent, so it shows up even though the post fails.
    EXPECT_NE(r.out.find("Creating group-operator policy\n"), std::string::npos);
    EXPECT_EQ(r.err, "backendClient.AuthenticatedPost(\"policies\") returned status code 500: broken\n");

    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string err;
        bool help;
    };
    // Giving neither --all nor --subtype, or both, prints the help and still exits with 0. An
    // unknown subtype is an error without help, and the comparison is case-sensitive, so
    // "Site-Admin" is unknown.
    const std::vector<Case> cases = {
        {{"policy", "create", "-o", "acme"}, 0, "", true},
        {{"policy", "create", "-a", "-s", "site-admin", "-o", "acme"}, 0, "", true},
        {{"policy", "create", "-s", "Site-Admin", "-o", "acme"}, 1, "Error: unknown --subtype given\n", false},
        // The global organisation stands in for the flag.
        {{"policy", "create", "-s", "site-admin"}, 1,
         "backendClient.AuthenticatedPost(\"policies\") returned status code 500: broken\n", false},
    };
    for (const auto& c : cases) {
        r = s.run(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        // For the help cases the error output is not compared.
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(r.out.find("Usage: vntadmin policy create") != std::string::npos, c.help) << r.out;
    }
}

TEST(VntadminPolicy, ListShowsTemplateNamesAndCutsAtTheTerminalWidth)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    const auto t = templates();
    // A stored viewer policy with its own id and an organisation condition is still the template.
    auto viewer = nlohmann::ordered_json::parse(t[2].second);
    viewer["id"] = "xyz";
    viewer["conditions"]["organization"] = {{"type", "StringEqualCondition"}, {"options", {{"equals", "5"}}}};
    // With a different meta the text no longer equals a template, so the list is expected to show
    // the raw JSON instead of a name.
    auto changedMeta = nlohmann::ordered_json::parse(t[0].second);
    changedMeta["meta"] = "e30=";
    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, kAcme});
    // The reply holds C, B, A while the table is expected as A, B, C, so the printed order doesn't
    // depend on the reply.
    s.backend.on("GET", "/api/v1/policies",
                 BackendReply{200, "{\"data\":[" + policyRecord("C", changedMeta.dump()) + "," +
                                       policyRecord("B", viewer.dump()) + "," + policyRecord("A", t[0].second) + "]}"});
    // The password comes from the environment, so no prompt mixes with the table on the terminal.
    const auto run = [&](std::vector<std::string> extra, unsigned short cols) {
        std::vector<std::string> args = s.args({"policy", "list"});
        args.insert(args.end(), extra.begin(), extra.end());
        return runVntadminOnTerminal(args, {{"VNTADMIN_PASSWORD", "pw"}}, cols);
    };
    VntRun r = run({}, 80);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string desc = "Generic site admin policy     ";
    // Template names appear in blue. The columns before the policy text take 12 + 12 + 31 = 55
    // characters, so at width 80 there is room for 20 characters of text plus the five of "[...]".
    EXPECT_NE(r.out.find("\nPolicies:\nid          org_id      description                    policies\n"
                         "--          ------      -----------                    --------\n"
                         "A           5           " + desc + " \x1b[34msite-admin\x1b[39m\n"
                         "B           5           Generic site viewer policy     \x1b[34msite-viewer\x1b[39m\n"
                         "C           5           " + desc + " " + changedMeta.dump().substr(0, 20) + "[...]\n"),
              std::string::npos)
        << r.out;

    // Verbose shows raw text, cut to the width less 60 characters.
    r = run({"-v"}, 100);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("A           5           " + desc + " " + t[0].second.substr(0, 40) + "[...]\n"),
              std::string::npos)
        << r.out;
}

TEST(VntadminPolicy, DeleteAsksUnlessForced)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/policies/P", BackendReply{200, "{\"data\":" + policyRecord("P", "{\"a\":1}") + "}"});
    s.backend.on("DELETE", "/api/v1/policies/P", BackendReply{204, ""});
    // Two ids are not accepted: the run ends with status 0 before it logs in, and so nothing is
    // deleted.
    VntRun r = s.run({"policy", "delete", "P", "Q"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(s.backend.logins(), 0);
    // The question quotes the stored policy text, so the policy has to be fetched before the user
    // is asked. Answering n must leave the DELETE count at zero.
    r = s.run({"policy", "delete", "P"}, "n\n");
    EXPECT_NE(r.out.find("Are you sure you want to delete policy \"{\\\"a\\\":1}\"          [P] (y/n)? User canceled\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(s.backend.count("DELETE", "/api/v1/policies/P"), 0);
    r = s.run({"policy", "delete", "--force", "P"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Deleted policy [P]\n"), std::string::npos);
}

TEST(VntadminRole, SiteCreateAllOffersNamesInOrderAndSendsNothingOnNo)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    s.backend.on("GET", "/api/v1/organizations", BackendReply{200, kAcme});
    // The keys are in lower case here, unlike the capitalised ones in the other role replies, and
    // the role must still be recognised as existing.
    s.backend.on("GET", "/api/v1/sso/organizations/acme/roles",
                 BackendReply{200, R"([{"organizationid":"5","name":"operator:site:S1"}])", "application/json"});
    VntRun r = s.run({"role", "site-create", "--all", "-o", "acme"}, "n\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Three subtypes times S1, S2 and "all" make nine names, and one exists already, which leaves
    // eight. The order is that of the full list with the existing operator:site:S1 replaced by the
    // last entry, viewer:site:all, rather than with the rest moved up.
    EXPECT_NE(r.out.find("Roles that already exist: [operator:site:S1]\nRoles to be created:\n"
                         "  * admin:site:S1\n  * viewer:site:all\n  * viewer:site:S1\n  * admin:site:S2\n"
                         "  * operator:site:S2\n  * viewer:site:S2\n  * admin:site:all\n  * operator:site:all\n"
                         "Do you want to create 8 roles? (y/n) User canceled\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(s.backend.count("POST", "/api/v1/sso/organizations/acme/roles"), 0);
    EXPECT_EQ(r.out.find("Succeeded."), std::string::npos);

    s.backend.on("POST", "/api/v1/sso/organizations/acme/roles", BackendReply{201, "{}", "application/json"});
    // The reply with the existing role is unchanged, so the same eight names are missing again; -f
    // creates them without a question.
    r = s.run({"role", "sc", "-a", "-f", "-o", "acme"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& q : s.backend.requests())
        if (q.method == "POST" && q.path == "/api/v1/sso/organizations/acme/roles") {
            const auto role = nlohmann::ordered_json::parse(q.body);
            // The name is copied from the request itself, so this checks the order of the members
            // and the fixed values around it. Parsing into ordered_json keeps the order in which
            // they were sent.
            EXPECT_EQ(role.dump(), R"({"OrganizationID":"5","Name":")" + role["Name"].get<std::string>() +
                                       R"(","IsOrgAdmin":false,"IsApproved":false,"BypassSSOLogin":false})");
            names.push_back(role["Name"]);
        }
    EXPECT_EQ(names.size(), 8u);
    // operator:site:all is the last name of the list above, so its line comes directly before the
    // closing message.
    EXPECT_NE(r.out.find("Created role operator:site:all \nSucceeded.\n"), std::string::npos) << r.out;
}

TEST(VntadminRole, FlagChecksComeBeforeAnyConnection)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string err;
        bool help;
    };
    // Bad flag combinations print the help along with an error and exit with 1, while delete
    // without a name prints only the help and exits with 0.
    const std::vector<Case> cases = {
        {{"role", "site-create", "-s", "site-admin"}, 1, "Error: need to give --subtype and --site-id\n", true},
        {{"role", "sc", "-a", "--site-id", "S1"}, 1, "Error: --all can't be combined with --subtype or --site-id\n",
         true},
        {{"role", "gc", "-s", "group-operator"}, 1, "Error: need to give --subtype and --group-id\n", true},
        {{"role", "delete"}, 0, "", true},
    };
    for (const auto& c : cases) {
        const VntRun r = s.run(c.args);
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find("Usage: vntadmin role") != std::string::npos, c.help);
    }
    // Covers all the runs in the loop. It stands before the next run, which is checked only for
    // its messages.
    EXPECT_EQ(s.backend.logins(), 0);

    const VntRun caseDiffers = s.run({"role", "sc", "-s", "Site-Admin", "--site-id", "S1"});
    EXPECT_EQ(caseDiffers.status, 1);
    EXPECT_EQ(caseDiffers.err, "Error: unknown --subtype given\n");
    EXPECT_EQ(caseDiffers.out.find("Usage:"), std::string::npos);
}

TEST(VntadminRole, LookupAndDeleteStatuses)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    // No reply for this role is registered yet, so the run ends with the 404.
    VntRun r = s.run({"role", "delete", "-o", "acme", "admin:site:S1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "unexpected status code: 404 (Not Found)\n");

    s.backend.on("GET", "/api/v1/sso/organizations/acme/roles/admin:site:S1",
                 BackendReply{200, R"({"Name":"admin:site:S1","OrganizationID":"5"})", "application/json"});
    // A 200 reply to DELETE is reported as unexpected even though it is a success code in HTTP;
    // the 204 below is what counts as deleted.
    s.backend.on("DELETE", "/api/v1/sso/organizations/acme/roles/admin:site:S1", BackendReply{200, ""});
    r = s.run({"role", "delete", "-o", "acme", "-f", "admin:site:S1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "unexpected status code: 200 (OK)\n");

    s.backend.on("DELETE", "/api/v1/sso/organizations/acme/roles/admin:site:S1", BackendReply{204, ""});
    r = s.run({"role", "delete", "-o", "acme", "admin:site:S1"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The typed answer isn't echoed into the output, so the result follows the question on the
    // same line.
    EXPECT_NE(r.out.find("Are you sure you want to delete role \"admin:site:S1\"      (y/n)? Deleted role "
                         "\"admin:site:S1\"     \n"),
              std::string::npos)
        << r.out;

    // Names that would change the path are refused before any request.
    s.backend.clearLog();
    for (const char* bad : {"../../users", "a/b"}) {
        r = s.run({"role", "delete", "-o", "acme", bad});
        EXPECT_EQ(r.status, 1) << bad;
    }
    // The organisation name becomes part of the path as well, so a slash in it is refused like one
    // in a role name.
    r = s.run({"role", "list", "-o", "ac/me"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(s.calls().empty());
}

TEST(VntadminRole, ListCutsAttributesAtTheTerminalWidth)
{
    BackendSession s;
    ASSERT_TRUE(s.started);
    // IsOrgAdmin and BypassSSOLogin are left out of the reply and must be shown as false, and a
    // null organisation id must be printed as null.
    s.backend.on("GET", "/api/v1/sso/organizations/acme/roles",
                 BackendReply{200, R"([{"OrganizationID":null,"Name":"viewer:site:all","IsApproved":true}])",
                              "application/json"});
    const std::string attributes = R"({"IsOrgAdmin":false,"IsApproved":true,"BypassSSOLogin":false})";
    const std::string head = "\nRoles:\nname                           org_id      attributes\n"
                             "----                           ------      ----------\n"
                             "viewer:site:all                null        ";
    struct Case
    {
        unsigned short columns;
        std::string shown;
    };
    // The first two columns take 43 characters and the attributes 61, so 104 columns hold the row
    // exactly and nothing is cut. At 103 the marker needs five characters, which leaves 103 - 43 -
    // 5 = 55 for text; at 80 it leaves 32.
    const std::vector<Case> cases = {
        {80, attributes.substr(0, 32) + "[...]"},
        {104, attributes},
        {103, attributes.substr(0, 55) + "[...]"},
    };
    for (const auto& c : cases) {
        const VntRun r = runVntadminOnTerminal(s.args({"role", "list"}), {{"VNTADMIN_PASSWORD", "pw"}}, c.columns);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(head + c.shown + "\n"), std::string::npos) << c.columns << r.out;
        EXPECT_EQ(r.out.find("*** Note"), std::string::npos);
    }
}
