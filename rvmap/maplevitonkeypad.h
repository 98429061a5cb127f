/*
 * Carries the attributes of one LevKeypad element as text, filled through the name table by
 * attributeRecord() in mapreader.cpp.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// One wireless wall keypad of the map.
struct MapLevitonKeypad
{
    // Set from the element itself and not from an attribute, so it has no entry in attributes().
    XmlName XMLName;
    std::string Description;
    std::string Eui64;
    std::string Fwrevdate;
    std::string Hwrev;
    std::string MapName;
    std::string MapZoneId;
    std::string Networkid;
    std::string Prodcode;
    std::string Sn;
    std::string Tbv;
    std::string Uuid;
    std::string Wsrc;
    std::string X;
    std::string Y;

    // Attribute name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapLevitonKeypad::*>>& attributes()
    {
        // A new field needs a line here too: without one it stays empty and its attribute is
        // dropped without an error. The comparison is case-sensitive.
        static const std::vector<std::pair<const char*, std::string MapLevitonKeypad::*>> s_attributes = {
            {"description", &MapLevitonKeypad::Description},
            {"eui64", &MapLevitonKeypad::Eui64},
            {"fwrevdate", &MapLevitonKeypad::Fwrevdate},
            {"hwrev", &MapLevitonKeypad::Hwrev},
            {"map_name", &MapLevitonKeypad::MapName},
            {"map_zone_id", &MapLevitonKeypad::MapZoneId},
            {"networkid", &MapLevitonKeypad::Networkid},
            {"prodcode", &MapLevitonKeypad::Prodcode},
            {"sn", &MapLevitonKeypad::Sn},
            {"tbv", &MapLevitonKeypad::Tbv},
            {"uuid", &MapLevitonKeypad::Uuid},
            {"wsrc", &MapLevitonKeypad::Wsrc},
            {"x", &MapLevitonKeypad::X},
            {"y", &MapLevitonKeypad::Y},
        };
        return s_attributes;
    }
    // ReadMap compares this with the element's local name. It differs from the type name, so
    // renaming the type must leave it as it is.
    static constexpr const char* elementName = "LevKeypad";
};

}  // namespace rvmap
