#include "testhome.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fwtest {
namespace {
std::filesystem::path g_home;

// Where the home goes: a memory file system where there is one, so that what the
// windows' thread writes there (settings synced at a dialog's close, maps) waits on no
// disk the machine shares with other work; else the temporary folder.
std::filesystem::path homeParent()
{
    const std::filesystem::path shm("/dev/shm");
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK | X_OK) == 0)
        return shm;
    return std::filesystem::temp_directory_path();
}
}  // namespace

std::filesystem::path isolateHome()
{
    if (!g_home.empty())
        return g_home;
    std::string tmpl = (homeParent() / "fwtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary home folder");
    g_home = tmpl;
    for (const char* sub : {"config", "data", "cache", "runtime", "Documents"})
        std::filesystem::create_directories(g_home / sub);
    std::filesystem::permissions(g_home / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_home / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_home / "runtime").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (g_home / "Documents").c_str(), 1);
    return g_home;
}

std::filesystem::path testHome()
{
    return isolateHome();
}

void removeHome()
{
    if (g_home.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
    g_home.clear();
}

std::filesystem::path freshDir(const char* prefix)
{
    std::string tmpl = (isolateHome() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return tmpl;
}

}  // namespace fwtest
