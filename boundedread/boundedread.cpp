/*
 * Opens a path as a regular file and reads it whole under a byte limit, returning failures as
 * messages. readBoundedFile goes through openRegularFile, whose OpenFile owns the descriptor and
 * closes it on each way out. regularFileFault asks by name without opening, and shares the wording
 * of notRegular with the open.
 */
#include "boundedread.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

std::string tooLong(const std::string& path, size_t maxBytes)
{
    return "read " + path + ": longer than " + std::to_string(maxBytes) + " bytes";
}

const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a file";
}

std::string notRegular(const std::string& path, mode_t mode)
{
    return "read " + path + ": not a regular file (" + kindOf(mode) + ")";
}

}  // namespace

std::string regularFileFault(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return "open " + path + ": " + std::strerror(errno);
    return S_ISREG(st.st_mode) ? std::string() : notRegular(path, st.st_mode);
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
OpenFile::OpenFile(OpenFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_path(std::move(other.m_path))
{
}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept
{
    // Without this test, moving onto itself would close the descriptor and then keep its number.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_path = std::move(other.m_path);
    }
    return *this;
}

OpenFile::~OpenFile()
{
    if (m_fd >= 0) ::close(m_fd);
}

std::expected<OpenFile, std::string> openRegularFile(const std::string& path)
{
    // Without O_NONBLOCK the open of a pipe would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected("open " + path + ": " + std::strerror(errno));
    // Owned from here on, so the early returns below close fd too.
    OpenFile file(fd, 0, path);
    struct stat st{};
    if (::fstat(fd, &st) != 0) return std::unexpected("read " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(notRegular(path, st.st_mode));
    file.m_size = static_cast<unsigned long long>(st.st_size);
    return file;
}

std::expected<std::string, std::string> readBoundedFile(const std::string& path, size_t maxBytes)
{
    auto file = openRegularFile(path);
    if (!file) return std::unexpected(file.error());
    const int fd = file->fd();
    // A file already too long is refused before memory is reserved for it.
    if (file->size() > maxBytes) return std::unexpected(tooLong(path, maxBytes));
    try {
        std::string text;
        text.reserve(static_cast<size_t>(file->size()));
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // A signal can interrupt the read before any byte arrives; that is no failure, so it
            // is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected("read " + path + ": " + std::strerror(errno));
            if (n == 0) return text;
            // The file may grow while it is read.
            if (static_cast<size_t>(n) > maxBytes - text.size()) return std::unexpected(tooLong(path, maxBytes));
            // The check above keeps text.size() within maxBytes, so its subtraction cannot wrap:
            // with a limit of 8 and 5 bytes held, a read of 4 exceeds the 3 left and is refused.
            text.append(buf, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected("read " + path + ": out of memory");
    }
}

}  // namespace fw
