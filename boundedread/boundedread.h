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
// readBoundedFile gives for it.
std::string regularFileFault(const std::string& path);

// A regular file open for reading, with its size when it was opened: for
// files that are read piece by piece. The type is checked on the open
// descriptor, so the file read is the file checked.
class OpenFile
{
public:
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    int fd() const { return m_fd; }
    unsigned long long size() const { return m_size; }
    const std::string& path() const { return m_path; }

private:
    friend std::expected<OpenFile, std::string> openRegularFile(const std::string& path);
    OpenFile(int fd, unsigned long long size, std::string path) : m_fd(fd), m_size(size), m_path(std::move(path)) {}
    int m_fd = -1;
    unsigned long long m_size = 0;
    std::string m_path;
};

// Opens path when it names a regular file, else the message readBoundedFile
// gives for it; a pipe is refused without waiting for a writer.
std::expected<OpenFile, std::string> openRegularFile(const std::string& path);

}  // namespace fw
