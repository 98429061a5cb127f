/*
 * Finds and reads the PIN file. The file is opened first and then checked through its descriptor,
 * so the checks and the read concern the same file even if the path is replaced meanwhile. Errors
 * name the path but not the content.
 */
#include "pinfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace opensc {

std::filesystem::path PinFile::defaultPath()
{
    // A variable that is set but empty counts as unset, here and for XDG_CONFIG_HOME.
    if (const char* p = std::getenv("PT7CLI_PIN_FILE"); p && *p) return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::filesystem::path(x) / "pt7cli" / "pin";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".config" / "pt7cli" / "pin";
}

std::expected<std::string, std::string> PinFile::read(const std::filesystem::path& path)
{
    const std::string where = "PIN file " + path.string();
    // Non-blocking, so that a named pipe is refused by the check below instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // A symbolic link as the last path component also ends here, because of O_NOFOLLOW.
    if (fd < 0) return std::unexpected(where + ": " + std::strerror(errno));
    struct stat st{};
    std::string text;
    std::string error;
    if (::fstat(fd, &st) != 0) {
        error = where + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = where + ": not a regular file";
    } else if (st.st_uid != ::geteuid()) {
        error = where + ": not owned by the current user";
    } else if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        error = where + ": others may access it; allow only its owner (chmod 600)";
    } else {
        char buf[256];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 4096) text.append(buf, static_cast<size_t>(n));
        if (n < 0) error = where + ": " + std::strerror(errno);
    }
    ::close(fd);
    if (!error.empty()) return std::unexpected(error);
    // Without a newline, find returns npos and the whole text is kept.
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // A file whose first line is blank is refused too, even if more lines follow.
    if (text.empty()) return std::unexpected(where + ": empty");
    return text;
}

}  // namespace opensc
