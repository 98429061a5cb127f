/*
 * Compares the subject with role texts built from the group ids in the context value.
 */
#include "grouprolecondition.h"

namespace kxpolicy {

bool GroupRoleCondition::Fulfills(const nlohmann::json& value, const AccessRequest& request) const
{
    if (!value.is_array())
        return false;
    // One entry that is no text makes the whole list fail, even beside a matching one.
    for (const auto& v : value)
        if (!v.is_string())
            return false;
    const std::string general = Role + ":group:all";
    for (const auto& v : value) {
        // Tested inside the loop, so an empty list refuses "all" too.
        if (request.subject == Role + ":group:" + v.get<std::string>() || request.subject == general)
            return true;
    }
    return false;
}

}  // namespace kxpolicy
