#pragma once

#include <expected>
#include <string>
#include <vector>

#include "apierror.h"
#include "resourceid.h"
#include "srvquery.h"

namespace db {
class Executor;
class Transaction;
} // namespace db

namespace models {
struct Group;
}

namespace srv {

// Timestamp hook of a group: its site and ancestors, or for a root group its
// whole tree, get the group's new updated_at.
std::expected<void, std::string> BumpTimestamp(db::Executor& ex, models::Group& g);

api::Errors Validate(const models::Group& g);

// Recomputes the group's path from its site or parent and rewrites the paths
// of all its descendants (not the group itself). Without a transaction it
// runs in one of its own.
std::expected<void, std::string> UpdateParentPath(models::Group& g, db::Transaction* tx = nullptr);
// Hangs the group's whole subtree under the group's parent before it goes.
std::expected<void, std::string> UpdateParentPathForDelete(models::Group& g, db::Transaction& tx);

// The groups the query and authorisation parameters select, with the
// permissions of the users asked about.
Listed<models::Group> AuthScopedIndex(const models::Group&, QueryParams& params, const AuthParams& auth);

// Appends one entry per id of "permissions_user_id" to the group's permissions.
std::expected<void, std::string> LoadPermissions(models::Group& g, const QueryParams& params);
std::expected<api::Permission, std::string> ComputePermission(const models::Group& g, const api::ResourceID& userID);
std::expected<bool, std::string> isUserOrgAdmin(const models::Group& g, const api::ResourceID& userID);

// Whether the caller (authorisation "user_id") may read the permissions of
// these users: its own always; those of its organisation as an organisation
// admin; any as a superuser. Refusals are added as errors.
void checkPermissionUsers(const std::vector<std::string>& userIDs, const AuthParams& auth, api::Errors& errors);

} // namespace srv
