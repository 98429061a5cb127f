#pragma once

#include <expected>
#include <optional>
#include <string>

#include "apierror.h"
#include "resourceid.h"
#include "srvquery.h"

namespace db {
class Executor;
}

namespace models {
struct Group;
struct GroupSetting;
struct GroupSetbackSetting;
struct GroupSceneSetting;
struct GroupOverride;
struct GroupPermission;
struct Scene;
} // namespace models

namespace srv {

template <class R>
using Found = std::expected<std::optional<R>, std::string>;
using Done = std::expected<void, std::string>;

// What a group follows: its own row, else its parent's, else the nearest
// ancestor's. `ex` is the transaction to read in, or none for the handle.
Found<models::GroupSetting> EffectiveSetting(const models::Group& g, db::Executor* ex = nullptr);
Found<models::GroupSetbackSetting> EffectiveSetbackSetting(const models::Group& g, db::Executor* ex = nullptr);
Found<models::GroupOverride> EffectiveOverride(const models::Group& g, db::Executor* ex = nullptr);
// Fails when the scene does not exist.
Found<models::GroupSceneSetting> EffectiveSceneSetting(const models::Group& g, const api::ResourceID& sceneID,
                                                       db::Executor* ex = nullptr);

// A copy of the row for each direct child of the group.
Done CopySettingToChildren(const models::Group& g, db::Executor& tx, const models::GroupSetting& s);
Done CopySetbackSettingToChildren(const models::Group& g, db::Executor& tx, const models::GroupSetbackSetting& s);
Done CopySceneSettingToChildren(const models::Group& g, db::Executor& tx, const models::GroupSceneSetting& s);

// Deletes the rows of the group and of all its descendants.
Done ClearSettings(const models::Group& g, db::Executor& tx);
Done ClearSetbackSettings(const models::Group& g, db::Executor& tx);
Done ClearSceneSettings(const models::Group& g, const api::ResourceID& sceneID, db::Executor& tx);

// Gives a group that resolves to no setting, setback setting or scene
// setting of an applying scene the default rows.
Done FixupNoChildren(const models::Group& g, db::Executor& tx);

// Child ids and effective setting, setback setting and override ids.
Done LoadReferences(models::Group& g);

// Pushes the row that governs the group down onto every branch off its line
// of descent and deletes it; the group must hold no row of its own yet.
Done FixupParentSettings(const api::ResourceID& groupID, db::Executor& tx);
Done FixupParentSetbackSettings(const api::ResourceID& groupID, db::Executor& tx);
Done FixupParentSceneSettings(const models::GroupSceneSetting& s, db::Executor& tx);
// Deletes the rows of all the group's descendants (not the group's own).
Done ClearChildSettings(const api::ResourceID& groupID, db::Executor& tx);
Done ClearChildSetbackSettings(const api::ResourceID& groupID, db::Executor& tx);
Done ClearChildSceneSettings(const models::GroupSceneSetting& s, db::Executor& tx);

api::Errors Validate(const models::GroupSetting& s);
api::Errors Validate(const models::GroupSetbackSetting& s);
api::Errors Validate(const models::GroupSceneSetting& s);
api::Errors Validate(const models::GroupOverride& s);
api::Errors Validate(const models::GroupPermission& s);
api::Errors Validate(const models::Scene& s);

Listed<models::GroupSetting> AuthScopedIndex(const models::GroupSetting&, QueryParams& params, const AuthParams& auth);
Listed<models::GroupSetbackSetting> AuthScopedIndex(const models::GroupSetbackSetting&, QueryParams& params,
                                                    const AuthParams& auth);
Listed<models::GroupSceneSetting> AuthScopedIndex(const models::GroupSceneSetting&, QueryParams& params,
                                                  const AuthParams& auth);
Listed<models::GroupOverride> AuthScopedIndex(const models::GroupOverride&, QueryParams& params, const AuthParams& auth);
Listed<models::GroupPermission> AuthScopedIndex(const models::GroupPermission&, QueryParams& params,
                                                const AuthParams& auth);
Listed<models::Scene> AuthScopedIndex(const models::Scene&, QueryParams& params, const AuthParams& auth);

// Owners through the row's group (the permission's organisation through its user).
std::expected<api::ResourceID, std::string> AuthOrgID(const models::GroupSetting& s);
std::expected<api::ResourceID, std::string> AuthSiteID(const models::GroupSetting& s);
std::expected<api::ResourceID, std::string> AuthOrgID(const models::GroupSetbackSetting& s);
std::expected<api::ResourceID, std::string> AuthSiteID(const models::GroupSetbackSetting& s);
std::expected<api::ResourceID, std::string> AuthOrgID(const models::GroupSceneSetting& s);
std::expected<api::ResourceID, std::string> AuthSiteID(const models::GroupSceneSetting& s);
std::expected<api::ResourceID, std::string> AuthOrgID(const models::GroupOverride& s);
std::expected<api::ResourceID, std::string> AuthSiteID(const models::GroupOverride& s);
std::expected<api::ResourceID, std::string> AuthOrgID(const models::GroupPermission& s);
std::expected<api::ResourceID, std::string> AuthSiteID(const models::GroupPermission& s);
std::expected<api::ResourceID, std::string> AuthOrgID(const models::Scene& s);
std::expected<api::ResourceID, std::string> AuthSiteID(const models::Scene& s);

Done LoadReferences(models::Scene& s);

} // namespace srv
