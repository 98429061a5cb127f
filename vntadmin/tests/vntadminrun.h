#pragma once
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the built vntadmin program with a clean environment, the given
// standard input (a pipe, so no terminal) and captures both output streams.
struct VntRun
{
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string stripColours(std::string s)
{
    for (const char* code : {"\x1b[34m", "\x1b[31m", "\x1b[32m", "\x1b[39m"}) {
        for (size_t p; (p = s.find(code)) != std::string::npos;)
            s.erase(p, 5);
    }
    return s;
}

inline std::vector<std::string> baseEnvironment(const std::map<std::string, std::string>& env)
{
    std::map<std::string, std::string> all;
    all["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    if (const char* home = std::getenv("HOME"))
        all["HOME"] = home;
    all["TZ"] = "UTC";
    for (const auto& [k, v] : env)
        all[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : all)
        out.push_back(k + "=" + v);
    return out;
}

inline std::vector<char*> cArgs(std::vector<std::string>& words)
{
    std::vector<char*> out;
    for (auto& w : words)
        out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

inline VntRun runVntadmin(std::vector<std::string> args, const std::map<std::string, std::string>& env = {},
                          const std::string& input = {})
{
    args.insert(args.begin(), VNTADMIN_PATH);
    auto envWords = baseEnvironment(env);
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err))
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        auto argv = cArgs(args);
        auto envp = cArgs(envWords);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::signal(SIGPIPE, SIG_IGN);
    if (!input.empty())
        (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);

    VntRun r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (::poll(fds, 2, 1000) <= 0)
            continue;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
                continue;
            }
            (k == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) {
            ::kill(pid, SIGKILL);
            ::close(f.fd);
        }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// Runs vntadmin on a pseudo-terminal of the given width (standard input,
// output and error all on it); the output with the terminal's "\r" removed.
inline VntRun runVntadminOnTerminal(std::vector<std::string> args, const std::map<std::string, std::string>& env,
                                    unsigned short columns)
{
    args.insert(args.begin(), VNTADMIN_PATH);
    auto envWords = baseEnvironment(env);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return {};
    if (pid == 0) {
        auto argv = cArgs(args);
        auto envp = cArgs(envWords);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    VntRun r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;  // EIO once the child has closed the terminal
        r.out.append(buf, static_cast<size_t>(n));
    }
    ::close(master);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (size_t p; (p = r.out.find('\r')) != std::string::npos;)
        r.out.erase(p, 1);
    return r;
}

inline void writeFile(const std::filesystem::path& p, const std::string& text, bool executable = false)
{
    std::ofstream(p, std::ios::binary) << text;
    if (executable)
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
}

inline std::string readFileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
