#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "groups": one group of a site's control tree with its ancestor path.
struct Group : Record<Group>, ToOneSetter<Group>, ToManySetter<Group>
{
    api::ResourceID ID;
    api::ResourceID ParentID;
    std::string ParentPath;
    std::string Name;
    api::ResourceID SiteID;
    api::ResourceID NodeID;
    std::vector<api::ResourceID> ChildIDs;
    api::ResourceID EffectiveSettingID;
    api::ResourceID EffectiveSetbackSettingID;
    api::ResourceID EffectiveOverrideID;
    std::optional<std::vector<api::Json>> Permissions;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Group>& schema();
    void ImplementsCrudEventModel() const {}

    // Readers of ParentPath (organisation, site, then the ancestor groups).
    // Ancestor group ids, root group first; empty for a root group.
    std::expected<std::vector<api::ResourceID>, std::string> ParentPathIDs() const;
    // The ancestors from the given one down to the direct parent.
    std::expected<std::vector<api::ResourceID>, std::string> ParentPathIDsBackTo(const api::ResourceID& parentID) const;
    std::expected<api::ResourceID, std::string> ParentOrganizationID() const;
    std::expected<api::ResourceID, std::string> ParentSiteID() const;
    // Owner readers with their own failure text; they log nothing.
    std::expected<api::ResourceID, std::string> AuthOrgID() const;
    std::expected<api::ResourceID, std::string> AuthSiteID() const;
    // Whether the id is this group or one of its ancestors.
    std::expected<bool, std::string> ContainedIn(const api::ResourceID& groupID) const;

    // Out of line, so that users of the type need not see the JSON library.
    Group();
    Group(const Group&);
    Group(Group&&) noexcept;
    Group& operator=(const Group&);
    Group& operator=(Group&&) noexcept;
    ~Group();
    bool operator==(const Group&) const;
};

} // namespace models

// Made in group.cpp.
extern template struct models::Record<models::Group>;
extern template struct models::ToOneSetter<models::Group>;
extern template struct models::ToManySetter<models::Group>;
extern template const api::RecordOps& api::recordOps<models::Group>();
