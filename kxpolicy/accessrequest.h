#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace kxpolicy {

// One request the policy engine decides: who asks to do what on which resource.
struct AccessRequest
{
    std::string resource;
    std::string action;
    std::string subject;
    nlohmann::json context = nlohmann::json::object();
};

}  // namespace kxpolicy
