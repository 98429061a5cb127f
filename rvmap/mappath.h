#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// The outline path of the map.
struct MapPath
{
    XmlName XMLName;
    std::string Points;

    // Attribute name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapPath::*>>& attributes()
    {
        static const std::vector<std::pair<const char*, std::string MapPath::*>> s_attributes = {
            {"points", &MapPath::Points},
        };
        return s_attributes;
    }
    static constexpr const char* elementName = "Path";
};

}  // namespace rvmap
