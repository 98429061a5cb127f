#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kxsched {

// A span of time in nanoseconds; whole seconds in JSON.
struct Duration
{
    std::chrono::nanoseconds value{0};

    // Truncates toward zero.
    nlohmann::json MarshalJSON() const;
    static std::expected<Duration, std::string> UnmarshalJSON(const nlohmann::json& j);

    bool operator==(const Duration&) const = default;
};

}  // namespace kxsched
