#include "pgvalue.h"

#include <cmath>

namespace db {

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
