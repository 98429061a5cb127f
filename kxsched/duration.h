#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace kxsched {

// A span of time in nanoseconds; whole seconds in JSON.
struct Duration
{
    std::chrono::nanoseconds value{0};

    // Truncates toward zero.
    nlohmann::json MarshalJSON() const { return static_cast<int64_t>(value.count() / 1000000000); }
    static std::expected<Duration, std::string> UnmarshalJSON(const nlohmann::json& j);

    bool operator==(const Duration&) const = default;
};

inline std::expected<Duration, std::string> Duration::UnmarshalJSON(const nlohmann::json& j)
{
    if (!j.is_number_integer())
        return std::unexpected(std::string("json: cannot unmarshal ") + j.type_name() + " into a duration in seconds");
    constexpr int64_t kMax = INT64_MAX / 1000000000;
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(kMax))
        return std::unexpected(std::string("json: duration out of range"));
    int64_t s = j.get<int64_t>();
    if (s > kMax || s < -kMax)
        return std::unexpected(std::string("json: duration out of range"));
    return Duration{std::chrono::seconds(s)};
}

}  // namespace kxsched
