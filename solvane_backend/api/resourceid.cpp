#include "resourceid.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>

#include "jsonapi.h"

namespace api {

namespace {

constexpr std::string_view kAlphabet = "123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";

constexpr std::array<std::int8_t, 256> makeTable()
{
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}

constexpr auto kTable = makeTable();

bool isNullWord(std::string_view text)
{
    constexpr std::string_view word = "null";
    return text.size() == word.size()
        && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

// Decodes base 58 without the empty-text and "null" rules.
std::expected<std::int64_t, std::string> decode(std::string_view text)
{
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int digit = kTable[static_cast<unsigned char>(text[i])];
        if (digit < 0)
            return std::unexpected("illegal base58 data at input byte " + std::to_string(i));
        if (value > (max - std::uint64_t(digit)) / 58)
            return std::unexpected("base58 value too large at input byte " + std::to_string(i));
        value = value * 58 + std::uint64_t(digit);
    }
    // Values above the largest int64 keep their 64 bits as a negative number.
    return static_cast<std::int64_t>(value);
}

} // namespace

std::string ResourceID::String() const
{
    if (!Valid)
        return "null";
    std::string out;
    for (std::int64_t n = Int64; n > 0; n /= 58)
        out.push_back(kAlphabet[std::size_t(n % 58)]);
    std::reverse(out.begin(), out.end());
    return out;
}

Json ResourceID::toJson() const
{
    return Valid ? Json(String()) : Json(nullptr);
}

std::string ResourceID::MarshalJSON() const
{
    // The id text is plain ASCII, so the writer's UTF-8 repair never applies.
    return JsonApi::dump(toJson());
}

Status ResourceID::fromJson(const Json& value)
{
    *this = ResourceID{};
    if (value.is_null())
        return {};
    if (!value.is_string())
        return std::unexpected(std::string("cannot read JSON ") + value.type_name() + " as ResourceID");
    const auto& text = value.get_ref<const std::string&>();
    if (isNullWord(text))
        return {};
    // An unreadable id string is an unset identifier, not an error.
    if (auto n = decode(text))
        *this = ResourceID::of(*n);
    return {};
}

Status ResourceID::UnmarshalJSON(std::string_view bytes)
{
    const auto value = JsonApi::parse(bytes);
    if (!value) {
        *this = ResourceID{};
        return std::unexpected(std::string("invalid JSON for ResourceID"));
    }
    return fromJson(*value);
}

std::expected<ResourceID, std::string> ResourceIDFromString(std::string_view text)
{
    if (text.empty() || isNullWord(text))
        return ResourceID{};
    auto n = decode(text);
    if (!n)
        return std::unexpected(n.error());
    return ResourceID::of(*n);
}

} // namespace api
