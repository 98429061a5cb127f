#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace solvane::client {

// One change event of the backend: which record of which collection changed.
struct CrudEvent
{
    std::string ID;
    int64_t Event = 0;
    std::string Model;
};

void to_json(nlohmann::json& j, const CrudEvent& e);
void from_json(const nlohmann::json& j, CrudEvent& e);

}  // namespace solvane::client
