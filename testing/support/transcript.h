#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fwtest {

// One run of a command-line tool as it shows to its user.
struct TranscriptEntry
{
    std::string command;
    int status = -1;
    std::string out;
    std::string err;
};

// A run of body in a child process (standard input from /dev/null, both
// output streams captured), whose return value is the exit status. The child
// starts from the test's own state, so a run costs no program start-up.
struct ForkedRun
{
    pid_t pid = -1;
    std::filesystem::path scratch;
    TranscriptEntry entry;
};

inline ForkedRun startForked(const std::string& command, const std::filesystem::path& scratch,
                             const std::function<int()>& body)
{
    ForkedRun run{-1, scratch, {}};
    run.entry.command = command;
    const auto outFile = scratch / "stdout", errFile = scratch / "stderr";
    std::cout.flush();
    std::fflush(nullptr);
    run.pid = ::fork();
    if (run.pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        const int status = body();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        ::_exit(status);
    }
    return run;
}

// Waits for the run; what it printed and its exit status.
inline TranscriptEntry finishForked(ForkedRun& run)
{
    int status = 0;
    if (run.pid < 0 || ::waitpid(run.pid, &status, 0) != run.pid)
        return run.entry;
    run.entry.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (auto [name, text] : {std::pair{"stdout", &run.entry.out}, std::pair{"stderr", &run.entry.err}}) {
        std::ifstream f(run.scratch / name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        *text = s.str();
    }
    return run.entry;
}

inline TranscriptEntry runForked(const std::string& command, const std::filesystem::path& scratch,
                                 const std::function<int()>& body)
{
    ForkedRun run = startForked(command, scratch, body);
    return finishForked(run);
}

// The runs as text: each with its command line, exit status and both streams
// with their byte counts, so that every byte counts in a comparison.
inline std::string transcriptText(const std::vector<TranscriptEntry>& runs)
{
    std::string t;
    for (const auto& r : runs) {
        t += "$ " + r.command + "\nstatus " + std::to_string(r.status) + "\n";
        t += "stdout " + std::to_string(r.out.size()) + " bytes\n" + r.out + "\n";
        t += "stderr " + std::to_string(r.err.size()) + " bytes\n" + r.err + "\n";
    }
    return t;
}

// Compares the text with the golden file byte for byte. With FW_RECORD_GOLDEN
// set in the environment, writes the file instead.
inline ::testing::AssertionResult matchesGolden(const std::filesystem::path& golden, const std::string& text)
{
    if (std::getenv("FW_RECORD_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << text;
        return ::testing::AssertionSuccess() << "recorded " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "no golden file " << golden;
    std::stringstream s;
    s << in.rdbuf();
    const std::string want = s.str();
    if (want == text)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < want.size() && at < text.size() && want[at] == text[at])
        ++at;
    const size_t cmd = text.rfind("\n$ ", at);
    const size_t from = cmd == std::string::npos ? 0 : cmd + 1;
    const size_t wantCmd = want.rfind("\n$ ", at);
    const size_t wantFrom = wantCmd == std::string::npos ? 0 : wantCmd + 1;
    return ::testing::AssertionFailure()
           << "differs from " << golden << " at byte " << at << "\n--- expected:\n"
           << want.substr(wantFrom, at - wantFrom + 200) << "\n--- got:\n"
           << text.substr(from, at - from + 200);
}

}  // namespace fwtest
