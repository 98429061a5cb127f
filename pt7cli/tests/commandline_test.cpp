/*
 * Tests what happens around the commands: help, version, usage errors, flag spellings and the
 * choice of device. The first test has no gateway at all, which shows what must work without one
 * and what a missing device reports. The second repeats some cases with a gateway present and
 * checks that help and mistakes send it nothing. The last fills a folder with several device names
 * to pin down which one is opened.
 */
#include <gtest/gtest.h>

#include "cli_fixture.h"

TEST(Pt7CliEntry, HelpVersionAndUsageWithoutGateway)
{
    // An existing folder with no entries, so any command that really looks for a device fails.
    const auto empty = fwtest::freshDir("nodev");
    ::setenv("PT7CLI_DEVICE_DIR", empty.c_str(), 1);
    // Standard output is compared by its beginning only, since help texts go on, but standard
    // error must match in full. An unknown command or help topic exits with 3, other usage errors
    // with 1.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outStart;
        std::string err;
    } cases[] = {
        {{}, 0, "NAME:\n   pt7cli - portal 7 interface", ""},
        {{"-h"}, 0, "NAME:\n   pt7cli - portal 7 interface", ""},
        {{"-help"}, 0, "NAME:", ""},
        {{"--version"}, 0, "pt7cli version 1.2.1\n", ""},
        {{"-v"}, 0, "pt7cli version 1.2.1\n", ""},
        {{"-i", "get-config"}, 0, "running interactive mode\n", ""},
        // Help and usage errors need no gateway.
        {{"help"}, 0, "NAME:\n   pt7cli - portal 7 interface", ""},
        {{"help", "set-config"}, 0, "NAME:\n   pt7cli set-config - set gateway config", ""},
        {{"get-config", "-h"}, 0, "NAME:\n   pt7cli get-config - get gateway config", ""},
        {{"get-config", "--bogus"}, 1, "Incorrect Usage: ", ""},
        {{"bogus"}, 3, "", "No help topic for 'bogus'\n"},
        {{"help", "bogus"}, 3, "", "No help topic for 'bogus'\n"},
        // The device is looked for only when a command is to run; its absence says where it was looked for.
        {{"get-config", "-j"}, 1, "",
         "USB device could not be found: no tty.usbmodem* or ttyACM* entry in " + empty.string() +
             " (PT7CLI_DEVICE_DIR names another folder)\n"},
        {{"--bogus", "get-config"}, 1, "Incorrect Usage. ", ""},
    };
    for (const auto& c : cases) {
        const CliRun r = runCli(c.args);
        // Labels the failure message; the first case has no arguments, so args[0] would be out of
        // range.
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_TRUE(r.out.starts_with(c.outStart)) << what << ": " << r.out;
        EXPECT_EQ(r.err, c.err) << what;
    }
    const CliRun help = runCli({});
    // Each entry must list its alias beside the name, and flags show the long form first.
    for (const char* text : {"get-config, gc", "get gateway config", "validate-cert, vc", "restart-app",
                             "help, h", "Shows a list of commands or help for one command", "--debug, -d",
                             "print debug information", "--interactive, -i", "run interactive mode"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    // A folder that doesn't exist gives the same message as an empty one, not a separate file
    // system error.
    const auto missing = empty / "absent";
    ::setenv("PT7CLI_DEVICE_DIR", missing.c_str(), 1);
    EXPECT_EQ(runCli({"reboot"}).err, "USB device could not be found: no tty.usbmodem* or ttyACM* entry in " +
                                          missing.string() + " (PT7CLI_DEVICE_DIR names another folder)\n");
    ::unsetenv("PT7CLI_DEVICE_DIR");
}

TEST(Pt7CliEntry, CommandWordsFlagsAndHelpWithGateway)
{
    CliGateway gw;
    const CliRun unknown = runCli({"bogus"});
    EXPECT_EQ(unknown.status, 3);
    EXPECT_EQ(unknown.err, "No help topic for 'bogus'\n");

    const CliRun badFlag = runCli({"get-config", "--bogus"});
    // A bad flag prints its message and the command's own help on standard output, not on standard
    // error.
    EXPECT_NE(badFlag.status, 0);
    EXPECT_TRUE(badFlag.out.starts_with("Incorrect Usage: ")) << badFlag.out;
    EXPECT_NE(badFlag.out.find("NAME:\n   pt7cli get-config - get gateway config"), std::string::npos);

    const CliRun help = runCli({"help", "set-config"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("JSON config string"), std::string::npos);
    EXPECT_NE(help.out.find("specify a JSON config file"), std::string::npos);
    EXPECT_EQ(runCli({"gc", "-h"}).status, 0);
    // Nothing so far may have reached the gateway, although one was there to answer.
    EXPECT_TRUE(gw.peer.requests().empty());

    pt7pb::STATUS st;
    st.set_serialnumber("S9");
    gw.peer.setStatus(st);
    // Uses an alias together with a one-letter flag behind two dashes. Only the serial number was
    // set, so it is the only key in the JSON.
    const CliRun alias = runCli({"gs", "--j"});
    EXPECT_EQ(alias.status, 0) << alias.err;
    EXPECT_EQ(alias.out, "{\"serialNumber\":\"S9\"}\n");
}

TEST(Pt7CliEntry, DeviceDiscoveryOrder)
{
    const auto dir = fwtest::freshDir("devs");
    // Decoys: a cu.* entry and a ttyS* entry match neither accepted pattern and must be passed
    // over.
    std::ofstream(dir / "cu.usbmodem0001");
    std::ofstream(dir / "ttyS0");
    // The device with the higher name is created first, so the order of creation can't explain the
    // choice: tty.usbmodem1101 sorts before tty.usbmodem2201 and has to win.
    Portal7Peer second(dir, "tty.usbmodem2201");
    Portal7Peer first(dir, "tty.usbmodem1101");
    ::setenv("PT7CLI_DEVICE_DIR", dir.c_str(), 1);
    ::setenv("PT7CLI_REPLY_TIMEOUT_MS", "3000", 1);
    const CliRun r = runCli({"-d", "reboot"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The debug line goes to standard error and names the device that was chosen.
    EXPECT_EQ(r.err, "found USB device: " + (dir / "tty.usbmodem1101").string() + "\n");
    EXPECT_EQ(first.operations().size(), 1u);
    EXPECT_TRUE(second.requests().empty());

    // A folder of its own, so that the ttyACM pattern is tried with no usbmodem entry to compete
    // with it.
    const auto acmDir = fwtest::freshDir("acm");
    Portal7Peer acm(acmDir, "ttyACM0");
    ::setenv("PT7CLI_DEVICE_DIR", acmDir.c_str(), 1);
    EXPECT_EQ(runCli({"restart-app"}).status, 0);
    // Comparing the whole list also proves that the command was sent exactly once.
    EXPECT_EQ(acm.operations(), std::vector<int>{pt7pb::CMD::RESTART_APP});
    ::unsetenv("PT7CLI_DEVICE_DIR");
    ::unsetenv("PT7CLI_REPLY_TIMEOUT_MS");
}
