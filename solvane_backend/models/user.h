/*
 * Holds one user account as plain values, with its id, its organisation and its flags. The record
 * operations and the setter for the organisation come from the two base templates, which take the
 * type itself as parameter, while schema() supplies the table of field names. Including files see
 * these templates as extern and link to the copies made in user.cpp.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "users": user account of an organisation.
struct User : Record<User>, ToOneSetter<User>
{
    api::ResourceID ID;
    api::ResourceID OrganizationID;
    // An unset list and an empty one are different states, and operator== tells them apart.
    std::optional<std::vector<std::string>> Roles;
    std::string Name;
    std::string Email;
    std::string BcryptedPassword;
    bool IsSuperuser = false;
    bool IsOrgAdmin = false;
    std::string GoogleAuthID;
    bool IsApproved = false;
    bool IsEmailConfirmed = false;
    bool IsAccountOwner = false;
    std::string Locale;
    std::int64_t PhoneCountryCode = 0;
    std::string PhoneNumber;
    bool IsPhoneVerified = false;
    std::string SourceType;
    api::ResourceID SourceID;
    api::TimeStamp UpdatedAt;
    std::string RoleName;

    static const RecordSchema<User>& schema();
    // The defaulted comparison covers the base classes too, so each base must be comparable
    // itself.
    bool operator==(const User&) const = default;
};

} // namespace models

// Made in user.cpp.
extern template struct models::Record<models::User>;
extern template struct models::ToOneSetter<models::User>;
extern template const api::RecordOps& api::recordOps<models::User>();
