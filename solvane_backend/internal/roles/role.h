#pragma once

namespace roles {

// The flags of one organisation role.
struct Role
{
    bool IsOrgAdmin = false;
    bool IsApproved = false;
    bool BypassSSOLogin = false;

    bool operator==(const Role&) const = default;
};

} // namespace roles
