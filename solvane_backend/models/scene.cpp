#include "scene.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Scene>& Scene::schema()
{
    static const auto s_schema = RecordSchema<Scene>("scenes", &Scene::ID)
        .attr("name", &Scene::Name)
        .attr("vacancy_enabled", &Scene::VacancyEnabled)
        .attr("vacancy_timeout_sec", &Scene::VacancyTimeoutSec)
        .attr("updated_at", &Scene::UpdatedAt)
        .rel("group", "groups", &Scene::GroupID, api::RelationshipKind::ToOne)
        .rel("group_scene_settings", "group_scene_settings", &Scene::GroupSceneSettingIDs, api::RelationshipKind::ToMany)
        .rel("keypad_buttons", "keypad_buttons", &Scene::KeypadButtonIDs, api::RelationshipKind::ToMany);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Scene>;
template struct models::ToOneSetter<models::Scene>;
template struct models::ToManySetter<models::Scene>;
template const api::RecordOps& api::recordOps<models::Scene>();
