#pragma once
#include <iosfwd>

#include <nlohmann/json_fwd.hpp>

namespace nlohmann {

// Test failures show JSON values as their text.
void PrintTo(const json& value, std::ostream* os);
void PrintTo(const ordered_json& value, std::ostream* os);

}  // namespace nlohmann
