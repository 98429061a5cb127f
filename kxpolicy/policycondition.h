#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "accessrequest.h"

namespace kxpolicy {

// A condition kind of a policy document: tests one context entry of a request.
class PolicyCondition
{
public:
    virtual ~PolicyCondition() = default;
    virtual std::string GetName() const = 0;
    virtual bool Fulfills(const nlohmann::json& value, const AccessRequest& request) const = 0;
    // Fills the condition from its "options" object; false when they do not fit.
    virtual bool readOptions(const nlohmann::json& options) = 0;
    virtual nlohmann::json options() const = 0;
};

}  // namespace kxpolicy
