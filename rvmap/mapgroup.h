#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// One group of the map.
struct MapGroup
{
    XmlName XMLName;
    std::string Name;
    std::string ID;
    std::string ParentID;

    // Attribute name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapGroup::*>>& attributes()
    {
        static const std::vector<std::pair<const char*, std::string MapGroup::*>> s_attributes = {
            {"name", &MapGroup::Name},
            {"id", &MapGroup::ID},
            {"parent_id", &MapGroup::ParentID},
        };
        return s_attributes;
    }
    static constexpr const char* elementName = "Group";
};

}  // namespace rvmap
