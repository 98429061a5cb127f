#include "jsoncodec.h"

#include <cmath>

namespace api {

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
