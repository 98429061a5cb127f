// `vntadmin upload newsite` of a 10,000-fixture map written by Fieldwright's
// writer, against the fake backend on loopback; the reference is curl sending
// the same number of requests over one kept-alive connection.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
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

}  // namespace

int main(int argc, char** argv)
{
    const int fixtures = argc > 1 ? std::atoi(argv[1]) : 10000;
    const auto dir = std::filesystem::temp_directory_path() / ("map_upload_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string map = (dir / "site.map").string();
    if (run({FW_MAP_WRITER, map, "--fixtures", std::to_string(fixtures)}, "", {}) != 0) {
        std::fprintf(stderr, "map_upload_bench: fw_map_writer failed\n");
        return 1;
    }

    fwpeer::FakeBackend backend;
    if (!backend.start())
        return 1;
    backend.acceptLogins("tok", static_cast<int64_t>(std::time(nullptr)) + 3600);
    auto& store = backend.records();
    store.add("organizations", {{"name", "Acme"}, {"short_name", "acme"}});
    store.add("product_power_values", {{"product_code", 0x00010101}, {"product_type", "Gen1"}});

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
    const size_t requests = backend.requests().size();
    const int connections = backend.connections();
    if (status != 0 || store.size("nodes") < static_cast<size_t>(fixtures)) {
        std::fprintf(stderr, "map_upload_bench: upload failed (status %d, %zu nodes)\n", status, store.size("nodes"));
        return 1;
    }

    // The reference: the same number of small GETs from curl over one connection.
    const std::string site = store.all("sites").front().id;
    const std::string config = (dir / "curl.cfg").string();
    {
        std::ofstream cfg(config);
        for (size_t i = 0; i < requests; ++i)
            cfg << "url = \"" << backend.url() << "/api/v1/sites/" << site << "\"\noutput = \"/dev/null\"\n";
    }
    backend.clearLog();
    const int before = backend.connections();
    const auto t1 = Clock::now();
    const int curlStatus = run({"curl", "-s", "-K", config}, "", {});
    const double reference = seconds(Clock::now() - t1);
    const size_t curlRequests = backend.requests().size();
    const int curlConnections = backend.connections() - before;
    backend.stop();
    std::filesystem::remove_all(dir);
    if (curlStatus != 0) {
        std::fprintf(stderr, "map_upload_bench: curl failed (%d)\n", curlStatus);
        return 1;
    }

    std::printf("upload newsite, %d fixtures: %zu requests in %.3f s over %d connection(s)\n", fixtures, requests,
                upload, connections);
    std::printf("reference curl:            %zu requests in %.3f s over %d connection(s)\n", curlRequests, reference,
                curlConnections);
    std::printf("ratio upload/curl: %.2f\n", upload / reference);
    return 0;
}
