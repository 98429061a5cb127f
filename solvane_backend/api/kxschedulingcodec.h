#pragma once

#include "jsoncodec.h"
#include "kxscheduling.h"

namespace api {

// JSON form of a schedule attribute: the schedule's own object form. Null
// leaves the schedule as it was.
template <>
struct JsonCodec<kxsched::KXScheduling>
{
    static std::expected<Json, std::string> write(const kxsched::KXScheduling& v)
    {
        auto text = v.Marshal();
        if (!text)
            return std::unexpected(text.error());
        Json out = Json::parse(*text, nullptr, false);
        if (out.is_discarded())
            return std::unexpected(std::string("schedule writer gave invalid JSON"));
        return out;
    }
    static Status read(const Json& j, kxsched::KXScheduling& v)
    {
        if (j.is_null())
            return {};
        auto schedule = kxsched::KXScheduling::Unmarshal(j.dump());
        if (!schedule)
            return std::unexpected(schedule.error());
        v = std::move(*schedule);
        return {};
    }
};

} // namespace api
