#pragma once
#include <cstddef>
#include <expected>
#include <string>

namespace fw {

// The whole content of the file at path when it holds at most maxBytes, else
// a message that starts with "open", "read" and the path. A device or pipe
// without end (/dev/zero) is refused once maxBytes are read; running out of
// memory is a message too.
std::expected<std::string, std::string> readBoundedFile(const std::string& path, size_t maxBytes);

}  // namespace fw
