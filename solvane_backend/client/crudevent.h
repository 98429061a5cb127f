#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace solvane::client {

// One change event of the backend: which record of which collection changed.
struct CrudEvent
{
    std::string ID;
    int64_t Event = 0;
    std::string Model;
};

inline void to_json(nlohmann::json& j, const CrudEvent& e)
{
    j = nlohmann::ordered_json{{"id", e.ID}, {"event", e.Event}, {"model", e.Model}};
}

inline void from_json(const nlohmann::json& j, CrudEvent& e)
{
    e.ID = j.value("id", std::string());
    e.Event = j.value("event", int64_t{0});
    e.Model = j.value("model", std::string());
}

}  // namespace solvane::client
