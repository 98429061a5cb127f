/*
 * Records what the tool prints and returns for a long list of help requests and mistakes, and
 * compares the whole transcript with a stored file. Each run goes through Pt7Transcript, which
 * captures it, masks the device folder and appends it to the list. The first group has no device
 * and the second has a simulated gateway that must receive nothing. Runs are stored in the order
 * they are made, so reordering or adding a case changes the transcript.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "cli_fixture.h"
#include "transcript.h"

namespace {

// Help texts, usage errors and exit statuses of every command, none of which
// sends a request to the gateway. The device folder's path is masked. After a
// deliberate change of these texts, record anew with FW_RECORD_GOLDEN=1.
class Pt7Transcript
{
public:
    void run(const std::vector<std::string>& args, const std::string& devDir)
    {
        std::string command = "pt7cli";
        for (const auto& a : args)
            command += " " + a;
        // The command writes to the real standard streams here, and what it wrote comes back in
        // r.out and r.err.
        auto r = fwtest::runForked(command, fwtest::freshDir("golden"), [&] {
            ::setenv("PT7CLI_DEVICE_DIR", devDir.c_str(), 1);
            ::unsetenv("PT7CLI_REPLY_TIMEOUT_MS");
            std::vector<std::string> argv = {"pt7cli"};
            argv.insert(argv.end(), args.begin(), args.end());
            pt7cli::CommandLine cli(std::cout, std::cerr);
            return cli.run(argv);
        });
        // Folder names may differ between runs and would break the comparison. The search restarts
        // from the beginning after each replacement and ends because the mask doesn't contain the
        // path; devDir must not be empty, or it would match forever.
        for (std::string* text : {&r.out, &r.err})
            for (size_t p; (p = text->find(devDir)) != std::string::npos;)
                text->replace(p, devDir.size(), "<devices>");
        m_runs.push_back(r);
    }

    const std::vector<fwtest::TranscriptEntry>& runs() const { return m_runs; }

private:
    std::vector<fwtest::TranscriptEntry> m_runs;
};

// The full names, each run through four forms of help or error below. A new command has to be
// added here, and its alias to the list further down, to be covered.
const std::vector<std::string> s_Commands = {"get-config", "set-config", "get-status", "get-file",
                                             "post-file", "update-app", "get-link-code", "gen-cert",
                                             "get-cert", "validate-cert", "reboot", "restart-app"};

}  // namespace

TEST(Pt7CliGolden, HelpErrorsAndStatusesOfEveryCommand)
{
    Pt7Transcript t;
    const std::string none = fwtest::freshDir("nodev").string();
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"-h"}, {"--help"}, {"-help"}, {"-h=1"}, {"-v"}, {"--version"}, {"-version"}, {"-i"},
             {"-i", "get-config"}, {"--bogus"}, {"--bogus", "get-config"}, {"-d=maybe"}, {"--debug=false"},
             {"--", "-h"}, {"help"}, {"reboot"}, {"get-config", "-h"}})
        t.run(args, none);

    // From here on a device exists, so an error in the transcript comes from the arguments and not
    // from a failed search for a device.
    const auto devDir = fwtest::freshDir("dev");
    Portal7Peer peer(devDir);
    const std::string dev = devDir.string();
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"help"}, {"h"}, {"help", "bogus"}, {"bogus"}, {"-d", "help"}, {"-d", "help", "gc"},
             {"get-config", "-j=maybe"}, {"gc", "--json=maybe"}, {"gs", "-x"}, {"set-config", "-f"},
             {"set-config"}, {"sc", "a", "b"}, {"validate-cert", "--cert"}, {"get-file"}, {"gf", "one"},
             {"post-file", "one"}, {"pf", "a", "b", "c"}, {"update-app"}, {"ua", "app"}, {"glc", "-j=2"},
             {"gc", "-j=false", "-h"}, {"reboot", "-json"}})
        t.run(args, dev);
    for (const auto& c : s_Commands) {
        t.run({"help", c}, dev);
        t.run({c, "-h"}, dev);
        t.run({c, "--help"}, dev);
        t.run({c, "--bogus"}, dev);
    }
    for (const char* alias : {"gc", "sc", "gs", "gf", "pf", "ua", "glc", "cert", "vc"})
        t.run({"h", alias}, dev);
    // Checks the choice of cases as well: one that got past argument checking, such as a plain
    // reboot, would leave a request here.
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_TRUE(fwtest::matchesGolden(FW_TEST_DIR "/golden/pt7cli.txt", fwtest::transcriptText(t.runs())));
}
