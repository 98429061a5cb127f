/*
 * Gives the tests two ways to run the tool and a simulated gateway to run it against. runCli calls
 * the command line class directly with string streams, while runShell starts a real process
 * through sh; both return the same CliRun. CliGateway points the tool at its own device folder
 * through environment variables, so it must exist before a command runs and two of them alive at
 * once would overwrite each other's settings.
 */
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "commandline.h"
#include "portal7peer.h"
#include "testhome.h"

// Runs pt7cli in-process, or as its own program, against simulated gateways
// in a device folder of their own.
struct CliRun {
    // Stays -1 when a shell command was ended by a signal instead of exiting.
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurpFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline CliRun runCli(std::vector<std::string> args)
{
    // The first argument is the program name, as in argv, so tests pass only what follows it.
    args.insert(args.begin(), "pt7cli");
    std::ostringstream out, err;
    pt7cli::CommandLine cli(out, err);
    CliRun r;
    r.status = cli.run(args);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Shell command line run with sh; stdout captured, stderr to a file.
inline CliRun runShell(const std::string& cmd)
{
    // popen captures standard output alone, so standard error goes to a file that is read once the
    // process has ended.
    const auto errFile = fwtest::freshDir("sh") / "stderr";
    CliRun r;
    FILE* p = ::popen((cmd + " 2>'" + errFile.string() + "'").c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int rc = ::pclose(p);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = slurpFile(errFile);
    return r;
}

// Protects spaces and double quotes from sh; the text itself must not contain a single quote.
inline std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

struct CliGateway {
    // Declared before the peer, which is constructed from it; members are initialized in this
    // order.
    std::filesystem::path devDir = fwtest::freshDir("dev");
    Portal7Peer peer{devDir};
    CliGateway()
    {
        ::setenv("PT7CLI_DEVICE_DIR", devDir.c_str(), 1);
        ::setenv("PT7CLI_REPLY_TIMEOUT_MS", "3000", 1);
    }
    ~CliGateway()
    {
        ::unsetenv("PT7CLI_DEVICE_DIR");
        ::unsetenv("PT7CLI_REPLY_TIMEOUT_MS");
    }
    std::vector<pt7pb::USBFRAME> requests() const
    {
        std::vector<pt7pb::USBFRAME> out;
        for (const auto& body : peer.requests()) {
            pt7pb::USBFRAME f;
            // Partial parsing accepts a frame that lacks required fields, so a test can still
            // inspect it.
            f.ParsePartialFromString(body);
            out.push_back(f);
        }
        return out;
    }
};
