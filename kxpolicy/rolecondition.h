#pragma once
#include "policycondition.h"

namespace kxpolicy {

// A condition that names a role: its options are {"role": text}.
class RoleCondition : public PolicyCondition
{
public:
    std::string Role;

    bool readOptions(const nlohmann::json& options) override;
    nlohmann::json options() const override { return {{"role", Role}}; }
};

}  // namespace kxpolicy
