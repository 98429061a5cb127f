#pragma once
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace opensc {

// Runs one program found on PATH, feeding its input and capturing its output.
class ProcessRunner
{
public:
    // Standard output of the program; error output is discarded. A start
    // failure or a non-zero exit status is the failure.
    static std::expected<std::string, std::string> run(const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       const std::optional<std::string>& input = std::nullopt);
};

}  // namespace opensc
