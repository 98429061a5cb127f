#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "showntext.h"

namespace solvane::client {

// Bytes of a reply body that messages and logs show at most.
inline constexpr size_t kShownBodyBytes = api::kShownBytes;

// A reply body as messages and logs show it: known secrets masked, then whole
// up to kShownBodyBytes, else its first bytes (no character cut in two, no
// start of a secret at the end) and its size.
std::string shownBody(std::string_view body);

}  // namespace solvane::client
