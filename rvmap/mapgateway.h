/*
 * Carries the attributes of one Gateway element as text, filled through the name table by
 * attributeRecord() in mapreader.cpp.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// One gateway of the map.
struct MapGateway
{
    // There is no XMLName here, unlike in MapPMU or MapGroup: attributeRecord() tests for that
    // member and leaves out the element name when it is missing.
    std::string Networkid;
    std::string ProdCode;
    std::string Gtype;
    std::string Address;
    std::string Sn;
    std::string Name;
    std::string Uuid;
    std::string X;
    std::string Y;
    std::string Fwver;

    // Attribute name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapGateway::*>>& attributes()
    {
        // Names must match exactly: type fills Gtype, and prod_code has an underscore that the
        // keypad's prodcode lacks.
        static const std::vector<std::pair<const char*, std::string MapGateway::*>> s_attributes = {
            {"networkid", &MapGateway::Networkid},
            {"prod_code", &MapGateway::ProdCode},
            {"type", &MapGateway::Gtype},
            {"address", &MapGateway::Address},
            {"sn", &MapGateway::Sn},
            {"name", &MapGateway::Name},
            {"uuid", &MapGateway::Uuid},
            {"x", &MapGateway::X},
            {"y", &MapGateway::Y},
            {"fwver", &MapGateway::Fwver},
        };
        return s_attributes;
    }
    static constexpr const char* elementName = "Gateway";
};

}  // namespace rvmap
