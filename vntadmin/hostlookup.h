#pragma once
#include <cstddef>
#include <expected>
#include <string>

namespace vntadmin {

// What is kept of the tool's output, a few DNS records; refused beyond.
inline constexpr size_t kMaxHostOutputBytes = size_t(64) << 10;

// Runs the system's DNS lookup tool "host" (found through the search path)
// on one host name, with an argument vector and no shell; returns its
// standard output. A name that begins with "-" is refused.
std::expected<std::string, std::string> runHost(const std::string& hostName);

// The organisation's backend host name: short name, "-backend.", backend
// domain; a short name that cannot be a DNS label (letters, digits and
// inner hyphens) is refused.
std::expected<std::string, std::string> orgBackendHost(const std::string& shortName);

// Sets the server name from the DNS lookup of the organisation's backend host.
std::expected<void, std::string> setServerForOrg(const std::string& shortName);

}  // namespace vntadmin
