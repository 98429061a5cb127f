#include "siterolecondition.h"

namespace kxpolicy {

bool SiteRoleCondition::Fulfills(const nlohmann::json& value, const AccessRequest& request) const
{
    if (!value.is_string())
        return false;
    const std::string& id = value.get_ref<const std::string&>();
    return request.subject == Role + ":site:" + id || request.subject == Role + ":site:all";
}

bool SiteRoleCondition::readOptions(const nlohmann::json& options)
{
    if (!options.is_object())
        return false;
    auto it = options.find("role");
    if (it == options.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    Role = it->get<std::string>();
    return true;
}

}  // namespace kxpolicy
