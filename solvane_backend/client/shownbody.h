#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace solvane::client {

// Bytes of a reply body that messages and logs show at most.
inline constexpr size_t kShownBodyBytes = 4096;

// A reply body as messages and logs show it: whole up to kShownBodyBytes,
// else its first bytes (no character cut in two) and its size.
std::string shownBody(std::string_view body);

}  // namespace solvane::client
