/*
 * Finds out which server an organisation uses by asking DNS through the external host tool.
 * setServerForOrg builds the backend host name, runs the tool on it as a child process and
 * searches the captured text for known substrings to set the shared server name. On failure,
 * server keeps its old value.
 */
#include "hostlookup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "clients.h"
#include "output.h"
#include "vntadmin.h"

extern char** environ;

namespace vntadmin {

// The suffix "-backend" takes 8 of the 63 characters a DNS label may have, so a short name of 55
// characters passes and one of 56 is refused.
std::expected<std::string, std::string> orgBackendHost(const std::string& shortName)
{
    // The host name's first label is the short name followed by "-backend".
    const bool label = !shortName.empty() && shortName.size() <= 63 - 8 && shortName.front() != '-'
        && std::all_of(shortName.begin(), shortName.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '-';
           });
    if (!label)
        return std::unexpected("invalid organisation short name " + quote(shortName) + ": not a DNS label");
    return shortName + "-backend." + backendDomain();
}

std::expected<std::string, std::string> runHost(const std::string& hostName)
{
    if (hostName.empty() || hostName[0] == '-')
        return std::unexpected("invalid host name " + quote(hostName));

    // Close-on-exec covers both ends, so the child keeps only the copy that dup2 puts on its
    // standard output. If it inherited the read end, closing that end here would not make its
    // writes fail.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::unexpected(std::string("pipe: ") + std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::string prog = "host";
    std::string separator = "--";
    std::string name = hostName;
    // The spawn call takes writable char pointers and a closing null, hence the local string
    // copies. "--" ends the tool's option parsing.
    char* argv[] = {prog.data(), separator.data(), name.data(), nullptr};
    // A tool whose output is no longer read ends on its next write, even where
    // this process was started with SIGPIPE ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "host", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    // The write end is closed next as well: while this process held it, the read loop would never
    // see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        ::close(out[0]);
        return std::unexpected(std::string("exec: \"host\": ") + std::strerror(rc));
    }

    std::string text;
    char buf[4096];
    bool tooLarge = false;
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // text never grows past the limit, so the subtraction cannot wrap. With 65000 of 65536
        // bytes held, 536 more fit and 537 do not.
        if (static_cast<size_t>(n) > kMaxHostOutputBytes - text.size()) {
            // The tool would block on a full pipe: it is ended here.
            tooLarge = true;
            ::close(out[0]);
            // Marks the end as closed, so the code after the loop does not close it again.
            out[0] = -1;
            ::kill(pid, SIGKILL);
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    if (out[0] >= 0)
        ::close(out[0]);

    int status = 0;
    // Waits for the child after a kill too, so no zombie stays behind; an interrupting signal only
    // restarts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested before the status, since the killed child would otherwise be reported as a signal.
    if (tooLarge)
        return std::unexpected("host output larger than " + std::to_string(kMaxHostOutputBytes) + " bytes");
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return std::unexpected("exit status " + std::to_string(WEXITSTATUS(status)));
    if (WIFSIGNALED(status))
        return std::unexpected(std::string("signal: ") + ::strsignal(WTERMSIG(status)));
    return text;
}

std::expected<void, std::string> setServerForOrg(const std::string& shortName)
{
    auto host = orgBackendHost(shortName);
    if (!host)
        return std::unexpected(host.error());
    auto text = runHost(*host);
    if (!text)
        return std::unexpected(text.error());
    static const std::pair<const char*, const char*> s_servers[] = {
        {"prod2", "prod2"},
        {"euc", "euc1-prod1"},
        {"usw2", "usw2-prod1"},
        {"production", "production"},
    };
    // The first match in table order wins: text holding both "prod2" and "euc" selects "prod2".
    for (const auto& [substring, name] : s_servers) {
        if (text->find(substring) != std::string::npos) {
            server = name;
            return {};
        }
    }
    return std::unexpected(std::string("unknown-server"));
}

}  // namespace vntadmin
