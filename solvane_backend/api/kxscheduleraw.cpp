#include "kxscheduleraw.h"

#include "jsoncodec.h"
#include "kxschedulingcodec.h"
#include "kxscheduling.h"

namespace api {

std::expected<std::string, std::string> KXScheduleRaw::MarshalJSON() const
{
    auto schedule = kxsched::KXScheduling::Unmarshal(Text.empty() ? std::string("{}") : Text);
    if (!schedule)
        return std::unexpected(schedule.error());
    return schedule->Marshal();
}

Status KXScheduleRaw::UnmarshalJSON(std::string_view bytes)
{
    const std::string text(bytes);
    auto schedule = kxsched::KXScheduling::Unmarshal(text);
    if (!schedule)
        return std::unexpected(schedule.error());
    Text = text;
    return {};
}

std::expected<Json, std::string> JsonCodec<KXScheduleRaw>::write(const KXScheduleRaw& v)
{
    auto text = v.MarshalJSON();
    if (!text)
        return std::unexpected(text.error());
    Json out = Json::parse(*text, nullptr, false);
    if (out.is_discarded())
        return std::unexpected(std::string("schedule writer gave invalid JSON"));
    return out;
}

Status JsonCodec<KXScheduleRaw>::read(const Json& j, KXScheduleRaw& v)
{
    return v.UnmarshalJSON(j.dump());
}

std::expected<Json, std::string> JsonCodec<kxsched::KXScheduling>::write(const kxsched::KXScheduling& v)
{
    auto text = v.Marshal();
    if (!text)
        return std::unexpected(text.error());
    Json out = Json::parse(*text, nullptr, false);
    if (out.is_discarded())
        return std::unexpected(std::string("schedule writer gave invalid JSON"));
    return out;
}

Status JsonCodec<kxsched::KXScheduling>::read(const Json& j, kxsched::KXScheduling& v)
{
    if (j.is_null())
        return {};
    auto schedule = kxsched::KXScheduling::Unmarshal(j.dump());
    if (!schedule)
        return std::unexpected(schedule.error());
    v = std::move(*schedule);
    return {};
}

} // namespace api
