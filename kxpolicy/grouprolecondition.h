#pragma once
#include "rolecondition.h"

namespace kxpolicy {

// Grants a policy to callers whose subject names the role on the request's groups.
class GroupRoleCondition : public RoleCondition
{
public:
    std::string GetName() const override { return "GroupRoleCondition"; }
    bool Fulfills(const nlohmann::json& value, const AccessRequest& request) const override;
};

}  // namespace kxpolicy
