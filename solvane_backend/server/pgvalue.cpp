#include "pgvalue.h"

#include <cmath>

#include "jsoncodec.h"
#include "kxschedulingcodec.h"
#include "nodeattributes.h"

namespace db {

ReadStatus readJsonText(Cell c, api::Json& out)
{
    if (!c) {
        out = nullptr;
        return {};
    }
    out = api::Json::parse(c->begin(), c->end(), nullptr, false);
    if (out.is_discarded())
        return std::unexpected("column holds no JSON: " + std::string(*c));
    return {};
}

ReadStatus PgCodec<bool>::read(Cell c, bool& v)
{
    if (!c) {
        v = false;
        return {};
    }
    if (*c == "t" || *c == "true") {
        v = true;
        return {};
    }
    if (*c == "f" || *c == "false") {
        v = false;
        return {};
    }
    return std::unexpected("converting \"" + std::string(*c) + "\" to a bool");
}

Value PgCodec<double>::write(double v)
{
    if (std::isnan(v))
        return std::string("NaN");
    if (std::isinf(v))
        return std::string(v > 0 ? "Infinity" : "-Infinity");
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

ReadStatus PgCodec<double>::read(Cell c, double& v)
{
    if (!c) {
        v = 0;
        return {};
    }
    if (*c == "NaN") {
        v = std::nan("");
        return {};
    }
    if (*c == "Infinity" || *c == "-Infinity") {
        v = (*c)[0] == '-' ? -INFINITY : INFINITY;
        return {};
    }
    auto [end, ec] = std::from_chars(c->data(), c->data() + c->size(), v);
    if (ec != std::errc() || end != c->data() + c->size())
        return std::unexpected("converting \"" + std::string(*c) + "\" to a float");
    return {};
}

ReadStatus PgCodec<api::ResourceID>::read(Cell c, api::ResourceID& v)
{
    if (!c) {
        v = {};
        return {};
    }
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(c->data(), c->data() + c->size(), n);
    if (ec != std::errc() || end != c->data() + c->size())
        return std::unexpected("Assert to int64 failed: " + std::string(*c));
    v = api::ResourceID::of(n);
    return {};
}

// PostgreSQL writes a timestamptz as "2026-12-17 02:35:47.123456+00" (the
// session runs in UTC); offsets may carry minutes ("+05:30").
ReadStatus PgCodec<api::TimeStamp>::read(Cell c, api::TimeStamp& v)
{
    if (!c) {
        v = {};
        return {};
    }
    std::string s(*c);
    if (s.size() > 10 && s[10] == ' ')
        s[10] = 'T';
    const auto sign = s.find_last_of("+-");
    if (sign != std::string::npos && sign > 18) {
        const std::string zone = s.substr(sign + 1);
        if (zone == "00" || zone == "00:00")
            s = s.substr(0, sign) + "Z";
        else if (zone.size() == 2)
            s += ":00";
    }
    auto t = api::TimeStamp::fromRfc3339(s);
    if (!t)
        return std::unexpected(t.error());
    v = *t;
    return {};
}

} // namespace db

namespace db {

template <class T>
Value PgCodec<T>::write(const T& v)
{
    auto j = api::JsonCodec<T>::write(v);
    if (!j)
        return std::nullopt;
    return j->dump();
}

template <class T>
ReadStatus PgCodec<T>::read(Cell c, T& v)
{
    api::Json j;
    if (auto st = readJsonText(c, j); !st)
        return st;
    return api::JsonCodec<T>::read(j, v);
}

// The JSON-form field types of the tables.
template struct PgCodec<api::NodeAttributes>;
template struct PgCodec<kxsched::KXScheduling>;

} // namespace db
