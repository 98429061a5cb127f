#include "jsoncodec.h"

#include <cmath>

namespace api {

std::unexpected<std::string> detail::integerError(const Json& j, std::size_t bits, bool isSigned)
{
    return std::unexpected("cannot read JSON " + (j.is_number() ? j.dump() : std::string(j.type_name())) + " as a "
                           + std::to_string(bits) + "-bit " + (isSigned ? "integer" : "unsigned integer"));
}

std::expected<Json, std::string> JsonCodec<double>::write(double v)
{
    if (!std::isfinite(v))
        return std::unexpected("cannot write " + std::to_string(v) + " as a JSON number");
    // Whole numbers go out without a fraction, as in "1" rather than "1.0".
    if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0 && !(v == 0 && std::signbit(v)))
        return Json(std::int64_t(v));
    return Json(v);
}

Status JsonCodec<double>::read(const Json& j, double& v)
{
    if (j.is_null())
        return {};
    if (!j.is_number())
        return detail::kindError(j, "number");
    v = j.get<double>();
    return {};
}

std::expected<Json, std::string> JsonCodec<TimeStamp>::write(const TimeStamp& v)
{
    // Four-digit years only, so that the text reads back.
    const std::int64_t local = v.seconds + v.offsetSeconds;
    if (local < -62167219200 || local >= 253402300800)
        return std::unexpected(std::string("time stamp year outside of range [0,9999]"));
    return Json(v.toRfc3339());
}

Status JsonCodec<TimeStamp>::read(const Json& j, TimeStamp& v)
{
    if (j.is_null())
        return {};
    if (!j.is_string())
        return detail::kindError(j, "time stamp");
    auto t = TimeStamp::fromRfc3339(j.get_ref<const std::string&>());
    if (!t)
        return std::unexpected(t.error());
    v = *t;
    return {};
}

} // namespace api
