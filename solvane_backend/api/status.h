#pragma once

#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace api {

// Outcome of an operation that returns nothing but may fail with a text.
using Status = std::expected<void, std::string>;

// JSON value as the backend library reads and writes it (keys keep their order).
using Json = nlohmann::ordered_json;

} // namespace api
