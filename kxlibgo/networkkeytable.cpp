#include "networkkeytable.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kxlibgo {

namespace {

std::mutex s_mutex;
bool s_loaded = false;

bool isKeyLine(const std::string& line)
{
    if (line.size() != 32)
        return false;
    for (char c : line)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

std::filesystem::path NetworkKeyTable::defaultPath()
{
    if (const char* p = std::getenv("VNTADMIN_NETWORK_KEYS"); p && *p)
        return p;
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".config";
    return base / "Vantora Software" / "network_keys";
}

std::expected<NetworkKeyTable::Keys, std::string> NetworkKeyTable::load(const std::filesystem::path& path)
{
    // Non-blocking, so that a named pipe is refused by the check below instead of waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected("cannot open network key file " + path.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected("network key file " + path.string() + " is not a regular file");
    }
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        return std::unexpected("network key file " + path.string() + " must be readable by its owner only (mode 0600)");
    }
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 65536)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);

    Keys keys;
    keys[0] = std::string(32, '0');
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        pos = eol == std::string::npos ? text.size() : eol + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        if (line.empty())
            continue;
        if (!isKeyLine(line) || count == 16)
            return std::unexpected("network key file " + path.string() + ": line " + std::to_string(count + 1) +
                                   " is not one key of 32 hexadecimal digits");
        keys[++count] = line;
    }
    if (count != 16)
        return std::unexpected("network key file " + path.string() + " holds " + std::to_string(count) +
                               " keys, 16 expected");
    return keys;
}

NetworkKeyTable::Keys& NetworkKeyTable::table()
{
    static Keys s_keys = [] {
        Keys k;
        k[0] = std::string(32, '0');
        return k;
    }();
    return s_keys;
}

const NetworkKeyTable::Keys& NetworkKeyTable::encryptionKeys()
{
    std::lock_guard lock(s_mutex);
    if (!s_loaded) {
        s_loaded = true;
        if (auto k = load(defaultPath()))
            table() = *k;
    }
    return table();
}

void NetworkKeyTable::install(const Keys& keys)
{
    std::lock_guard lock(s_mutex);
    s_loaded = true;
    table() = keys;
}

}  // namespace kxlibgo
