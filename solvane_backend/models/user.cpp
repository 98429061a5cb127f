/*
 * Binds the fields of the user record to the names they carry in collection "users" and compiles
 * the record's template code in one place. The setter templates are defined in recordschema.h,
 * which is included here, so the instantiations at the end can be made. They match the extern
 * declarations in user.h, and the two lists have to change together.
 */
#include "user.h"

#include "recordschema.h"

namespace models {

const RecordSchema<User>& User::schema()
{
    // Built on the first call, then shared by reference. BcryptedPassword, GoogleAuthID,
    // SourceType and SourceID have no entry, so this table gives them no name.
    static const auto s_schema = RecordSchema<User>("users", &User::ID)
        .attr("roles", &User::Roles)
        .attr("name", &User::Name)
        .attr("email", &User::Email)
        .attr("superuser", &User::IsSuperuser)
        .attr("org_admin", &User::IsOrgAdmin)
        .attr("approved", &User::IsApproved)
        .attr("email_confirmed", &User::IsEmailConfirmed)
        .attr("account_owner", &User::IsAccountOwner)
        .attr("locale", &User::Locale)
        .attr("phone_country_code", &User::PhoneCountryCode)
        .attr("phone_number", &User::PhoneNumber)
        .attr("phone_verified", &User::IsPhoneVerified)
        .attr("updated_at", &User::UpdatedAt)
        .attr("role_name", &User::RoleName)
        .rel("organization", "organizations", &User::OrganizationID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::User>;
template struct models::ToOneSetter<models::User>;
template const api::RecordOps& api::recordOps<models::User>();
