#pragma once
#include <expected>
#include <memory>
#include <string>

namespace solvane::client {
class Client;
}

namespace vntadmin {

// One entry of the YAML client configuration.
struct CliConfig
{
    std::string BackendURL;
    std::string RouterURL;
    std::string Cert;
    std::string Key;
    std::string CA;

    bool empty() const { return BackendURL.empty() && RouterURL.empty() && Cert.empty() && Key.empty() && CA.empty(); }
};

// The whole file; a folder or a failed open or read is an error naming the path.
std::expected<std::string, std::string> readFile(const std::string& path);

// The DNS domain under which the backend hosts are named.
std::string backendDomain();

// Logs in once per process (user login when a user e-mail is known, else the
// service login) and leaves the client in backendClient.
std::expected<void, std::string> connect();

std::expected<CliConfig, std::string> readConfig(const std::string& serverName);
std::expected<std::unique_ptr<solvane::client::Client>, std::string> serviceClient(const std::string& serverName);

// Columns of the terminal on standard input; 80 when there is none.
int TermWidth();

// $NAME and ${NAME} replaced by the environment's values (unset: empty).
std::string expandEnv(const std::string& text);

// Reads one line from standard input with the terminal's echo off.
std::expected<std::string, std::string> readPassword();

}  // namespace vntadmin
