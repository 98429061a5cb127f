// `vntadmin upload newsite` of maps written by Fieldwright's writer (1,000 and
// 10,000 fixtures unless counts are given), against the fake backend on
// loopback. The reference is curl replaying the same requests (method,
// target, headers, body), in order, over one kept-alive connection to a
// second fake backend set up the same way, so that its records, identifiers
// and replies match; and the time of the largest map against the smallest.
// Usage: map_upload_bench [fixtures ...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakebackend.h"
#include "recordstore.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the program with its standard input from a file and its output to /dev/null; the exit status.
int run(const std::vector<std::string>& words, const std::string& inputFile, const std::vector<std::string>& env)
{
    std::vector<char*> argv;
    for (const auto& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputFile.empty() ? "/dev/null" : inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The records every upload starts from: the organization and the product's power values.
void setUp(fwpeer::FakeBackend& backend)
{
    backend.acceptLogins("tok", static_cast<int64_t>(std::time(nullptr)) + 3600);
    auto& store = backend.records();
    store.add("organizations", {{"name", "Acme"}, {"short_name", "acme"}});
    store.add("product_power_values", {{"product_code", 0x00010101}, {"product_type", "Gen1"}});
}

// A string in curl's config syntax.
std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Writes curl's config that replays the logged requests in order: per request
// its method, target, headers (but those of the connection and the body's
// length, which curl writes itself) and body.
void writeReplay(const std::string& path, const std::string& base, const std::vector<fwpeer::BackendRequest>& log)
{
    std::ofstream cfg(path, std::ios::binary);
    for (size_t i = 0; i < log.size(); ++i) {
        const auto& r = log[i];
        if (i > 0)
            cfg << "next\n";
        cfg << "url = " << quoted(base + r.target) << "\nrequest = " << quoted(r.method)
            << "\noutput = \"/dev/null\"\nheader = \"Expect:\"\n";
        for (const auto& [name, value] : r.headers) {
            if (name == "host" || name == "content-length" || name == "connection" || name == "expect")
                continue;
            // "Name;" is curl's way to send a header with an empty value.
            cfg << "header = " << quoted(value.empty() ? name + ";" : name + ": " + value) << "\n";
        }
        if (!r.body.empty())
            cfg << "data-raw = " << quoted(r.body) << "\n";
    }
}

struct Figures
{
    int fixtures = 0;
    double upload = 0;
    double replay = 0;
};

// One map: the upload, then its replay; false when either fails.
bool measure(const std::filesystem::path& dir, int fixtures, Figures& out)
{
    const std::string map = (dir / ("site" + std::to_string(fixtures) + ".map")).string();
    if (run({FW_MAP_WRITER, map, "--fixtures", std::to_string(fixtures)}, "", {}) != 0) {
        std::fprintf(stderr, "map_upload_bench: fw_map_writer failed\n");
        return false;
    }

    fwpeer::FakeBackend backend;
    if (!backend.start())
        return false;
    setUp(backend);
    const std::string answers = (dir / "answers").string();
    std::ofstream(answers) << "y\nI\nn\nn\nn\n";
    const std::string home = std::string("HOME=") + dir.string();
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", home, "TZ=UTC", "VNTADMIN_PASSWORD=pw"};
    const auto t0 = Clock::now();
    const int status = run({VNTADMIN_PATH, "-s", backend.url(), "-o", "acme", "-u", "ann@example.com", "upload",
                            "newsite", "-f", map, "-sn", "Bench", "-an", "Floor", "-sa", "1 Main St", "--lat", "40",
                            "--long", "-74", "-c", "USD", "--auto"},
                           answers, env);
    const double upload = seconds(Clock::now() - t0);
    const std::vector<fwpeer::BackendRequest> log = backend.requests();
    const int connections = backend.connections();
    const size_t nodes = backend.records().size("nodes");
    backend.stop();
    if (status != 0 || nodes < static_cast<size_t>(fixtures)) {
        std::fprintf(stderr, "map_upload_bench: upload failed (status %d, %zu nodes)\n", status, nodes);
        return false;
    }

    fwpeer::FakeBackend twin;
    if (!twin.start())
        return false;
    setUp(twin);
    const std::string config = (dir / "replay.cfg").string();
    writeReplay(config, twin.url(), log);
    const auto t1 = Clock::now();
    const int curlStatus = run({"curl", "-s", "-K", config}, "", {});
    const double replay = seconds(Clock::now() - t1);
    const size_t replayed = twin.requests().size();
    const int replayConnections = twin.connections();
    const size_t replayNodes = twin.records().size("nodes");
    twin.stop();
    std::filesystem::remove(config);
    if (curlStatus != 0 || replayed != log.size() || replayNodes != nodes) {
        std::fprintf(stderr, "map_upload_bench: replay failed (curl %d, %zu of %zu requests, %zu of %zu nodes)\n",
                     curlStatus, replayed, log.size(), replayNodes, nodes);
        return false;
    }

    std::printf("upload newsite, %5d fixtures: %6zu requests in %7.3f s over %d connection(s), %zu nodes\n",
                fixtures, log.size(), upload, connections, nodes);
    std::printf("reference curl replay:         %6zu requests in %7.3f s over %d connection(s), %zu nodes\n",
                replayed, replay, replayConnections, replayNodes);
    std::printf("ratio upload/replay: %.2f (target <= 1.1)\n", upload / replay);
    out = Figures{fixtures, upload, replay};
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000};
    const auto dir = std::filesystem::temp_directory_path() / ("map_upload_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<Figures> figures;
    bool ok = true;
    for (const int fixtures : counts) {
        Figures f;
        ok = ok && measure(dir, fixtures, f);
        if (!ok)
            break;
        figures.push_back(f);
    }
    std::filesystem::remove_all(dir);
    if (!ok)
        return 1;
    if (figures.size() > 1) {
        const Figures& small = figures.front();
        const Figures& large = figures.back();
        std::printf("%d fixtures / %d fixtures: upload %.2f (target <= %.0f), replay %.2f\n", large.fixtures,
                    small.fixtures, large.upload / small.upload, 1.2 * large.fixtures / small.fixtures,
                    large.replay / small.replay);
    }
    return 0;
}
