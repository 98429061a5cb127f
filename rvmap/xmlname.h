#pragma once
#include <string>

namespace rvmap {

// Element name split into namespace and local name.
struct XmlName
{
    std::string Space;
    std::string Local;
    bool operator==(const XmlName&) const = default;
};

}  // namespace rvmap
