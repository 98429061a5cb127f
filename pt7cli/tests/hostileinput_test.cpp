// Endless and oversized input from the gateway and from files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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
