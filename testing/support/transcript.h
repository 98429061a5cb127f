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

// Runs body in a child process (standard input from /dev/null, both output
// streams captured) and returns what it printed and its return value as the
// exit status. The child starts from the test's own state, so a run costs no
// program start-up.
inline TranscriptEntry runForked(const std::string& command, const std::filesystem::path& scratch,
                                 const std::function<int()>& body)
{
    const auto outFile = scratch / "stdout", errFile = scratch / "stderr";
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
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
    TranscriptEntry r;
    r.command = command;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (auto [file, text] : {std::pair{&outFile, &r.out}, std::pair{&errFile, &r.err}}) {
        std::ifstream f(*file, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        *text = s.str();
    }
    return r;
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
