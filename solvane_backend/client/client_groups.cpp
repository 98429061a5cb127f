// Resource calls of the groups, their permissions and settings.
#include "client.h"
#include "clientlogger.h"
#include "genericops.h"
#include "records.h"

namespace solvane::client {

namespace {
SB_PATH_ID(groupPathID, "groups")
SB_PATH_ID(groupPermissionPathID, "group_permissions")
SB_PATH_ID(groupSettingPathID, "group_settings")
SB_PATH_ID(groupSetbackSettingPathID, "group_setback_settings")
SB_PATH_ID(groupOverridePathID, "group_overrides")
SB_PATH_ID(groupSceneSettingPathID, "group_scene_settings")
}  // namespace

SB_LIST_DEF(models::Group, GetGroups, "groups")
SB_ONE_DEF(models::Group, Group, groupPathID)
SB_CACHED_DEF(models::Group, Group, "group-%s")

Result<std::vector<models::Group>> Client::GetGroupChildren(const std::string& id)
{
    return listOf<models::Group>("GetGroups", "groups", {{"child_of", {id}}});
}

Result<std::vector<models::Group>> Client::GetGroupDirectChildren(const std::string& id)
{
    return listOf<models::Group>("GetGroups", "groups", {{"parent_id", {id}}});
}

Result<std::vector<models::Group>> Client::GetGroupLeafChildren(const std::string& id)
{
    return listOf<models::Group>("GetGroups", "groups", {{"leaf_child_of", {id}}});
}

Result<std::vector<std::string>> Client::GetGroupChildIDs(const std::string& id)
{
    Result<std::vector<models::Group>> groups = GetGroupChildren(id);
    if (!groups) {
        log().error("GetGroups", {{"func", "GetGroupChildIDs"}, {"group_id", id}, {"err", groups.error().message()}});
        return std::unexpected(groups.error());
    }
    std::vector<std::string> ids;
    for (const models::Group& g : *groups)
        ids.push_back(g.GetID());
    return ids;
}

Result<std::map<std::string, models::Group>> Client::BuildGroupMap()
{
    Result<std::vector<models::Group>> groups = listOf<models::Group>("GetGroups", "groups", {});
    if (!groups) {
        log().error("GetGroups", {{"func", "BuildGroupMap"}, {"err", groups.error().message()}});
        return std::unexpected(groups.error());
    }
    std::map<std::string, models::Group> out;
    for (models::Group& g : *groups)
        out[g.GetID()] = std::move(g);
    return out;
}

SB_LIST_DEF(models::GroupPermission, GetGroupPermissions, "group_permissions")
SB_ONE_DEF(models::GroupPermission, GroupPermission, groupPermissionPathID)
SB_CACHED_DEF(models::GroupPermission, GroupPermission, "group_permission-%s")
SB_WRITE_DEF(models::GroupPermission, GroupPermission, "group_permissions", groupPermissionPathID)

SB_LIST_DEF(models::GroupSetting, GetGroupSettings, "group_settings")
SB_ONE_DEF(models::GroupSetting, GroupSetting, groupSettingPathID)
SB_LIST_DEF(models::GroupSetbackSetting, GetGroupSetbackSettings, "group_setback_settings")
SB_ONE_DEF(models::GroupSetbackSetting, GroupSetbackSetting, groupSetbackSettingPathID)
SB_LIST_DEF(models::GroupOverride, GetGroupOverrides, "group_overrides")
SB_ONE_DEF(models::GroupOverride, GroupOverride, groupOverridePathID)
SB_LIST_DEF(models::GroupSceneSetting, GetGroupSceneSettings, "group_scene_settings")
SB_ONE_DEF(models::GroupSceneSetting, GroupSceneSetting, groupSceneSettingPathID)

Result<models::GroupSetting> Client::GetGroupDirectSetting(const std::string& groupID)
{
    return firstOf<models::GroupSetting>("GetGroupSettings", "group_settings", {{"group_id", {groupID}}});
}

Result<models::GroupSetbackSetting> Client::GetGroupDirectSetbackSetting(const std::string& groupID)
{
    return firstOf<models::GroupSetbackSetting>("GetGroupSetbackSettings", "group_setback_settings",
                                                {{"group_id", {groupID}}});
}

Result<models::GroupOverride> Client::GetGroupDirectOverride(const std::string& groupID)
{
    return firstOf<models::GroupOverride>("GetGroupOverrides", "group_overrides", {{"group_id", {groupID}}});
}

Result<models::GroupSceneSetting> Client::GetDirectGroupSceneSetting(const std::string& sceneID,
                                                                     const std::string& groupID)
{
    return firstOf<models::GroupSceneSetting>("GetGroupSceneSettings", "group_scene_settings",
                                              {{"group_id", {groupID}}, {"scene_id", {sceneID}}});
}

Result<models::GroupSetting> Client::GetGroupEffectiveSetting(const std::string& groupID)
{
    return onlyOf<models::GroupSetting>("GetGroupEffectiveSetting", "GetGroupSettings",
                                        groupPathID(groupID) + "/effective_setting", groupID, "effective_settings",
                                        "more than one effective setting found");
}

Result<models::GroupSetbackSetting> Client::GetGroupEffectiveSetbackSetting(const std::string& groupID)
{
    return onlyOf<models::GroupSetbackSetting>("GetGroupEffectiveSetbackSetting", "GetGroupSetbackSettings",
                                               groupPathID(groupID) + "/effective_setback_setting", groupID,
                                               "effective_settings", "more than one effective setback setting found");
}

Result<models::GroupOverride> Client::GetGroupEffectiveOverride(const std::string& groupID)
{
    return onlyOf<models::GroupOverride>("GetGroupEffectiveOverride", "GetGroupOverrides",
                                         groupPathID(groupID) + "/effective_override", groupID, "effective_overrides",
                                         "more than one effective override found");
}

// The first setting, in the backend's order, of the group itself, its parent or any ancestor.
Status Client::matchSceneSetting(const std::vector<models::GroupSceneSetting>& settings, const std::string& groupID,
                                 std::optional<models::GroupSceneSetting>& found)
{
    const char* const func = "GetGroupSceneEffectiveSetting";
    for (const models::GroupSceneSetting& setting : settings) {
        log().debug("check for match", {{"func", func}, {"group_id", groupID}});
        if (setting.GroupID.String() == groupID) {
            log().debug("match gss groupID", {{"func", func}, {"group_id", groupID}});
            found = setting;
            return {};
        }
        Result<std::shared_ptr<const models::Group>> group = GetCachedGroup(groupID);
        if (!group) {
            log().error("GetCachedGroup", {{"func", func}, {"group_id", groupID}, {"err", group.error().message()}});
            return std::unexpected(group.error());
        }
        if ((*group)->ParentID.Valid && setting.GroupID.Valid && (*group)->ParentID == setting.GroupID) {
            log().debug("match gss parentID", {{"func", func}, {"group_id", groupID}});
            found = setting;
            return {};
        }
        auto ancestors = (*group)->ParentPathIDs();
        if (!ancestors) {
            log().error("ParentPathIDs", {{"func", func}, {"group_id", groupID}, {"err", ancestors.error()}});
            return fail(ClientError::Kind::Other, ancestors.error());
        }
        for (const api::ResourceID& ancestor : *ancestors) {
            if (ancestor == setting.GroupID) {
                log().debug("match parent path", {{"func", func}, {"group_id", groupID}});
                found = setting;
                return {};
            }
        }
    }
    return {};
}

Result<models::GroupSceneSetting> Client::GetEffectiveGroupSceneSetting(const std::string& sceneID,
                                                                        const std::string& groupID)
{
    Result<std::vector<models::GroupSceneSetting>> settings =
        listOf<models::GroupSceneSetting>("GetGroupSceneSettings", "group_scene_settings", {{"scene_id", {sceneID}}});
    if (!settings)
        return std::unexpected(settings.error());
    std::optional<models::GroupSceneSetting> found;
    if (Status ok = matchSceneSetting(*settings, groupID, found); !ok)
        return std::unexpected(ok.error());
    if (!found)
        return std::unexpected(ClientError::noResults());
    return *found;
}

template <class T, class Fetch>
Result<std::map<std::string, std::optional<T>>> Client::effectiveMap(const char* func, api::ResourceID models::Group::*id,
                                                                    Fetch fetch)
{
    Result<std::vector<models::Group>> groups = listOf<models::Group>("GetGroups", "groups", {});
    if (!groups) {
        ClientLogger::instance().error("GetGroups", {{"func", func}, {"err", groups.error().message()}});
        return std::unexpected(groups.error());
    }
    std::map<std::string, std::optional<T>> out;
    for (const models::Group& group : *groups) {
        const api::ResourceID& related = group.*id;
        if (!related.Valid) {
            out[group.GetID()] = std::nullopt;
            continue;
        }
        Result<T> record = fetch(related.String());
        if (!record)
            return std::unexpected(record.error());
        out[group.GetID()] = std::move(*record);
    }
    return out;
}

Result<std::map<std::string, std::optional<models::GroupSetting>>> Client::BuildGroupEffectiveSettingMap()
{
    return effectiveMap<models::GroupSetting>("BuildGroupEffectiveSettingMap", &models::Group::EffectiveSettingID,
                                              [this](const std::string& id) { return GetGroupSetting(id); });
}

Result<std::map<std::string, std::optional<models::GroupSetbackSetting>>>
Client::BuildGroupEffectiveSetbackSettingMap()
{
    return effectiveMap<models::GroupSetbackSetting>(
        "BuildGroupEffectiveSetbackSettingMap", &models::Group::EffectiveSetbackSettingID,
        [this](const std::string& id) { return GetGroupSetbackSetting(id); });
}

Result<std::map<std::string, std::optional<models::GroupOverride>>> Client::BuildGroupEffectiveOverrideMap()
{
    return effectiveMap<models::GroupOverride>("BuildGroupEffectiveOverrideMap", &models::Group::EffectiveOverrideID,
                                               [this](const std::string& id) { return GetGroupOverride(id); });
}

Result<std::map<std::string, std::optional<models::GroupSceneSetting>>> Client::BuildEffectiveGroupSceneSettingMap(
    const std::string& sceneID)
{
    Result<std::vector<models::Group>> groups = listOf<models::Group>("GetGroups", "groups", {});
    if (!groups)
        return std::unexpected(groups.error());
    Result<std::vector<models::GroupSceneSetting>> settings =
        listOf<models::GroupSceneSetting>("GetGroupSceneSettings", "group_scene_settings", {{"scene_id", {sceneID}}});
    if (!settings) {
        log().error("GetGroupSceneSettings",
                    {{"func", "BuildGroupEffectiveSceneSettingMap"}, {"err", settings.error().message()}});
        return std::unexpected(settings.error());
    }
    std::map<std::string, std::optional<models::GroupSceneSetting>> out;
    for (const models::Group& group : *groups) {
        std::optional<models::GroupSceneSetting> found;
        if (Status ok = matchSceneSetting(*settings, group.GetID(), found); !ok)
            return std::unexpected(ok.error());
        out[group.GetID()] = found;
    }
    return out;
}

}  // namespace solvane::client
