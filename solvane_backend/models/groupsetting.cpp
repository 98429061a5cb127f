#include "groupsetting.h"

#include "recordschema.h"

namespace models {

const RecordSchema<GroupSetting>& GroupSetting::schema()
{
    static const auto s_schema = RecordSchema<GroupSetting>("group_settings", &GroupSetting::ID)
        .attr("active_level", &GroupSetting::ActiveLevel)
        .attr("vacancy_enabled", &GroupSetting::VacancyEnabled)
        .attr("inactive_level", &GroupSetting::InactiveLevel)
        .attr("vacancy_delay_sec", &GroupSetting::VacancyDelaySec)
        .attr("dh_enabled", &GroupSetting::DHEnabled)
        .attr("updated_at", &GroupSetting::UpdatedAt)
        .rel("group", "groups", &GroupSetting::GroupID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::GroupSetting>;
template struct models::ToOneSetter<models::GroupSetting>;
template const api::RecordOps& api::recordOps<models::GroupSetting>();
