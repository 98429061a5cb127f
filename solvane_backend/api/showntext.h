#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace api {

// Bytes of a text from a reply that messages and logs show at most.
inline constexpr size_t kShownBytes = 4096;

// The first bytes of text, at most `bytes`, no character cut in two.
std::string_view headOf(std::string_view text, size_t bytes = kShownBytes);
// What follows a cut text: the size of the whole.
std::string cutMark(size_t size);
// A text from a reply as messages show it: whole up to kShownBytes, else its
// head and its size.
std::string shownText(std::string_view text);

}  // namespace api
