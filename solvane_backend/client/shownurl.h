#pragma once
#include <string>

namespace solvane::client {

// The address as messages and logs show it: a user or password becomes "***".
std::string shownUrl(const std::string& url);
// Plain http to a host that is not a loopback one (127.0.0.0/8, ::1, localhost).
bool isPlainHttpToRemote(const std::string& url);

}  // namespace solvane::client
