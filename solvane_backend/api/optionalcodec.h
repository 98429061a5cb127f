#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "jsoncodec.h"
#include "showntext.h"

namespace api {

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
} // namespace detail

// A value that may be unknown: null when unset, else the value's own form.
template <class T>
    requires(!detail::IsVector<T>::value)
struct JsonCodec<std::optional<T>>
{
    static std::expected<Json, std::string> write(const std::optional<T>& v)
    {
        if (!v)
            return Json(nullptr);
        return JsonCodec<T>::write(*v);
    }
    static Status read(const Json& j, std::optional<T>& v)
    {
        if (j.is_null()) {
            v.reset();
            return {};
        }
        T value{};
        if (auto st = readValue(j, value); !st)
            return st;
        v = std::move(value);
        return {};
    }

private:
    // An optional integer also reads from its decimal text.
    static Status readValue(const Json& j, T& value)
    {
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            if (j.is_string()) {
                const auto& s = j.get_ref<const std::string&>();
                auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
                if (ec != std::errc() || end != s.data() + s.size() || s.empty())
                    return std::unexpected("cannot read JSON text \"" + shownText(s) + "\" as an integer");
                return {};
            }
        }
        return JsonCodec<T>::read(j, value);
    }
};

// Any JSON value, kept as it is.
template <>
struct JsonCodec<Json>
{
    static std::expected<Json, std::string> write(const Json& v) { return v; }
    static Status read(const Json& j, Json& v)
    {
        v = j;
        return {};
    }
};

} // namespace api
