#pragma once
#include <cstddef>
#include <expected>
#include <string>

namespace fw {

// The whole content of the regular file at path when it holds at most
// maxBytes, else a message that starts with "open" or "read" and the path.
// A folder, a pipe, a socket or a device (/dev/zero) is refused at once,
// without waiting for a writer or reading; running out of memory is a message too.
std::expected<std::string, std::string> readBoundedFile(const std::string& path, size_t maxBytes);

// Empty when path names a regular file (after links), else the message
// readBoundedFile gives for it: for files that are read piece by piece.
std::string regularFileFault(const std::string& path);

}  // namespace fw
