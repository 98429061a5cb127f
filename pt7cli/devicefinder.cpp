#include "devicefinder.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pt7cli {

std::filesystem::path DeviceFinder::defaultDir()
{
    if (const char* d = std::getenv("PT7CLI_DEVICE_DIR"); d && *d) return d;
    return "/dev";
}

std::expected<std::string, std::string> DeviceFinder::find(const std::filesystem::path& dir)
{
    // Fieldwright looks for the first sentence; the rest says where to look.
    const std::string notFound = "USB device could not be found: no tty.usbmodem* or ttyACM* entry in " +
                                 dir.string() + " (PT7CLI_DEVICE_DIR names another folder)";
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return std::unexpected(notFound);
    for (const auto& entry : it) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (name.find("tty.usbmodem") != std::string::npos || name.starts_with("ttyACM"))
            return (dir / name).string();
    }
    return std::unexpected(notFound);
}

}  // namespace pt7cli
