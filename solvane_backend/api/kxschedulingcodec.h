#pragma once

#include "jsoncodec.h"
#include "kxscheduling.h"

namespace api {

// JSON form of a schedule attribute: the schedule's own object form. Null
// leaves the schedule as it was. Defined in kxscheduleraw.cpp.
template <>
struct JsonCodec<kxsched::KXScheduling>
{
    static std::expected<Json, std::string> write(const kxsched::KXScheduling& v);
    static Status read(const Json& j, kxsched::KXScheduling& v);
};

} // namespace api
