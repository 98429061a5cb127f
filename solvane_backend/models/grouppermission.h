#pragma once

#include <string>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "group_permissions": whether a user may control a group.
struct GroupPermission : Record<GroupPermission>, ToOneSetter<GroupPermission>
{
    api::ResourceID ID;
    api::ResourceID GroupID;
    api::ResourceID UserID;
    bool PermitControl = false;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<GroupPermission>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const GroupPermission&) const = default;
};

} // namespace models

// Made in grouppermission.cpp.
extern template struct models::Record<models::GroupPermission>;
extern template struct models::ToOneSetter<models::GroupPermission>;
extern template const api::RecordOps& api::recordOps<models::GroupPermission>();
