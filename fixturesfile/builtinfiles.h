#pragma once
#include <optional>
#include <string_view>

namespace fixturesfile {

// Read-only files compiled into the program.
class BuiltinFiles
{
public:
    // The bytes of a built-in file ("fixtures.xml"), or nothing.
    static std::optional<std::string_view> file(std::string_view name);
};

}  // namespace fixturesfile
