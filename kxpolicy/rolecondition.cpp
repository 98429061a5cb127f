/*
 * Takes the role from the options object and reports by its result whether they fit.
 */
#include "rolecondition.h"

namespace kxpolicy {

bool RoleCondition::readOptions(const nlohmann::json& options)
{
    if (!options.is_object())
        return false;
    auto it = options.find("role");
    // Without a role the options still fit, and the current Role stays.
    if (it == options.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    Role = it->get<std::string>();
    return true;
}

}  // namespace kxpolicy
