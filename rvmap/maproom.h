#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// One room of the map.
struct MapRoom
{
    XmlName XMLName;
    std::string Name;
    std::string Uuid;
    std::string Description;

    // Attribute name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapRoom::*>>& attributes()
    {
        static const std::vector<std::pair<const char*, std::string MapRoom::*>> s_attributes = {
            {"name", &MapRoom::Name},
            {"uuid", &MapRoom::Uuid},
            {"description", &MapRoom::Description},
        };
        return s_attributes;
    }
    static constexpr const char* elementName = "RVRoom";
};

}  // namespace rvmap
