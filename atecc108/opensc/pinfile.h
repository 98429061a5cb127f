#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace opensc {

// The smart-card PIN from a file that only its owner may read.
class PinFile
{
public:
    // PT7CLI_PIN_FILE, else pt7cli/pin in the user's configuration folder.
    static std::filesystem::path defaultPath();
    // First line of the file; refuses a file that others can read.
    static std::expected<std::string, std::string> read(const std::filesystem::path& path);
};

}  // namespace opensc
