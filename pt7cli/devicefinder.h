#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace pt7cli {

// Finds the gateway's serial device among the entries of a device folder.
class DeviceFinder
{
public:
    // PT7CLI_DEVICE_DIR, else /dev.
    static std::filesystem::path defaultDir();
    // First entry, in byte order, named like a USB modem: "tty.usbmodem..."
    // (macOS) or "ttyACM..." (Linux).
    static std::expected<std::string, std::string> find(const std::filesystem::path& dir);
};

}  // namespace pt7cli
