#pragma once
#include "policycondition.h"

namespace kxpolicy {

// Grants a policy to callers whose subject names the role on the request's site.
class SiteRoleCondition : public PolicyCondition
{
public:
    std::string Role;

    std::string GetName() const override { return "SiteRoleCondition"; }
    bool Fulfills(const nlohmann::json& value, const AccessRequest& request) const override;
    bool readOptions(const nlohmann::json& options) override;
    nlohmann::json options() const override { return {{"role", Role}}; }
};

}  // namespace kxpolicy
