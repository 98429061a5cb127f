#include "boundedread.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

std::string tooLong(const std::string& path, size_t maxBytes)
{
    return "read " + path + ": longer than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

std::expected<std::string, std::string> readBoundedFile(const std::string& path, size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected("open " + path + ": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) == 0) {
        if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > maxBytes)
            return std::unexpected(tooLong(path, maxBytes));
    }
    try {
        std::string text;
        if (S_ISREG(st.st_mode)) text.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected("read " + path + ": " + std::strerror(errno));
            if (n == 0) return text;
            if (static_cast<size_t>(n) > maxBytes - text.size()) return std::unexpected(tooLong(path, maxBytes));
            text.append(buf, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected("read " + path + ": out of memory");
    }
}

}  // namespace fw
