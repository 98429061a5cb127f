#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "resourceid.h"
#include "status.h"
#include "timestamp.h"

namespace api {

// JSON form of one attribute value type. A specialisation gives
//   static std::expected<Json, std::string> write(const T&);
//   static Status read(const Json&, T&);
// JSON null leaves a plain value as it was; the id, list and schedule types
// give null a meaning of their own.
template <class T>
struct JsonCodec;

namespace detail {

inline std::unexpected<std::string> kindError(const Json& value, std::string_view want)
{
    return std::unexpected("cannot read JSON " + std::string(value.type_name()) + " as " + std::string(want));
}

// The failure of reading a value as an integer of the given width; out of
// line, so that readers need not make the JSON writer.
std::unexpected<std::string> integerError(const Json& value, std::size_t bits, bool isSigned);

} // namespace detail

template <>
struct JsonCodec<std::string>
{
    static std::expected<Json, std::string> write(const std::string& v) { return Json(v); }
    static Status read(const Json& j, std::string& v)
    {
        if (j.is_null())
            return {};
        if (!j.is_string())
            return detail::kindError(j, "text");
        v = j.get<std::string>();
        return {};
    }
};

template <>
struct JsonCodec<bool>
{
    static std::expected<Json, std::string> write(bool v) { return Json(v); }
    static Status read(const Json& j, bool& v)
    {
        if (j.is_null())
            return {};
        if (!j.is_boolean())
            return detail::kindError(j, "flag");
        v = j.get<bool>();
        return {};
    }
};

template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct JsonCodec<T>
{
    static std::expected<Json, std::string> write(T v) { return Json(v); }
    static Status read(const Json& j, T& v)
    {
        if (j.is_null())
            return {};
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u <= std::uint64_t(std::numeric_limits<T>::max())) {
                v = T(u);
                return {};
            }
        } else if (j.is_number_integer()) {
            const auto s = j.get<std::int64_t>();
            if (s >= std::int64_t(std::numeric_limits<T>::min())
                && (s < 0 || std::uint64_t(s) <= std::uint64_t(std::numeric_limits<T>::max()))) {
                v = T(s);
                return {};
            }
        }
        return detail::integerError(j, sizeof(T) * 8, std::is_signed_v<T>);
    }
};

template <class E>
    requires std::is_enum_v<E>
struct JsonCodec<E>
{
    using U = std::underlying_type_t<E>;
    static std::expected<Json, std::string> write(E v) { return Json(U(v)); }
    static Status read(const Json& j, E& v)
    {
        U u = U(v);
        auto st = JsonCodec<U>::read(j, u);
        if (st)
            v = E(u);
        return st;
    }
};

template <>
struct JsonCodec<double>
{
    static std::expected<Json, std::string> write(double v);
    static Status read(const Json& j, double& v);
};

template <>
struct JsonCodec<ResourceID>
{
    static std::expected<Json, std::string> write(const ResourceID& v) { return v.toJson(); }
    static Status read(const Json& j, ResourceID& v) { return v.fromJson(j); }
};

template <>
struct JsonCodec<TimeStamp>
{
    static std::expected<Json, std::string> write(const TimeStamp& v);
    static Status read(const Json& j, TimeStamp& v);
};

// A list that was never set (nullopt) is null; a set list is an array.
template <class T>
struct JsonCodec<std::optional<std::vector<T>>>
{
    static std::expected<Json, std::string> write(const std::optional<std::vector<T>>& v)
    {
        if (!v)
            return Json(nullptr);
        Json out = Json::array();
        for (const auto& e : *v) {
            auto j = JsonCodec<T>::write(e);
            if (!j)
                return j;
            out.push_back(std::move(*j));
        }
        return out;
    }
    static Status read(const Json& j, std::optional<std::vector<T>>& v)
    {
        if (j.is_null()) {
            v.reset();
            return {};
        }
        if (!j.is_array())
            return detail::kindError(j, "list");
        std::vector<T> out;
        for (const auto& e : j) {
            T item{};
            if (auto st = JsonCodec<T>::read(e, item); !st)
                return st;
            out.push_back(std::move(item));
        }
        v = std::move(out);
        return {};
    }
};

// A list that is always set: written as an array, null reads as empty.
template <class T>
struct JsonCodec<std::vector<T>>
{
    static std::expected<Json, std::string> write(const std::vector<T>& v)
    {
        return JsonCodec<std::optional<std::vector<T>>>::write(std::optional<std::vector<T>>(v));
    }
    static Status read(const Json& j, std::vector<T>& v)
    {
        std::optional<std::vector<T>> o;
        auto st = JsonCodec<std::optional<std::vector<T>>>::read(j, o);
        if (st)
            v = o.value_or(std::vector<T>{});
        return st;
    }
};

template <class T>
concept JsonCodable = requires(const T& c, T& m, const Json& j) {
    { JsonCodec<T>::write(c) } -> std::same_as<std::expected<Json, std::string>>;
    { JsonCodec<T>::read(j, m) } -> std::same_as<Status>;
};

} // namespace api
