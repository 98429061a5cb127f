#pragma once

// Helpers of the server side that build JSON values, compiled with the JSON
// library in jsonforms.cpp.

namespace api {
struct Permission;
}

namespace models {
struct Group;
}

namespace srv {

// Adds {"user_id", "permit_control"} of the right to the group's permissions.
void appendPermission(models::Group& g, const api::Permission& p);

} // namespace srv
