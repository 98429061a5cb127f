#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// The map header: who wrote the file.
struct MapCreator
{
    XmlName XMLName;
    std::string Application;
    std::string AppVersion;
    std::string Library;
    std::string LibVersion;
    std::string User;

    // Child element name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapCreator::*>>& children()
    {
        static const std::vector<std::pair<const char*, std::string MapCreator::*>> s_children = {
            {"Application", &MapCreator::Application},
            {"AppVersion", &MapCreator::AppVersion},
            {"Library", &MapCreator::Library},
            {"LibVersion", &MapCreator::LibVersion},
            {"User", &MapCreator::User},
        };
        return s_children;
    }
    static constexpr const char* elementName = "Creator";
};

}  // namespace rvmap
