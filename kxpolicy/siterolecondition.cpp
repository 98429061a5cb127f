/*
 * Matches the subject against the role text for one site or for all sites.
 */
#include "siterolecondition.h"

namespace kxpolicy {

bool SiteRoleCondition::Fulfills(const nlohmann::json& value, const AccessRequest& request) const
{
    // Checked first because get_ref throws on a value that is no string.
    if (!value.is_string())
        return false;
    const std::string& id = value.get_ref<const std::string&>();
    return request.subject == Role + ":site:" + id || request.subject == Role + ":site:all";
}

}  // namespace kxpolicy
