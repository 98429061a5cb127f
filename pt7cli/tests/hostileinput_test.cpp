// Endless and oversized input from the gateway and from files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "cli_fixture.h"

extern char** environ;

namespace {

struct Measured {
    int status = -1;
    long maxRssKb = 0;
    std::string out;
    std::string err;
};

// Runs the program itself and reports its peak resident set.
Measured runMeasured(const std::vector<std::string>& args)
{
    const auto dir = fwtest::freshDir("measured");
    const std::string outPath = (dir / "out").string(), errPath = (dir / "err").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{PT7CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    Measured m;
    pid_t pid = -1;
    if (posix_spawn(&pid, PT7CLI_PATH, &fa, nullptr, argv.data(), environ) != 0) return m;
    posix_spawn_file_actions_destroy(&fa);
    int rc = 0;
    rusage ru{};
    ::wait4(pid, &rc, 0, &ru);
    m.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    m.maxRssKb = ru.ru_maxrss;
    m.out = slurpFile(outPath);
    m.err = slurpFile(errPath);
    return m;
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Pt7CliHostileInput, EndlessFrameIsDroppedInBoundedMemoryAndTheReplyStillArrives)
{
    CliGateway gw;
    pt7pb::STATUS st;
    st.set_serialnumber("P7-0042");
    gw.peer.setStatus(st);
    gw.peer.setFloodBeforeReply(size_t(500) << 20);  // 500 MiB without a frame end
    const Measured m = runMeasured({"get-status"});
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_NE(m.out.find("P7-0042"), std::string::npos) << m.out;
    EXPECT_EQ(countOf(m.err, "longer than"), 1u) << m.err;
    EXPECT_LT(m.maxRssKb, 64 * 1024) << "peak resident set in KiB";
    std::cout << "pt7cli peak resident set over 500 MiB without a frame end: " << m.maxRssKb / 1024 << " MiB\n";
}

TEST(Pt7CliHostileInput, EndlessFilesGiveAClearErrorAtOnce)
{
    CliGateway gw;
    struct Case { std::vector<std::string> args; std::string error; };
    const Case cases[] = {
        {{"set-config", "-f", "/dev/zero"}, "read /dev/zero: not a regular file (a device)"},
        {{"validate-cert", "--cert", "/dev/zero"}, "Couldn't Read Cert File: read /dev/zero: not a regular file (a device)"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    EXPECT_TRUE(gw.requests().empty());
}

// An upload source that is no regular file, more than the gateway takes, or
// a file that gives more than its size (/proc/self/pagemap reports 0 bytes
// and never ends) is refused before any frame: the gateway sees nothing and
// the next command works.
TEST(Pt7CliHostileInput, UploadSourcesAreCheckedBeforeTheFirstFrame)
{
    CliGateway gw;
    pt7pb::STATUS st;
    st.set_serialnumber("P7-0042");
    gw.peer.setStatus(st);
    const auto work = gw.devDir.parent_path();
    const std::string fifo = (work / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = (work / "big.bin").string();
    {
        std::ofstream(big, std::ios::binary).flush();
        std::filesystem::resize_file(big, (size_t(256) << 20) + 1);  // sparse: nothing written
    }
    const std::string sig = (work / "fw.sig").string();
    std::ofstream(sig) << "signature";
    // An upload without end meets a gateway that stops answering.
    gw.peer.setRepliesLeft(8);
    const std::string endless = "/proc/self/pagemap";
    const std::string grows = "read " + endless + ": more than its size of 0 bytes; the file grows or never ends\n";
    struct Case { std::vector<std::string> args; std::string error; };
    const Case cases[] = {
        {{"post-file", "/dev/zero", "x"}, "read /dev/zero: not a regular file (a device)\n"},
        {{"post-file", fifo, "x"}, "read " + fifo + ": not a regular file (a named pipe)\n"},
        {{"post-file", work.string(), "x"}, "read " + work.string() + ": not a regular file (a folder)\n"},
        {{"post-file", big, "x"}, "read " + big + ": longer than 268435456 bytes, more than the gateway takes\n"},
        {{"update-app", "/dev/zero", sig}, "read /dev/zero: not a regular file (a device)\n"},
        // The second file too is checked before the first is sent.
        {{"update-app", sig, "/dev/zero"}, "read /dev/zero: not a regular file (a device)\n"},
        {{"post-file", endless, "x"}, grows},
        {{"update-app", endless, sig}, grows},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(gw.requests().empty());
    gw.peer.setRepliesLeft(std::nullopt);
    const CliRun next = runCli({"get-status", "-j"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, "{\"serialNumber\":\"P7-0042\"}\n");
}

// The JSON argument of set-config is one JSON text read as the file's is:
// the command line's list syntax ("[a,b]") never reaches it.
TEST(Pt7CliHostileInput, SetConfigArgumentIsReadLikeTheFile)
{
    CliGateway gw;
    const auto work = gw.devDir.parent_path();
    const std::string array = R"([{"ethernet":{"iPv4Method":"dhcp"}}])";
    const std::string file = (work / "array.json").string();
    std::ofstream(file) << array;
    const CliRun fromFile = runCli({"set-config", "-f", file});
    const CliRun fromArgument = runCli({"set-config", array});
    EXPECT_EQ(fromFile.status, 1);
    EXPECT_NE(fromFile.err.find("cannot unmarshal array into"), std::string::npos) << fromFile.err;
    EXPECT_EQ(fromArgument.status, 1);
    EXPECT_EQ(fromArgument.err, fromFile.err);

    // Deep nesting is refused by the JSON reader as it is from the file, in bounded memory.
    const std::string deep = std::string(32000, '[') + std::string(32000, ']');
    const Measured m = runMeasured({"set-config", deep});
    EXPECT_EQ(m.status, 1) << m.err;
    EXPECT_NE(m.err.find("cannot unmarshal array into"), std::string::npos) << m.err;
    EXPECT_LT(m.maxRssKb, 256 * 1024) << "peak resident set in KiB";
    const std::string tooLong(size_t(1) << 20 | 1, ' ');
    EXPECT_EQ(runCli({"set-config", tooLong}).err, "the JSON config argument is longer than 1048576 bytes\n");
    EXPECT_TRUE(gw.requests().empty());

    // The next command works, and a plain object argument is sent.
    const CliRun next = runCli({"set-config", R"({"ethernet":{"iPv4Method":"dhcp","iPv4Address":"[1,2]"}})"});
    EXPECT_EQ(next.status, 0) << next.err;
    ASSERT_TRUE(gw.peer.lastSetConfig());
    EXPECT_EQ(gw.peer.lastSetConfig()->ethernet().ipv4address(), "[1,2]");
}
