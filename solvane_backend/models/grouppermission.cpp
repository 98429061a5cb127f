#include "grouppermission.h"

#include "recordschema.h"

namespace models {

const RecordSchema<GroupPermission>& GroupPermission::schema()
{
    static const auto s_schema = RecordSchema<GroupPermission>("group_permissions", &GroupPermission::ID)
        .attr("permit_control", &GroupPermission::PermitControl)
        .attr("updated_at", &GroupPermission::UpdatedAt)
        .rel("group", "groups", &GroupPermission::GroupID)
        .rel("user", "users", &GroupPermission::UserID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::GroupPermission>;
template struct models::ToOneSetter<models::GroupPermission>;
template const api::RecordOps& api::recordOps<models::GroupPermission>();
