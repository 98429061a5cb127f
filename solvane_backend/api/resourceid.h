#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "status.h"

namespace api {

// Identifier of a backend record: a 64-bit number with a validity flag,
// carried in text as base 58 and "null" when unset.
struct ResourceID
{
    std::int64_t Int64 = 0;
    bool Valid = false;

    static constexpr ResourceID of(std::int64_t n) { return ResourceID{n, true}; }

    // "null" when unset, the empty text for a number of 0 or below.
    std::string String() const;

    // JSON form as text: null when unset, else the text form as a JSON string.
    std::string MarshalJSON() const;
    // Reads one JSON value given as text; fails only on a value that is not a
    // string or null (the identifier is then unset).
    Status UnmarshalJSON(std::string_view bytes);

    Json toJson() const;
    Status fromJson(const Json& value);

    bool operator==(const ResourceID&) const = default;
};

// Parses the text form. The empty text and "null" in any case give an unset
// identifier. A value that does not fit in 64 bits is refused.
std::expected<ResourceID, std::string> ResourceIDFromString(std::string_view text);

} // namespace api

template <>
struct std::hash<api::ResourceID>
{
    std::size_t operator()(const api::ResourceID& id) const noexcept
    {
        return std::hash<std::int64_t>()(id.Int64) ^ (id.Valid ? 0x9e3779b97f4a7c15ULL : 0);
    }
};
