// The helpers the test files share, compiled once.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <pty.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backendsession.h"
#include "client/client.h"
#include "clients.h"
#include "mapreader.h"
#include "sitebackend.h"
#include "testjson.h"
#include "vntadmin.h"
#include "vntadminrun.h"

// Removes the four colour codes listed, wherever they occur, so that messages can be compared as
// plain text. Each code is 5 bytes long (escape, bracket, two digits, m), which is the length
// erased; a code of another length would need its own count.
std::string stripColours(std::string s)
{
    for (const char* code : {"\x1b[34m", "\x1b[31m", "\x1b[32m", "\x1b[39m"}) {
        for (size_t p; (p = s.find(code)) != std::string::npos;)
            s.erase(p, 5);
    }
    return s;
}

// Builds the child's whole environment as NAME=value words. Only PATH and HOME are taken from the
// test process, and TZ is fixed to UTC so that times do not depend on the machine. The caller's
// entries are applied last and replace a default of the same name.
std::vector<std::string> baseEnvironment(const std::map<std::string, std::string>& env)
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

// The pointers lead into the caller's strings, so the vector must outlive the result and stay
// unchanged. The closing null pointer is what execve needs to find the end.
std::vector<char*> cArgs(std::vector<std::string>& words)
{
    std::vector<char*> out;
    for (auto& w : words)
        out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

// Runs the program with pipes for its three standard streams and collects both outputs until they
// close or 30 seconds have passed. If the pipes cannot be made, a default VntRun is returned.
VntRun runVntadmin(std::vector<std::string> args, const std::map<std::string, std::string>& env,
                   const std::string& input)
{
    args.insert(args.begin(), VNTADMIN_PATH);
    auto envWords = baseEnvironment(env);
    // Built before the fork: the child of a threaded process may not allocate
    // (another thread may hold the allocator's lock, and the child would hang).
    auto argv = cArgs(args);
    auto envp = cArgs(envWords);
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err))
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The child must drop its own copy of in[1]; while it held a write end of its own input,
        // it would never see the end of that input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::signal(SIGPIPE, SIG_IGN);
    // With SIGPIPE ignored, a child that exits without reading makes this write fail instead of
    // ending the test process. The input is written before any output is read, so it should be a
    // short answer that fits in the pipe.
    if (!input.empty())
        (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);

    VntRun r;
    // Both outputs are watched together, because a child blocked on a full error pipe would never
    // finish its standard output.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // The one-second timeout brings the loop back to the deadline check even when the child
        // prints nothing.
        if (::poll(fds, 2, 1000) <= 0)
            continue;
        for (int k = 0; k < 2; ++k) {
            // A closed stream has fd -1, which poll skips. A hang-up is read as well, since data
            // may still be waiting before the end.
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
    // A stream still open here means that the deadline passed. Killing the child keeps the waitpid
    // below from waiting without end.
    for (auto& f : fds)
        if (f.fd >= 0) {
            ::kill(pid, SIGKILL);
            ::close(f.fd);
        }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal is reported as 128 plus its number, so one killed at the deadline
    // gives 128 + 9 = 137. A program that could not be started gives 127.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// Runs the program on a pseudo-terminal of the given width, for output that depends on one.
// Standard output and error share the terminal, so both arrive in out and err stays empty.
VntRun runVntadminOnTerminal(std::vector<std::string> args, const std::map<std::string, std::string>& env,
                             unsigned short columns)
{
    args.insert(args.begin(), VNTADMIN_PATH);
    auto envWords = baseEnvironment(env);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    auto argv = cArgs(args);
    auto envp = cArgs(envWords);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return {};
    if (pid == 0) {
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
    // With WNOHANG a result of 0 means that the child is still running and status is not filled
    // in, so it is killed and then waited for.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The terminal turns each newline into "\r\n"; dropping the carriage returns lets tests
    // compare with plain newlines.
    for (size_t p; (p = r.out.find('\r')) != std::string::npos;)
        r.out.erase(p, 1);
    return r;
}

void writeFile(const std::filesystem::path& p, const std::string& text, bool executable)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its permissions change.
    std::ofstream(p, std::ios::binary) << text;
    if (executable)
        std::filesystem::permissions(p, std::filesystem::perms::owner_all);
}

std::string readFileText(const std::filesystem::path& p)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SiteBackend::SiteBackend()
{
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(backend.start());
    backend.acceptLogins("tok", static_cast<int64_t>(std::time(nullptr)) + 3600);
    store = &backend.records();
    orgID = store->add("organizations", {{"name", "Acme"}, {"short_name", "acme"}});
    siteID = store->add("sites", {{"name", "HQ"}, {"tz_location", "America/New_York"}, {"currency", "USD"}},
                        {{"organization", orgID}});
    // The store gives a new site its root group, so the id is read back, not added here.
    rootGroupID = store->find("sites", siteID)->one.at("root_group");
    areaID = store->add("areas", {{"name", "Lobby"}}, {{"site", siteID}});
}

SiteBackend::~SiteBackend() { disconnect(); }

VntRun SiteBackend::run(std::vector<std::string> args, const std::string& input) const
{
    // The connection options go before the command's own words; the password travels in the
    // environment.
    args.insert(args.begin(), {"-s", backend.url(), "-o", "acme", "-u", "ann@example.com"});
    return runVntadmin(args, {{"VNTADMIN_PASSWORD", "pw"}}, input);
}

std::vector<std::string> SiteBackend::calls() const
{
    std::vector<std::string> out;
    // The 8 characters cut off are "/api/v1/", so "/api/v1/tags/x" is listed as "tags/x".
    for (const auto& r : backend.requests())
        if (!r.path.starts_with("/api/v1/auth/"))
            out.push_back(r.method + " " + r.path.substr(8) + (r.query.empty() ? "" : "?" + r.query));
    return out;
}

int SiteBackend::writes() const
{
    int n = 0;
    for (const auto& r : backend.requests())
        if (r.method != "GET" && !r.path.starts_with("/api/v1/auth/"))
            ++n;
    return n;
}

// Starts from a cleared state and empties the log afterwards, so the login is not counted among
// later requests. A failed ASSERT leaves only this function; the calling test goes on.
void SiteBackend::connectHere()
{
    disconnect();
    vntadmin::server = backend.url();
    vntadmin::org = "acme";
    vntadmin::user = "ann@example.com";
    vntadmin::password = "pw";
    ASSERT_TRUE(vntadmin::connect());
    backend.clearLog();
}

// These are globals of the program, shared by all tests in the process, so the destructor clears
// them too.
void SiteBackend::disconnect()
{
    vntadmin::server.clear();
    vntadmin::org.clear();
    vntadmin::user.clear();
    vntadmin::password.clear();
    vntadmin::backendClient.reset();
    vntadmin::token.clear();
    vntadmin::connected = false;
}

rvmap::MapModel mapOf(const std::string& text)
{
    auto m = rvmap::MapReader::ReadMap(text);
    EXPECT_TRUE(m) << m.error();
    return m ? *m : rvmap::MapModel{};
}

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// The text is written before anything reads it, so it must fit in the pipe's buffer. Closing the
// write end gives the reader an end of input after the text.
StdinText::StdinText(const std::string& text)
{
    m_saved = ::dup(0);
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    EXPECT_EQ(::write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(p[1]);
    ::dup2(p[0], 0);
    ::close(p[0]);
}

StdinText::~StdinText()
{
    ::dup2(m_saved, 0);
    ::close(m_saved);
}

BackendSession::BackendSession()
{
    started = backend.start();
    backend.acceptLogins("user-token", static_cast<int64_t>(std::time(nullptr)) + 3600);
}

std::vector<std::string> BackendSession::args(const std::vector<std::string>& command) const
{
    std::vector<std::string> out = {"-s", backend.url(), "-o", "acme", "-u", "ann@example.com"};
    out.insert(out.end(), command.begin(), command.end());
    return out;
}

VntRun BackendSession::run(const std::vector<std::string>& command, const std::string& input,
                           std::map<std::string, std::string> env) const
{
    // Set after the caller's entries, so a password passed in env is overwritten.
    env["VNTADMIN_PASSWORD"] = "pw";
    return runVntadmin(args(command), env, input);
}

std::vector<std::string> BackendSession::calls() const
{
    std::vector<std::string> out;
    for (const auto& r : backend.requests())
        if (r.path.find("/auth/") == std::string::npos)
            out.push_back(r.method + " " + r.target);
    return out;
}

// Later matches overwrite earlier ones, so the newest request is returned, or a default one if
// none matches.
fwpeer::BackendRequest BackendSession::last(const std::string& method, const std::string& path) const
{
    fwpeer::BackendRequest found;
    for (const auto& r : backend.requests())
        if (r.method == method && r.path == path)
            found = r;
    return found;
}

// Attributes and relationships are pasted in unchanged and must already be JSON text; the same
// relationships go on each record. No records gives {"data":[]}.
std::string jsonApiList(const std::string& type, const std::vector<std::pair<std::string, std::string>>& records,
                        const std::string& relationships)
{
    std::string out = "{\"data\":[";
    for (size_t i = 0; i < records.size(); ++i) {
        if (i)
            out += ",";
        out += "{\"type\":\"" + type + "\",\"id\":\"" + records[i].first + "\",\"attributes\":" + records[i].second;
        if (!relationships.empty())
            out += ",\"relationships\":" + relationships;
        out += "}";
    }
    return out + "]}";
}

std::string jsonApiOne(const std::string& type, const std::string& id, const std::string& attributes,
                       const std::string& relationships)
{
    std::string out = "{\"data\":{\"type\":\"" + type + "\",\"id\":\"" + id + "\",\"attributes\":" + attributes;
    if (!relationships.empty())
        out += ",\"relationships\":" + relationships;
    return out + "}}";
}

namespace nlohmann {

// GoogleTest finds this overload through the value's namespace. Invalid UTF-8 is replaced, because
// dump would otherwise throw while a failure is being reported.
void PrintTo(const json& value, std::ostream* os)
{
    *os << value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void PrintTo(const ordered_json& value, std::ostream* os)
{
    *os << value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace nlohmann
