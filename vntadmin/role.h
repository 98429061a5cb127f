#pragma once
#include <expected>
#include <string>
#include <vector>

#include "commanderror.h"
#include "resourceid.h"
#include "vantorarole.h"

// Single-sign-on roles of the role commands, shared with the policy commands.
namespace vntadmin {

class Context;
using roles::VantoraRole;

// "sso/roles" for the empty short name, else "sso/organizations/<short name>/roles"
// with the short name percent-encoded; one holding "/" or ".." is refused.
std::expected<std::string, std::string> vntRolesPath(const std::string& orgShortName);
// The subcommand's text flag when not empty, else the global org flag.
std::string localOrGlobalOrgName(const Context& c, const std::string& flag);
// The standard reason phrase of an HTTP status ("Not Found").
std::string httpReasonPhrase(int status);

std::expected<std::vector<VantoraRole>, CommandError> getVntRoles(const Context& c, const std::string& orgShortName);
std::expected<void, std::string> createRole(const std::string& orgShortName, const api::ResourceID& orgID,
                                            const std::string& name);

}  // namespace vntadmin
