/*
 * Runs the vntadmin program without a backend and checks its command line: version and help
 * output, command names and aliases, usage errors, and credentials taken from the environment. The
 * line about the built-in Fixtures.xml serves as a marker in several tests. It is printed by a
 * hook that runs once the global flags have been accepted, so its presence tells how far a run
 * got. Usage errors go to standard output with status 0, while failing commands use standard error
 * and status 1.
 */
#include <gtest/gtest.h>

#include <regex>

#include "vntadminrun.h"

namespace {

const char* const kVersionLine = "vntadmin version R38.2: Fix org node-count bug\n";

// Position of each listed name in the help text, or npos.
size_t listed(const std::string& help, const std::string& display)
{
    // The line break with two spaces before and the space after tie the match to a whole entry, so
    // "group" is not found inside "assettaggroup, atg".
    return help.find("\n  " + display + " ");
}

}  // namespace

// Comparing the whole output, and not searching in it, also proves that no banner is printed
// before the version.
TEST(VntadminCli, VersionSwitchPrintsOnlyTheVersionLine)
{
    for (const char* flag : {"--version", "-v", "-version"}) {
        const VntRun r = runVntadmin({flag});
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.out, kVersionLine) << flag;
        EXPECT_EQ(r.err, "") << flag;
    }
}

TEST(VntadminCli, NoArgumentsPrintBannerThenHelp)
{
    const VntRun r = runVntadmin({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Blue time banner padded to 25 columns, the catalogue line on the same line.
    const std::regex banner("^\x1b\\[34m\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d      \x1b\\[39m"
                            "\x1b\\[34mFixtures\\.xml built-in release is [^\n]*\n\x1b\\[39m");
    // The time takes 19 characters, so six spaces fill it up to 25 before the colour is reset.
    EXPECT_TRUE(std::regex_search(r.out, banner)) << r.out;
    EXPECT_NE(r.out.find("Vantora tool for importing and editing maps"), std::string::npos);

    // The 27 visible commands, in table order, with their aliases; hidden ones absent.
    const std::vector<std::string> order = {
        "area, a", "bbconfig", "assettag, at", "assettaggroup, atg", "assettaglabel, atl", "datasource, ds",
        "gateway, g", "geofence, gf", "geofence_alarm, ga", "zidu-settings", "group", "image", "keypad",
        "network", "node, n", "nodepowervalue, npv", "org, o", "path", "policy, p", "powermeter",
        "productpowervalue, ppv", "role, r", "sensor, sensor", "site, s", "tag, t", "upload", "user"};
    size_t last = 0;
    for (const auto& name : order) {
        const size_t at = listed(r.out, name);
        // This has to stop the test: npos is the largest size_t and would pass the order check
        // below.
        ASSERT_NE(at, std::string::npos) << name;
        // Each entry must start after the one before it, which checks the order of the table and
        // not just its content.
        EXPECT_GT(at, last) << name;
        last = at;
    }
    // The aliases anpv and gno are searched as well, since a hidden command must not show through
    // its short name.
    for (const char* hidden : {"validateGroupSettings", "addNodePowerValues", "getNodeOrgs", "anpv", "gno"})
        EXPECT_EQ(r.out.find(hidden), std::string::npos) << hidden;
    for (const char* flag : {"-s,--server", "-o,--org", "-u,--user", "-i,--insecure"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

// Both forms print the help, but only the command form gets as far as the hook and its
// Fixtures.xml line.
TEST(VntadminCli, HelpSwitchSkipsTheHookButHelpCommandRunsIt)
{
    const VntRun flag = runVntadmin({"--help"});
    EXPECT_EQ(flag.status, 0);
    EXPECT_EQ(flag.out.find("Fixtures.xml"), std::string::npos);
    EXPECT_NE(flag.out.find("productpowervalue"), std::string::npos);

    const VntRun command = runVntadmin({"help"});
    EXPECT_EQ(command.status, 0);
    EXPECT_NE(command.out.find("Fixtures.xml built-in release is"), std::string::npos);
    // Asking for help by command does not reveal the hidden commands either.
    EXPECT_EQ(command.out.find("getNodeOrgs"), std::string::npos);
}

TEST(VntadminCli, NamesAndAliasesReachTheirCommands)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string err;  // standard error, or a text of the help on standard output when err is empty
        std::string help;
    };
    // An alias and its full name must end in the same error, as gno and getNodeOrgs do. Without
    // further arguments, the visible groups print their own help and succeed.
    const std::vector<Case> cases = {
        {{"gno"}, 1, "error: Server is undefined\n", {}},
        {{"getNodeOrgs"}, 1, "error: Server is undefined\n", {}},
        {{"anpv"}, 1, "lstat : No such file or directory\n", {}},
        {{"validateGroupSettings"}, 1, "error: Server is undefined\n", {}},
        {{"sensor"}, 0, "", "print a list of all sensors"},
        {{"s"}, 0, "", "print a list of all sites"},
        {{"ga"}, 0, "", "Usage: vntadmin geofence_alarm [OPTIONS] [SUBCOMMAND]"},
    };
    for (const auto& c : cases) {
        const VntRun r = runVntadmin(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        // Compared in full, so an empty err also demands that nothing was written to standard
        // error.
        EXPECT_EQ(r.err, c.err) << c.args[0];
        if (!c.help.empty()) {
            EXPECT_NE(r.out.find(c.help), std::string::npos) << c.args[0] << r.out;
        }
    }
}

TEST(VntadminCli, UsageErrorsShowHelpWithStatusZero)
{
    // A global flag after the command name is unknown to that command.
    const VntRun late = runVntadmin({"org", "-server", "prod", "node-count", "acme"});
    EXPECT_EQ(late.status, 0);
    EXPECT_NE(late.out.find("Incorrect Usage: flag provided but not defined: -server"), std::string::npos);
    EXPECT_NE(late.out.find("Usage: vntadmin org"), std::string::npos);
    EXPECT_EQ(late.err, "");

    struct Case
    {
        std::vector<std::string> args;
        std::string message;
        // Whether the hook's line is expected. A bad global flag stops the run before the hook,
        // while a mistake after the command name is found only later.
        bool hook;
    };
    // The messages name a flag with one dash even if it was typed with two: --product-code is
    // reported as -product-code.
    const std::vector<Case> cases = {
        {{"-bogus"}, "flag provided but not defined: -bogus", false},
        {{"-s"}, "flag needs an argument: -s", false},
        {{"ppv", "list", "--product-code"}, "flag needs an argument: -product-code", true},
        {{"org", "nc", "--quiet=maybe", "acme"}, "invalid boolean value \"maybe\" for -quiet", true},
        {{"org", "frobnicate"}, "No help topic for 'frobnicate'", true},
    };
    for (const auto& c : cases) {
        const VntRun r = runVntadmin(c.args);
        EXPECT_EQ(r.status, 0) << c.message;
        EXPECT_NE(r.out.find("Incorrect Usage: " + c.message), std::string::npos) << r.out;
        // Compares in both directions, so a line that appears too early fails just like one that
        // is missing.
        EXPECT_EQ(r.out.find("Fixtures.xml") != std::string::npos, c.hook) << c.message;
    }
}

TEST(VntadminCli, EnvironmentCredentialsAndTheirNotices)
{
    const VntRun fromEnv = runVntadmin({"help"}, {{"VNTADMIN_USERNAME", "ann@example.com"}});
    EXPECT_NE(stripColours(fromEnv.out).find("Using VNTADMIN_USERNAME \"ann@example.com\"\n"), std::string::npos);

    // The flag takes precedence over the variable, and then the notice must not appear at all.
    const VntRun flagWins = runVntadmin({"-u", "bob@example.com", "help"}, {{"VNTADMIN_USERNAME", "ann@example.com"}});
    EXPECT_EQ(flagWins.out.find("VNTADMIN_USERNAME"), std::string::npos);

    const VntRun pw = runVntadmin({"help"}, {{"VNTADMIN_PASSWORD", "s3cret-pw"}});
    EXPECT_NE(stripColours(pw.out).find("Using VNTADMIN_PASSWORD\n"), std::string::npos);
    // The notice says that a password was taken from the environment but must not print its value.
    EXPECT_EQ(pw.out.find("s3cret-pw"), std::string::npos);

    // An empty variable counts as not set, so there is no notice.
    const VntRun emptyPw = runVntadmin({"help"}, {{"VNTADMIN_PASSWORD", ""}});
    EXPECT_EQ(emptyPw.out.find("VNTADMIN_PASSWORD"), std::string::npos);
}

// Neither too few nor too many arguments count as an error: both print the usage with status 0.
// The second run also reaches the command by its alias ws.
TEST(VntadminCli, OneArgumentSubcommandsShowHelpOtherwise)
{
    const VntRun none = runVntadmin({"org", "what-server"});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out.find("Usage: vntadmin org what-server [OPTIONS] org-short-name"), std::string::npos);
    const VntRun two = runVntadmin({"org", "ws", "a", "b"});
    EXPECT_EQ(two.status, 0);
    EXPECT_NE(two.out.find("Usage: vntadmin org what-server"), std::string::npos);
}
