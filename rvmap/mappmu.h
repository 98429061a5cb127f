/*
 * Carries the attributes of one PMU element as text. attributeRecord() in mapreader.cpp creates
 * the record, notes the element name and then fills the fields through the table in attributes().
 * Member and attribute names are tied together only by that table, so a field is added in both
 * places.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// One fixture of the map.
struct MapPMU
{
    // Comes from the element itself, which is why the table has no entry for it.
    XmlName XMLName;
    // Values are neither checked nor converted on reading. A missing attribute and one written
    // with an empty value both end as an empty string, so the record can't tell them apart.
    std::string Active;
    std::string AmbActLev;
    std::string AmbEnvGain;
    std::string AmbInactLev;
    std::string AmbOffHyst;
    std::string AmbOnHyst;
    std::string BatteryBackupLightLevel;
    std::string Delay;
    std::string Description;
    std::string DhActiveTargetLevel;
    std::string DhAmb0;
    std::string DhAmb1;
    std::string DhAmb100;
    std::string DhInactiveTargetLevel;
    std::string DhMeter1;
    std::string DhMeter100;
    std::string DhMeterUnits;
    std::string Flags;
    std::string Fwrevdate;
    std::string GroupId;
    std::string Hwrev;
    std::string Inactive;
    // The numbered fields are separate members and not an array, because a table entry points to a
    // single std::string member.
    std::string Lbfw0;
    std::string Lbfw1;
    std::string Lbfw2;
    std::string Lbfwcode0;
    std::string Lbfwcode1;
    std::string Lbfwcode2;
    // Fields that start with Map have attributes of their own, such as map_amb_act_lev beside
    // amb_act_lev. Neither value fills in for the other when one is missing; a caller that wants a
    // fallback has to choose.
    std::string MapAmbActLev;
    std::string MapAmbEnvGain;
    std::string MapAmbInactLev;
    std::string MapAmbOffHyst;
    std::string MapAmbOnHyst;
    std::string MapDaylight;
    std::string MapDhActiveTargetLevel;
    std::string MapDhInactiveTargetLevel;
    std::string MapName;
    std::string MapZoneId;
    std::string Mindelay;
    std::string Mindim;
    std::string Name;
    std::string Networkid;
    std::string Picfwcode;
    // Still the written text. MapReader::ConvertMapVarsToGoVars takes power values at 0%, 1% and
    // 100% as hexadecimal thousandths, so "1F4" (500) would become 0.5 there.
    std::string PowerAt0;
    std::string PowerAt1;
    std::string PowerAt100;
    std::string Powerfw;
    std::string Powerfwcode;
    std::string PowerMeterMethod;
    std::string Prodcode;
    // Filled from the attribute type; there is no attribute called ptype in the table.
    std::string Ptype;
    // This attribute and rampUpSpeed are in camel case, unlike the underscore names around them.
    // The match is case-sensitive, so ramp_down_speed would be ignored.
    std::string RampDownSpeed;
    std::string RampUpSpeed;
    std::string Sn;
    std::string Tbv;
    std::string Uuid;
    std::string Wirelessfw;
    std::string Wirelessfwcode;
    std::string Wsrc;
    std::string X;
    std::string Y;
    // Filled from zone_id, while map_zone_id goes to MapZoneId; the two may differ.
    std::string ZoneId;

    // Attribute name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapPMU::*>>& attributes()
    {
        // For each attribute, readAttributes() searches from the top and stops at the first equal
        // name, so a second entry with the same name would never be reached. Pointers to members
        // name no object, which lets one table serve every MapPMU.
        static const std::vector<std::pair<const char*, std::string MapPMU::*>> s_attributes = {
            {"active", &MapPMU::Active},
            {"amb_act_lev", &MapPMU::AmbActLev},
            {"amb_env_gain", &MapPMU::AmbEnvGain},
            {"amb_inact_lev", &MapPMU::AmbInactLev},
            {"amb_off_hyst", &MapPMU::AmbOffHyst},
            {"amb_on_hyst", &MapPMU::AmbOnHyst},
            {"battery_backup_light_level", &MapPMU::BatteryBackupLightLevel},
            {"delay", &MapPMU::Delay},
            {"description", &MapPMU::Description},
            {"dh_active_target_level", &MapPMU::DhActiveTargetLevel},
            {"dh_amb_0", &MapPMU::DhAmb0},
            {"dh_amb_1", &MapPMU::DhAmb1},
            {"dh_amb_100", &MapPMU::DhAmb100},
            {"dh_inactive_target_level", &MapPMU::DhInactiveTargetLevel},
            {"dh_meter_1", &MapPMU::DhMeter1},
            {"dh_meter_100", &MapPMU::DhMeter100},
            {"dh_meter_units", &MapPMU::DhMeterUnits},
            {"flags", &MapPMU::Flags},
            {"fwrevdate", &MapPMU::Fwrevdate},
            {"group_id", &MapPMU::GroupId},
            {"hwrev", &MapPMU::Hwrev},
            {"inactive", &MapPMU::Inactive},
            {"lbfw0", &MapPMU::Lbfw0},
            {"lbfw1", &MapPMU::Lbfw1},
            {"lbfw2", &MapPMU::Lbfw2},
            {"lbfwcode0", &MapPMU::Lbfwcode0},
            {"lbfwcode1", &MapPMU::Lbfwcode1},
            {"lbfwcode2", &MapPMU::Lbfwcode2},
            {"map_amb_act_lev", &MapPMU::MapAmbActLev},
            {"map_amb_env_gain", &MapPMU::MapAmbEnvGain},
            {"map_amb_inact_lev", &MapPMU::MapAmbInactLev},
            {"map_amb_off_hyst", &MapPMU::MapAmbOffHyst},
            {"map_amb_on_hyst", &MapPMU::MapAmbOnHyst},
            {"map_daylight", &MapPMU::MapDaylight},
            {"map_dh_active_target_level", &MapPMU::MapDhActiveTargetLevel},
            {"map_dh_inactive_target_level", &MapPMU::MapDhInactiveTargetLevel},
            {"map_name", &MapPMU::MapName},
            {"map_zone_id", &MapPMU::MapZoneId},
            {"mindelay", &MapPMU::Mindelay},
            {"mindim", &MapPMU::Mindim},
            {"name", &MapPMU::Name},
            {"networkid", &MapPMU::Networkid},
            {"picfwcode", &MapPMU::Picfwcode},
            {"power_at_0", &MapPMU::PowerAt0},
            {"power_at_1", &MapPMU::PowerAt1},
            {"power_at_100", &MapPMU::PowerAt100},
            {"powerfw", &MapPMU::Powerfw},
            {"powerfwcode", &MapPMU::Powerfwcode},
            {"power_meter_method", &MapPMU::PowerMeterMethod},
            {"prodcode", &MapPMU::Prodcode},
            {"type", &MapPMU::Ptype},
            {"rampDownSpeed", &MapPMU::RampDownSpeed},
            {"rampUpSpeed", &MapPMU::RampUpSpeed},
            {"sn", &MapPMU::Sn},
            {"tbv", &MapPMU::Tbv},
            {"uuid", &MapPMU::Uuid},
            {"wirelessfw", &MapPMU::Wirelessfw},
            {"wirelessfwcode", &MapPMU::Wirelessfwcode},
            {"wsrc", &MapPMU::Wsrc},
            {"x", &MapPMU::X},
            {"y", &MapPMU::Y},
            {"zone_id", &MapPMU::ZoneId},
        };
        return s_attributes;
    }
    // The exact, case-sensitive element name that makes ReadMap add a record to PmuList.
    static constexpr const char* elementName = "PMU";
};

}  // namespace rvmap
