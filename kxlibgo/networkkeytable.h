#pragma once
#include <array>
#include <expected>
#include <filesystem>
#include <string>

namespace kxlibgo {

// The 17 network keys: entry 0 all zeros, entries 1-16 read from the
// installation's key file, one key of 32 hexadecimal digits per line.
class NetworkKeyTable
{
public:
    using Keys = std::array<std::string, 17>;

    // VNTADMIN_NETWORK_KEYS when set, else "Vantora Software/network_keys" in the
    // per-user configuration folder.
    static std::filesystem::path defaultPath();

    // Reads a key file; refused unless it is a regular file that only its owner can read.
    static std::expected<Keys, std::string> load(const std::filesystem::path& path);

    // The process-wide table, read from defaultPath() on first use. Without a
    // usable key file, entries 1-16 stay empty.
    static const Keys& encryptionKeys();

    // Replaces the process-wide table.
    static void install(const Keys& keys);

private:
    static Keys& table();
};

}  // namespace kxlibgo
