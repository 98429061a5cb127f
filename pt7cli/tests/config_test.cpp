/*
 * Checks how configuration and status travel between text, JSON and protobuf messages in both
 * directions. Some tests run the built program through a shell, so that its real streams and exit
 * status count, and the rest run it in-process. Output and requests are compared with exact text
 * or with what jq and protoc make of them, so the tool's own encoder isn't the only judge. Those
 * two programs and the built tool must therefore be available when the tests run.
 */
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace {

// Mixes the cases that printers get wrong: a number given in hex (0xCAFE prints as 51966), a
// string set to empty, which must still be printed, and a repeated field.
pt7pb::CONFIG sampleConfig()
{
    pt7pb::CONFIG c;
    c.mutable_factory()->set_magickey(0xCAFE);
    c.mutable_factory()->set_serialnumber("P7-0001");
    auto* eth = c.mutable_ethernet();
    eth->set_ipv4address("192.0.2.10");
    eth->set_ipv4gateway("");
    eth->set_ipv6prefixlength(64);
    c.mutable_usb()->add_nameservers("127.0.0.53");
    return c;
}

// Decodes the bytes with protoc as an independent reader. They go through a file because they may
// hold zeros, which a command line can't carry. Only standard output is returned, so a protoc
// failure shows up as text that doesn't match.
std::string protocDecode(const std::string& type, const std::string& bytes)
{
    const auto dir = fwtest::freshDir("protoc");
    std::ofstream(dir / "in.bin", std::ios::binary) << bytes;
    // protoc looks the file up relative to --proto_path, hence the split into folder and file
    // name.
    const std::filesystem::path proto(PT7PB_PROTO);
    return runShell("protoc --proto_path=" + quoted(proto.parent_path().string()) + " --decode=" + type + " " +
                    quoted(proto.filename().string()) + " < " + quoted((dir / "in.bin").string()))
        .out;
}

}  // namespace

TEST(Pt7CliConfig, GetConfigJsonIsOneLineThatJqReads)
{
    CliGateway gw;
    gw.peer.setConfig(sampleConfig());
    const std::string tool = quoted(PT7CLI_PATH);
    // Debug is on to prove that its output stays on standard error and leaves a single line of
    // JSON on standard output.
    const CliRun raw = runShell(tool + " -d get-config -j");
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.out,
              "{\"factory\":{\"magicKey\":51966,\"serialNumber\":\"P7-0001\"},"
              "\"ethernet\":{\"iPv4Address\":\"192.0.2.10\",\"iPv4Gateway\":\"\",\"iPv6PrefixLength\":64},"
              "\"uSB\":{\"nameservers\":[\"127.0.0.53\"]}}\n");
    EXPECT_TRUE(raw.err.starts_with("found USB device: ")) << raw.err;

    // The pipeline's status is that of jq, which fails on input that isn't JSON. The last element
    // is false because ethernet has no name servers, and an empty list must leave its key out.
    const CliRun jq = runShell(tool + " get-config -j | jq -c -e '[.ethernet.iPv4Gateway, .uSB.nameservers[0], "
                                      ".factory.magicKey, (.ethernet | has(\"nameservers\"))]'");
    EXPECT_EQ(jq.status, 0) << jq.err;
    EXPECT_EQ(jq.out, "[\"\",\"127.0.0.53\",51966,false]\n");

    const CliRun text = runCli({"get-config"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out,
              "factory: <\n  magicKey: 51966\n  serialNumber: \"P7-0001\"\n>\n"
              "ethernet: <\n  iPv4Address: \"192.0.2.10\"\n  iPv4Gateway: \"\"\n  iPv6PrefixLength: 64\n>\n"
              "uSB: <\n  nameservers: \"127.0.0.53\"\n>\n");
}

TEST(Pt7CliConfig, ProgramAsFieldwrightRunsIt)
{
    CliGateway gw;
    const std::string tool = quoted(PT7CLI_PATH);
    // Single quotes keep the JSON's double quotes intact through the shell.
    const CliRun set = runShell(tool + " set-config '{\"ethernet\":{\"iPv4Method\":\"manual\",\"iPv4Address\":\"192.0.2.20\"}}'");
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "");
    ASSERT_TRUE(gw.peer.lastSetConfig());
    EXPECT_EQ(gw.peer.lastSetConfig()->ethernet().ipv4address(), "192.0.2.20");

    const auto empty = fwtest::freshDir("nodev");
    // An assignment in front of the command holds for that one process and overrides the folder
    // set by the fixture.
    const CliRun none = runShell("PT7CLI_DEVICE_DIR=" + quoted(empty.string()) + " " + tool + " get-config -j");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "USB device could not be found: no tty.usbmodem* or ttyACM* entry in " + empty.string() +
                            " (PT7CLI_DEVICE_DIR names another folder)\n");
}

TEST(Pt7CliConfig, SetConfigSources)
{
    CliGateway gw;
    // Kept beside the device folder, not in it, so it can't be taken for a device entry.
    const auto file = gw.devDir.parent_path() / "config.json";
    std::ofstream(file) << R"({"wifi":{"name":"from-file"}})";

    // Field names match whatever their case, an unknown key is ignored, and so is text after the
    // first complete JSON value.
    EXPECT_EQ(runCli({"sc", R"({"ETHERNET":{"ipv4address":"198.51.100.7"},"extra":true} and more)"}).status, 0);
    ASSERT_TRUE(gw.peer.lastSetConfig());
    EXPECT_EQ(gw.peer.lastSetConfig()->ethernet().ipv4address(), "198.51.100.7");
    EXPECT_FALSE(gw.peer.lastSetConfig()->has_wifi());

    // When both are given, the file wins and the JSON argument isn't used: wifi is set and cell is
    // not.
    EXPECT_EQ(runCli({"set-config", "-f", file.string(), R"({"cell":{}})"}).status, 0);
    EXPECT_EQ(gw.peer.lastSetConfig()->wifi().name(), "from-file");
    EXPECT_FALSE(gw.peer.lastSetConfig()->has_cell());

    // Remembers how many requests the successful calls made, to compare once the failing ones are
    // done.
    const size_t sent = gw.peer.requests().size();
    // An empty err means that some message is required but its wording isn't fixed here.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"set-config"}, "invalid usage\n"},
        {{"set-config", "{}", "{}"}, "invalid usage\n"},
        {{"set-config", R"({"factory":{"serialNumber":"x"}})"}, ""},
        {{"set-config", R"({"ethernet":{"strength":"high"}})"}, ""},
        {{"set-config", "-f", (file.string() + ".absent")}, ""},
    };
    for (const auto& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 1) << c.args.back();
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(gw.peer.requests().size(), sent);  // none of them reached the gateway
}

TEST(Pt7CliConfig, RequestsDecodeWithProtoc)
{
    CliGateway gw;
    gw.peer.putFile("x", "data");
    const auto local = gw.devDir.parent_path() / "x.out";
    EXPECT_EQ(runCli({"get-status"}).status, 0);
    EXPECT_EQ(runCli({"reboot"}).status, 0);
    EXPECT_EQ(runCli({"get-file", "x", local.string()}).out, "received " + local.string() + " (4 bytes)\n");
    const auto bodies = gw.peer.requests();
    ASSERT_EQ(bodies.size(), 3u);
    // The bodies come back in the order the commands ran. The four-byte file needs a single
    // request, whose sequence number 0 is sent explicitly and so appears in the text.
    EXPECT_EQ(protocDecode("pt7pb.USBFRAME", bodies[0]), "requestMethod: STATUS_GET\n");
    EXPECT_EQ(protocDecode("pt7pb.USBFRAME", bodies[1]), "requestMethod: CMD\ncmd {\n  operation: REBOOT\n}\n");
    EXPECT_EQ(protocDecode("pt7pb.USBFRAME", bodies[2]),
              "requestMethod: FTP_GET\nftp {\n  filename: \"x\"\n  seqNum: 0\n}\n");
}

TEST(Pt7CliConfig, StatusTextAgreesWithProtoc)
{
    CliGateway gw;
    pt7pb::STATUS st;
    st.set_version("3.1.4");
    st.set_ip("192.0.2.1");
    st.set_isnetworkconnected(true);
    st.set_issolvanerunning(false);
    st.set_linkcodeexpiration(15);
    st.set_serialnumber("P7-0042");
    // The embedded quotes check that strings are escaped the way protoc does it.
    st.set_osname("Linux \"yocto\"");
    // A field number the message doesn't know. Its tag, 40 * 8 = 320, takes two varint bytes and
    // the value 12 takes one, which gives the 3 unknown bytes expected below.
    st.mutable_unknown_fields()->AddVarint(40, 12);
    gw.peer.setStatus(st);
    const CliRun r = runCli({"get-status"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string ours;
    std::istringstream lines(r.out);
    // The comment about unknown bytes is the tool's own and protoc prints none, so such lines are
    // dropped before comparing.
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("/*")) ours += line + "\n";
    EXPECT_EQ(ours, protocDecode("pt7pb.STATUS", st.SerializeAsString()));
    EXPECT_NE(r.out.find("/* 3 unknown bytes */\n40: 12\n"), std::string::npos) << r.out;
}

TEST(Pt7CliConfig, LinkCode)
{
    CliGateway gw;
    // No status has been set, yet all three keys must appear with their default values.
    const CliRun empty = runCli({"get-link-code", "-j"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "{\"linkCode\":\"\",\"expiration\":0,\"serialNumber\":\"\"}\n");

    pt7pb::STATUS st;
    st.set_linkcode("AB<12>");
    st.set_linkcodeexpiration(30);
    st.set_serialnumber("P7-7");
    gw.peer.setStatus(st);
    EXPECT_EQ(runCli({"glc", "-json"}).out, "{\"linkCode\":\"AB\\u003c12\\u003e\",\"expiration\":30,\"serialNumber\":\"P7-7\"}\n");
    EXPECT_EQ(runCli({"glc"}).out, "link code: AB<12>\nexpiration (minutes): 30\nserial number: P7-7\n");
}
