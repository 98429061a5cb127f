#include <gtest/gtest.h>

#include <ctime>

#include <CLI/CLI.hpp>

#include "clients.h"
#include "commandtable.h"
#include "fakebackend.h"
#include "helpers.h"
#include "log.h"
#include "output.h"
#include "vntadmin.h"

using fwpeer::BackendReply;
using fwpeer::FakeBackend;
using namespace vntadmin;

namespace {

// Standard input replaced by a pipe holding the given text.
class StdinFrom
{
public:
    explicit StdinFrom(const std::string& text)
    {
        m_saved = ::dup(0);
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        EXPECT_EQ(::write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(p[1]);
        ::dup2(p[0], 0);
        ::close(p[0]);
    }
    ~StdinFrom()
    {
        ::dup2(m_saved, 0);
        ::close(m_saved);
    }

private:
    int m_saved = -1;
};

void resetState()
{
    server.clear();
    org.clear();
    user.clear();
    password.clear();
    insecureSkipVerify = false;
    backendClient.reset();
    token.clear();
    connected = false;
}

// A user login against a plain fake backend.
struct Connected
{
    FakeBackend backend;
    Connected()
    {
        resetState();
        EXPECT_TRUE(backend.start());
        backend.acceptLogins("tok", static_cast<int64_t>(std::time(nullptr)) + 3600);
        server = backend.url();
        org = "acme";
        user = "ann@example.com";
        password = "pw";
        EXPECT_TRUE(connect());
        backend.clearLog();
    }
    ~Connected() { resetState(); }
};

}  // namespace

TEST(VntadminPrompts, ConfirmAsksUntilAValidLetter)
{
    struct Case
    {
        std::string input;
        bool answer;
        bool ends;  // the input ends before a valid letter
        int asked;
    };
    const std::vector<Case> cases = {
        {"yes\n\nY\n", true, false, 3}, {"n\ny\n", false, false, 1}, {"y\r\n", true, false, 1},
        {"y \nN\n", false, false, 2},    {"maybe\n", false, true, 2},  {"", false, true, 1},
    };
    for (const auto& c : cases) {
        StdinFrom in(c.input);
        testing::internal::CaptureStdout();
        bool got = false;
        bool ended = false;
        try {
            got = userConfirm("Sure (y/n)? ");
        } catch (const InputEnded&) {
            ended = true;
        }
        const std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ended, c.ends) << c.input;
        if (!c.ends) {
            EXPECT_EQ(got, c.answer) << c.input;
        }
        size_t asked = 0;
        for (size_t p = 0; (p = shown.find("Sure (y/n)? ", p)) != std::string::npos; ++p)
            ++asked;
        // At the end of input the loop stops after the prompt it could not answer.
        EXPECT_EQ(asked, static_cast<size_t>(c.asked)) << c.input;
    }
}

TEST(VntadminPrompts, InputAndNumber)
{
    {
        StdinFrom in("  keep blanks \r\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(userInput("Name: "), "  keep blanks ");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Name: ");
    }
    {
        StdinFrom in("no line end");
        testing::internal::CaptureStdout();
        EXPECT_EQ(userInput("> "), "no line end");
        testing::internal::GetCapturedStdout();
    }
    {
        // No line at all: the question cannot be answered.
        StdinFrom in("");
        testing::internal::CaptureStdout();
        EXPECT_THROW((void)userNumber("N? "), InputEnded);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "N? ");
    }
    for (const char* bad : {"-1\n", "+4\n", "x\n", "\n"}) {
        StdinFrom in(bad);
        testing::internal::CaptureStdout();
        auto n = userNumber("N? ");
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(n) << bad;
    }
    StdinFrom in("18446744073709551615\n");
    testing::internal::CaptureStdout();
    auto n = userNumber("N? ");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 18446744073709551615ull);
}

TEST(VntadminHelpers, HexSerialNumbers)
{
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
        {"00A1b2C3", 0x00A1B2C3}, {"0x00a1b2c3", 0x00A1B2C3}, {"FFFFFFFF", 0xFFFFFFFF}, {"0x7", 7},
        {"0X12", std::nullopt},   {"0x", std::nullopt},         {"", std::nullopt},      {"100000000", std::nullopt},
        {"12g4", std::nullopt},   {"0x0x1", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        auto got = hexStringToUint64(text);
        ASSERT_EQ(got.has_value(), want.has_value()) << text;
        if (want) {
            EXPECT_EQ(*got, *want) << text;
        }
    }
    EXPECT_EQ(hexStringToUint64("100000000").error(), "strconv.ParseUint: parsing \"100000000\": value out of range");
    EXPECT_EQ(hexStringToUint64("0X12").error(), "strconv.ParseUint: parsing \"0X12\": invalid syntax");
}

TEST(VntadminHelpers, QuoteAndColours)
{
    EXPECT_EQ(quote("a\"b\\c\n\t\x01"), "\"a\\\"b\\\\c\\n\\t\\x01\"");
    EXPECT_EQ(quote("Zürich"), "\"Zürich\"");
    EXPECT_EQ(quote("\xff"), "\"\\xff\"");
    EXPECT_EQ(blue("x"), "\x1b[34mx\x1b[39m");
    EXPECT_EQ(red("x"), "\x1b[31mx\x1b[39m");
    EXPECT_EQ(green("x"), "\x1b[32mx\x1b[39m");
}

TEST(VntadminHelpers, LoggerWritesBareLinesAtInfoAndAbove)
{
    std::FILE* f = std::tmpfile();
    Logger l("vntadmin", Logger::INFO, f);
    l.info("one");
    l.debug("hidden");
    l.error("two\n");
    l.notice("");
    std::rewind(f);
    char buf[64] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "one\ntwo\n\n");
}

TEST(VntadminHelpers, PatchDeleteAndExistence)
{
    Connected c;
    c.backend.on("PATCH", "/api/v1/organizations/" + api::ResourceID::of(5).String(), BackendReply{204, ""});
    c.backend.on("PATCH", "/api/v1/sites/" + api::ResourceID::of(6).String(), BackendReply{200, ""});
    c.backend.on("DELETE", "/api/v1/areas/7", BackendReply{204, ""});
    c.backend.on("DELETE", "/api/v1/areas/8", BackendReply{404, "gone"});
    c.backend.on("GET", "/api/v1/gateways",
                 BackendReply{200, R"({"data":[{"type":"gateways","id":"2","attributes":{}},)"
                                   R"({"type":"gateways","id":"3","attributes":{}}]})"});
    c.backend.on("GET", "/api/v1/policies", BackendReply{200, R"({"data":[]})"});
    c.backend.on("GET", "/api/v1/nodes", BackendReply{500, "boom"});

    models::Organization o;
    o.ID = api::ResourceID::of(5);
    o.Name = "Acme";
    auto patched = patchOrg(o);
    ASSERT_FALSE(patched);
    EXPECT_EQ(patched.error(), "pATCH returned status code 204: ");
    models::Site s;
    s.ID = api::ResourceID::of(6);
    EXPECT_TRUE(patchSite(s));
    const auto log = c.backend.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].header("authorization"), "Bearer tok");
    EXPECT_NE(log[0].body.find("\"type\":\"organizations\""), std::string::npos) << log[0].body;
    EXPECT_NE(log[0].body.find("\"name\":\"Acme\""), std::string::npos);

    // A record type outside the table is refused before any request.
    models::Policy p;
    auto refused = patchItem(p, "{}");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("Error: unable to determine interface item type"), std::string::npos);

    EXPECT_TRUE(deleteItemByID("areas/7"));
    EXPECT_EQ(deleteItemByID("areas/8").error(), "DELETE returned unexpected status code 404: gone");

    auto found = resourceExists(models::Gateway{}, {{"sn", {"17"}}});
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->first);
    EXPECT_EQ(found->second->ID.String(), "2");
    EXPECT_EQ(c.backend.requests().back().query, "sn=17");
    auto none = resourceExists(models::Policy{}, {});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->first);
    EXPECT_EQ(resourceExists(models::Node{}, {}).error(), red("GET returned status code 500: boom"));
    EXPECT_FALSE(resourceExists(models::Site{}, {}));
}

TEST(VntadminHelpers, OrgIdFromShortName)
{
    Connected c;
    c.backend.on("GET", "/api/v1/organizations", [](const fwpeer::BackendRequest& r) {
        if (r.query == "short_name=twin")
            return BackendReply{200, R"({"data":[{"type":"organizations","id":"2"},{"type":"organizations","id":"3"}]})"};
        if (r.query == "short_name=none")
            return BackendReply{200, R"({"data":[]})"};
        return BackendReply{200, R"({"data":[{"type":"organizations","id":"4"}]})"};
    });
    EXPECT_EQ(getOrgIdFromName("acme").value(), "4");
    EXPECT_EQ(getOrgIdFromName("twin").error(), "Multiple (2) organizations for short name twin");
    EXPECT_EQ(getOrgIdFromName("none").error(), "no organizations for short name none");
}

TEST(VntadminConnectStep, ConnectsOnceAndRetriesAfterAFailure)
{
    resetState();
    FakeBackend backend;
    ASSERT_TRUE(backend.start());
    backend.on("POST", "/api/v1/auth/user", BackendReply{401, "{}", "application/json"});
    server = backend.url();
    org = "acme";
    user = "ann@example.com";
    password = "kept";
    EXPECT_EQ(connect().error(), "Auth failed with status code: 401");
    EXPECT_FALSE(connected);

    // The retry neither prompts (standard input is empty) nor forgets the password.
    backend.acceptLogins("tok", static_cast<int64_t>(std::time(nullptr)) + 3600);
    StdinFrom in("");
    EXPECT_TRUE(connect());
    EXPECT_TRUE(connected);
    EXPECT_EQ(token, "tok");
    EXPECT_TRUE(connect());
    EXPECT_EQ(backend.logins(), 2);
    resetState();
}

TEST(VntadminConnectStep, ServerNames)
{
    resetState();
    // A bare name becomes the backend host; it cannot be reached here, so only the failure is seen.
    EXPECT_EQ(backendDomain(), VNTADMIN_BACKEND_DOMAIN);
    EXPECT_EQ(expandEnv("${HOME}/a/$HOME/$NOPE_UNSET_X/$"), std::string(std::getenv("HOME")) + "/a/" +
                                                                  std::getenv("HOME") + "//$");
    EXPECT_EQ(TermWidth(), 80);
}

TEST(VntadminCommandLine, FlagSyntax)
{
    struct Seen
    {
        std::string name;
        bool force = false;
        std::vector<std::string> args;
    } seen;
    auto app = std::make_unique<CLI::App>("test", "t");
    CommandTable::addTextFlag(*app, "server", {"s"}, "server");
    auto cmd = CommandTable::newCommand("thing", "thing commands", {"th"});
    CLI::App* sub = CommandTable::addSubcommand(*cmd, "do", "do it", {"d"});
    CommandTable::addTextFlag(*sub, "name", {"n"}, "name");
    CommandTable::addSwitch(*sub, "force", {"f"}, "force");
    CommandTable::setAction(*sub, [&seen](Context& c) -> ActionResult {
        seen = {c.String("name"), c.Bool("force"), c.Args()};
        return {};
    });
    CommandTable::add(*app, cmd);

    struct Case
    {
        std::vector<std::string> args;
        std::string name;
        bool force;
        std::vector<std::string> positional;
    };
    const std::vector<Case> cases = {
        {{"-s", "x", "thing", "do", "-name", "a", "-f", "p1"}, "a", true, {"p1"}},
        {{"--s=x", "th", "d", "--name=-dash", "p1", "-f"}, "-dash", false, {"p1", "-f"}},
        {{"thing", "do", "-n", "--", "-f=false", "--", "-x"}, "--", false, {"-x"}},
        {{"thing", "do", "-f=false", "--", "-x", "y"}, "", false, {"-x", "y"}},
        {{"thing", "do", "--force=true", "-n="}, "", true, {}},
    };
    for (const auto& c : cases) {
        seen = {};
        std::vector<std::string> argv = {"t"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testing::internal::CaptureStdout();
        // A fresh table per run, as in the program.
        EXPECT_EQ(CommandTable::run(*app, argv, "1", nullptr), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(seen.name, c.name) << c.args.size();
        EXPECT_EQ(seen.force, c.force) << c.args.size();
        EXPECT_EQ(seen.args, c.positional);
        app->clear();
    }
}
