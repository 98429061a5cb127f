#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// The world scale of the map.
struct MapWorldScale
{
    XmlName XMLName;
    std::string XPPM;
    std::string YPPM;
    std::string XOff;
    std::string YOff;

    // Child element name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapWorldScale::*>>& children()
    {
        static const std::vector<std::pair<const char*, std::string MapWorldScale::*>> s_children = {
            {"XPPM", &MapWorldScale::XPPM},
            {"YPPM", &MapWorldScale::YPPM},
            {"XOff", &MapWorldScale::XOff},
            {"YOff", &MapWorldScale::YOff},
        };
        return s_children;
    }
    static constexpr const char* elementName = "WorldScale";
};

}  // namespace rvmap
