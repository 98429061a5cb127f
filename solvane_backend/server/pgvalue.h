#pragma once

#include <charconv>
#include <concepts>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "pgdb.h"
#include "resourceid.h"
#include "timestamp.h"

namespace db {

// A column value as libpq hands it over: nullopt for NULL.
using Cell = std::optional<std::string_view>;
using ReadStatus = std::expected<void, std::string>;

// How a field travels to and from a column in PostgreSQL's text form. Scalars
// have their own forms; any other type with a JSON form goes as JSON text,
// compiled once for the field types the tables use (jsonforms.cpp).
template <class T>
struct PgCodec
{
    static Value write(const T& v);
    static ReadStatus read(Cell c, T& v);
};

ReadStatus readJsonText(Cell c, api::Json& out);

template <>
struct PgCodec<std::string>
{
    static Value write(const std::string& v) { return v; }
    static ReadStatus read(Cell c, std::string& v)
    {
        v = c ? std::string(*c) : std::string();
        return {};
    }
};

template <>
struct PgCodec<bool>
{
    static Value write(bool v) { return std::string(v ? "true" : "false"); }
    static ReadStatus read(Cell c, bool& v);
};

template <class T>
    requires(std::is_integral_v<T> && !std::same_as<T, bool>) || std::is_enum_v<T>
struct PgCodec<T>
{
    using Number = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    static Value write(T v) { return std::to_string(static_cast<std::conditional_t<std::is_signed_v<Number>, long long, unsigned long long>>(v)); }
    static ReadStatus read(Cell c, T& v)
    {
        if (!c) {
            v = T{};
            return {};
        }
        Number n{};
        auto [end, ec] = std::from_chars(c->data(), c->data() + c->size(), n);
        if (ec != std::errc() || end != c->data() + c->size())
            return std::unexpected("converting \"" + std::string(*c) + "\" to an integer");
        v = static_cast<T>(n);
        return {};
    }
};

template <>
struct PgCodec<double>
{
    static Value write(double v);
    static ReadStatus read(Cell c, double& v);
};

template <>
struct PgCodec<api::ResourceID>
{
    static Value write(const api::ResourceID& v)
    {
        if (!v.Valid)
            return std::nullopt;
        return std::to_string(v.Int64);
    }
    static ReadStatus read(Cell c, api::ResourceID& v);
};

template <>
struct PgCodec<api::TimeStamp>
{
    static Value write(const api::TimeStamp& v) { return v.toRfc3339(); }
    static ReadStatus read(Cell c, api::TimeStamp& v);
};

template <class T>
struct PgCodec<std::optional<T>>
{
    static Value write(const std::optional<T>& v) { return v ? PgCodec<T>::write(*v) : std::nullopt; }
    static ReadStatus read(Cell c, std::optional<T>& v)
    {
        if (!c) {
            v.reset();
            return {};
        }
        T inner{};
        if (auto st = PgCodec<T>::read(c, inner); !st)
            return st;
        v = std::move(inner);
        return {};
    }
};

// Arrays of scalars ("{t,f}", "{1,2}"); elements are numbers or truth values.
template <class T>
    requires std::same_as<T, bool> || std::is_integral_v<T>
struct PgCodec<std::vector<T>>
{
    static Value write(const std::vector<T>& v)
    {
        std::string out = "{";
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                out += ",";
            out += *PgCodec<T>::write(v[i]);
        }
        return out + "}";
    }
    static ReadStatus read(Cell c, std::vector<T>& v)
    {
        v.clear();
        if (!c)
            return {};
        std::string_view s = *c;
        if (s.size() < 2 || s.front() != '{' || s.back() != '}')
            return std::unexpected("converting \"" + std::string(s) + "\" to an array");
        s = s.substr(1, s.size() - 2);
        while (!s.empty()) {
            const auto comma = s.find(',');
            T item{};
            if (auto st = PgCodec<T>::read(s.substr(0, comma), item); !st)
                return st;
            v.push_back(item);
            if (comma == std::string_view::npos)
                break;
            s.remove_prefix(comma + 1);
        }
        return {};
    }
};

// A statement argument from a field value or a literal.
template <class T>
Value toValue(const T& v)
{
    if constexpr (std::is_convertible_v<const T&, std::string_view> && !std::same_as<T, std::nullptr_t>)
        return std::string(std::string_view(v));
    else
        return PgCodec<T>::write(v);
}

inline Value toValue(const Value& v) { return v; }
inline Value toValue(std::nullptr_t) { return std::nullopt; }

} // namespace db
