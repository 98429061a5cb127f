#pragma once
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}
namespace solvane::client {
class Client;
}

namespace vntadmin {

// Process-wide state, written only by the flag parser, the start-up hook and
// the connect step.
extern std::string server;
extern std::string org;
extern std::string user;
extern std::string password;
extern bool insecureSkipVerify;
extern std::unique_ptr<solvane::client::Client> backendClient;
extern std::string token;
extern bool connected;

extern const char* const kAppName;
extern const char* const kAppUsage;
extern const char* const kAppVersion;

// The application record: global flags and the 30 top-level commands.
std::unique_ptr<CLI::App> buildApp();
// The start-up hook: time banner, user and password from the environment,
// the built-in fixture catalogue.
void preflightCheck(CLI::App& app);
// Runs the program with the process arguments; returns the process status.
int runMain(const std::vector<std::string>& args);

}  // namespace vntadmin
