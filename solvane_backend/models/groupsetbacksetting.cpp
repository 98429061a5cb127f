#include "groupsetbacksetting.h"

#include "recordschema.h"

namespace models {

const RecordSchema<GroupSetbackSetting>& GroupSetbackSetting::schema()
{
    static const auto s_schema = RecordSchema<GroupSetbackSetting>("group_setback_settings", &GroupSetbackSetting::ID)
        .attr("enabled", &GroupSetbackSetting::Enabled)
        .attr("active_level", &GroupSetbackSetting::ActiveLevel)
        .attr("vacancy_enabled", &GroupSetbackSetting::VacancyEnabled)
        .attr("inactive_level", &GroupSetbackSetting::InactiveLevel)
        .attr("vacancy_delay_sec", &GroupSetbackSetting::VacancyDelaySec)
        .attr("dh_enabled", &GroupSetbackSetting::DHEnabled)
        .attr("mode", &GroupSetbackSetting::Mode)
        .attr("delay_sec", &GroupSetbackSetting::DelaySec)
        .attr("cancel_count", &GroupSetbackSetting::CancelCount)
        .attr("repeat_weekdays", &GroupSetbackSetting::RepeatWeekdays)
        .attr("schedule_type", &GroupSetbackSetting::ScheduleType)
        .attr("on_at_sunset", &GroupSetbackSetting::OnAtSunset)
        .attr("on_at_offset", &GroupSetbackSetting::OnAtOffset)
        .attr("off_at_sunset", &GroupSetbackSetting::OffAtSunset)
        .attr("off_at_offset", &GroupSetbackSetting::OffAtOffset)
        .attr("on_at_hour", &GroupSetbackSetting::OnAtHour)
        .attr("on_at_minute", &GroupSetbackSetting::OnAtMinute)
        .attr("on_for_duration_sec", &GroupSetbackSetting::OnForDurationSec)
        .attr("off_at_hour", &GroupSetbackSetting::OffAtHour)
        .attr("off_at_minute", &GroupSetbackSetting::OffAtMinute)
        .attr("updated_at", &GroupSetbackSetting::UpdatedAt)
        .rel("group", "groups", &GroupSetbackSetting::GroupID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::GroupSetbackSetting>;
template struct models::ToOneSetter<models::GroupSetbackSetting>;
template const api::RecordOps& api::recordOps<models::GroupSetbackSetting>();
