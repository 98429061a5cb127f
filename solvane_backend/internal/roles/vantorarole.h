#pragma once

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "resourceid.h"
#include "role.h"

namespace roles {

// One role of an organisation as the backend's role listing gives it, in
// plain JSON whose keys are the field names; the flags of Role stand at the
// same level.
struct VantoraRole : Role
{
    api::ResourceID OrganizationID; // unset for a role every organisation has
    std::string Name;

    api::Json toJson() const;
    // Keys that are absent keep their values; a value of the wrong kind fails.
    api::Status fromJson(const api::Json& value);
    static std::expected<std::vector<VantoraRole>, std::string> listFromJson(const api::Json& value);

    bool operator==(const VantoraRole&) const = default;
};

} // namespace roles
