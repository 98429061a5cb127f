#pragma once
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "policycondition.h"

namespace kxpolicy {

// An access-policy document in the engine's JSON form.
class PolicyDocument
{
public:
    std::string id;
    std::string description;
    std::vector<std::string> subjects;
    std::string effect;
    std::vector<std::string> resources;
    std::vector<std::string> actions;
    std::map<std::string, std::shared_ptr<PolicyCondition>> conditions;
    nlohmann::json meta;

    // Reads a JSON text over this document, building conditions through the
    // registry. Stops at the first fault and returns its text; what was read
    // before it stays.
    std::string readJson(const std::string& text);
    nlohmann::json toJson() const;
};

}  // namespace kxpolicy
