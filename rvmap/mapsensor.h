#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// One sensor of the map (also Modbus gateways and power meters).
struct MapSensor
{
    XmlName XMLName;
    std::string Wsrc;
    std::string Prodcode;
    std::string GroupId;
    std::string MapZoneId;
    std::string Tbv;
    std::string Fwrevdate;
    std::string SensorType;
    std::string MapFrequency;
    std::string MapMode;
    std::string Description;
    std::string Config;
    std::string MapName;
    std::string X;
    std::string Sn;
    std::string Y;
    std::string Name;
    std::string Hwrev;
    std::string Uuid;
    std::string Networkid;

    // Attribute name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapSensor::*>>& attributes()
    {
        static const std::vector<std::pair<const char*, std::string MapSensor::*>> s_attributes = {
            {"wsrc", &MapSensor::Wsrc},
            {"prodcode", &MapSensor::Prodcode},
            {"group_id", &MapSensor::GroupId},
            {"map_zone_id", &MapSensor::MapZoneId},
            {"tbv", &MapSensor::Tbv},
            {"fwrevdate", &MapSensor::Fwrevdate},
            {"type", &MapSensor::SensorType},
            {"map_frequency", &MapSensor::MapFrequency},
            {"map_mode", &MapSensor::MapMode},
            {"description", &MapSensor::Description},
            {"config", &MapSensor::Config},
            {"map_name", &MapSensor::MapName},
            {"x", &MapSensor::X},
            {"sn", &MapSensor::Sn},
            {"y", &MapSensor::Y},
            {"name", &MapSensor::Name},
            {"hwrev", &MapSensor::Hwrev},
            {"uuid", &MapSensor::Uuid},
            {"networkid", &MapSensor::Networkid},
        };
        return s_attributes;
    }
    static constexpr const char* elementName = "Sensor";
};

}  // namespace rvmap
