/*
 * Runs the program at VNTADMIN_PATH on a pseudo-terminal, with a fake backend behind it, to check
 * how it asks for a password. startAtPasswordPrompt forks the child and hands back its pid, the
 * master descriptor and the text seen so far; the tests then type through that descriptor, reap
 * the child and close it. Typing has to wait until echo is off, because the terminal would
 * otherwise copy the password into the output that the test searches.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "fakebackend.h"
#include "vntadminrun.h"

using fwpeer::BackendReply;
using fwpeer::FakeBackend;

namespace {

// Reads from the pseudo-terminal's master until the text shows up, the
// child hangs up or the time runs out.
bool readUntil(int master, std::string& seen, const std::string& wanted, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen.find(wanted) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd p{master, POLLIN, 0};
        // Each wait lasts at most 200 ms, so the deadline is looked at again even when the child
        // stays silent.
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buf[1024];
        const ssize_t n = ::read(master, buf, sizeof buf);
        // On Linux, reading the master fails with EIO once the child's side is closed, so an error
        // ends the loop just as end of file does.
        if (n <= 0)
            return seen.find(wanted) != std::string::npos;
        seen.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// Starts "ppv list" against the backend on a pseudo-terminal and waits until
// it prompts for the password with echo off.
void startAtPasswordPrompt(const FakeBackend& backend, pid_t& pid, int& master, std::string& seen)
{
    std::vector<std::string> args = {VNTADMIN_PATH, "-s", backend.url(), "-o", "acme", "-u", "ann@example.com", "ppv",
                                     "list"};
    auto envWords = baseEnvironment({});
    pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto argv = cArgs(args);
        auto envp = cArgs(envWords);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ASSERT_TRUE(readUntil(master, seen, "Password: ", std::chrono::seconds(20))) << seen;
    // The prompt comes just before the echo goes off; wait for the switch.
    bool echoOff = false;
    // Up to 200 looks 25 ms apart give the child about five seconds to switch echo off.
    for (int i = 0; i < 200 && !echoOff; ++i) {
        termios t{};
        ASSERT_EQ(::tcgetattr(master, &t), 0);
        echoOff = !(t.c_lflag & ECHO);
        if (!echoOff)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(echoOff);
}

}  // namespace

TEST(VntadminPasswordPrompt, ReadsThePasswordWithEchoOff)
{
    FakeBackend backend;
    ASSERT_TRUE(backend.start());
    backend.acceptLogins("user-token", static_cast<int64_t>(std::time(nullptr)) + 3600);
    backend.on("GET", "/api/v1/product_power_values", BackendReply{200, R"({"data":[]})"});

    pid_t pid = -1;
    int master = -1;
    std::string seen;
    startAtPasswordPrompt(backend, pid, master, seen);
    // An ASSERT inside the helper returns only from the helper, so the test has to stop here
    // itself before it uses master.
    ASSERT_FALSE(HasFatalFailure());
    const std::string typed = "typed-Pa55\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    // The wanted text isn't expected, so this reads until the child hangs up. Reading before
    // waitpid keeps the child from blocking on a full terminal buffer.
    readUntil(master, seen, "\x04never", std::chrono::seconds(20));

    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    EXPECT_EQ(seen.find("typed-Pa55"), std::string::npos) << seen;
    EXPECT_NE(seen.find("ProductPowerValues:"), std::string::npos) << seen;
    const auto log = backend.requests();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log[0].body.find("\"password\":\"typed-Pa55\""), std::string::npos) << log[0].body;
    EXPECT_EQ(backend.logins(), 1);
}

TEST(VntadminPasswordPrompt, InterruptAtThePromptPutsEchoBack)
{
    FakeBackend backend;
    ASSERT_TRUE(backend.start());
    pid_t pid = -1;
    int master = -1;
    std::string seen;
    startAtPasswordPrompt(backend, pid, master, seen);
    ASSERT_FALSE(HasFatalFailure());
    // This is the Ctrl-C character, which the terminal turns into SIGINT for the child.
    const char interrupt = '\x03';
    ASSERT_EQ(::write(master, &interrupt, 1), 1);

    int status = 0;
    ::waitpid(pid, &status, 0);
    // The settings are read after the child has ended but before master is closed, so they show
    // what it left behind.
    termios after{};
    ASSERT_EQ(::tcgetattr(master, &after), 0);
    ::close(master);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_EQ(backend.logins(), 0);
}
