#pragma once

#include <iosfwd>

#include <nlohmann/json_fwd.hpp>

namespace nlohmann {

// How failed checks show a JSON value: its compact text, from one function
// (in jsonapivalidator.cpp, the tests' one source that makes JSON code)
// instead of gtest's element printer made in every test file.
void PrintTo(const ordered_json& value, std::ostream* out);

} // namespace nlohmann
