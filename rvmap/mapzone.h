#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// One zone of the map.
struct MapZone
{
    XmlName XMLName;
    std::string RoomUuid;
    std::string Networkid;
    std::string RampUpSpeed;
    std::string Expanded;
    std::string Name;
    std::string ZoneId;
    std::string Flags;
    std::string Uuid;
    std::string RuleUuid;
    std::string Temp;
    std::string Description;
    std::string RampDownSpeed;

    // Attribute name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapZone::*>>& attributes()
    {
        static const std::vector<std::pair<const char*, std::string MapZone::*>> s_attributes = {
            {"room_uuid", &MapZone::RoomUuid},
            {"networkid", &MapZone::Networkid},
            {"rampUpSpeed", &MapZone::RampUpSpeed},
            {"expanded", &MapZone::Expanded},
            {"name", &MapZone::Name},
            {"zone_id", &MapZone::ZoneId},
            {"flags", &MapZone::Flags},
            {"uuid", &MapZone::Uuid},
            {"rule_uuid", &MapZone::RuleUuid},
            {"temp", &MapZone::Temp},
            {"description", &MapZone::Description},
            {"rampDownSpeed", &MapZone::RampDownSpeed},
        };
        return s_attributes;
    }
    static constexpr const char* elementName = "RVZone";
};

}  // namespace rvmap
