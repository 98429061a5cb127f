/*
 * Starts a program with posix_spawnp, without a shell, so arguments need no quoting. The parent
 * writes the input, closes that pipe, reads the output to its end and then collects the exit
 * status. Each pipe end has to be closed at the right moment, or one side waits for an end of file
 * that does not come.
 */
#include "processrunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace opensc {

std::expected<std::string, std::string> ProcessRunner::run(const std::string& program,
                                                          const std::vector<std::string>& args,
                                                          const std::optional<std::string>& input)
{
    // This holds for the whole process. A child that exits without reading its input then makes
    // write fail with EPIPE instead of ending the caller.
    std::signal(SIGPIPE, SIG_IGN);
    int out[2];
    int in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    if (input && ::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (input)
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates on 0 and 1 survive the exec; the original pipe ends carry O_CLOEXEC and close
    // by themselves.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    if (input) ::close(in[0]);
    if (rc != 0) {
        ::close(out[0]);
        if (input) ::close(in[1]);
        // posix_spawnp returns the error number rather than setting errno, hence strerror(rc).
        return std::unexpected("exec: \"" + program + "\": " + std::strerror(rc));
    }
    if (input) {
        const char* p = input->data();
        size_t left = input->size();
        while (left > 0) {
            const ssize_t n = ::write(in[1], p, left);
            if (n < 0 && errno == EINTR) continue;
            // A failed write is not reported by itself; the child's exit status decides the
            // result.
            if (n < 0) break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        ::close(in[1]);
    }
    std::string output;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // End of file comes only when no write end is open, which is why the parent closed its own
        // out[1] right after the spawn.
        if (n <= 0) break;
        output.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Checked first, since WEXITSTATUS has a meaning only for a child that exited normally.
    if (WIFSIGNALED(status)) return std::unexpected("signal: " + std::string(strsignal(WTERMSIG(status))));
    if (WEXITSTATUS(status) != 0) return std::unexpected("exit status " + std::to_string(WEXITSTATUS(status)));
    return output;
}

}  // namespace opensc
