#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// The site configuration of the map.
struct MapSiteConfiguration
{
    XmlName XMLName;
    std::string FacilityName;
    std::string DefaultLoginDomain;
    std::string FacilityManager;
    std::string ITContact;
    std::string ResellerGroup;
    std::string ResellerContact;
    std::string TimeZone;
    std::string FirstCalendarDay;
    std::string UseNTP;
    std::string NTPServers;
    std::string EnergyCost;
    std::string OldPowerEstimate;
    std::string ConsoleMode;
    std::string IP;
    std::string Netmask;
    std::string Gateway;
    std::string PrimaryDNS;
    std::string SecondaryDNS;
    std::string LightingNetworkIP;
    std::string LightingNetworkNetmask;
    std::string LightingNetworkGateway;
    std::string LightingNetworkDHCPEnabled;
    std::string LightingNetworkDHCPRangeStart;
    std::string LightingNetworkDHCPRangeEnd;
    std::string SMTPAddr;
    std::string SMTPPort;
    std::string SMTPDomain;
    std::string SMTPUsername;
    std::string SMTPPassword;
    std::string VPNEnabled;
    std::string VPNGatewayIP;
    std::string VPNRemoteIP;
    std::string VPNBasePort;
    std::string TroubleshootingHostTag;
    std::string TroubleshootingAccessKey;
    std::string AdditionalNetworkConfig;

    // Child element name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapSiteConfiguration::*>>& children()
    {
        static const std::vector<std::pair<const char*, std::string MapSiteConfiguration::*>> s_children = {
            {"FacilityName", &MapSiteConfiguration::FacilityName},
            {"DefaultLoginDomain", &MapSiteConfiguration::DefaultLoginDomain},
            {"FacilityManager", &MapSiteConfiguration::FacilityManager},
            {"ITContact", &MapSiteConfiguration::ITContact},
            {"ResellerGroup", &MapSiteConfiguration::ResellerGroup},
            {"ResellerContact", &MapSiteConfiguration::ResellerContact},
            {"TimeZone", &MapSiteConfiguration::TimeZone},
            {"FirstCalendarDay", &MapSiteConfiguration::FirstCalendarDay},
            {"UseNTP", &MapSiteConfiguration::UseNTP},
            {"NTPServers", &MapSiteConfiguration::NTPServers},
            {"EnergyCost", &MapSiteConfiguration::EnergyCost},
            {"OldPowerEstimate", &MapSiteConfiguration::OldPowerEstimate},
            {"ConsoleMode", &MapSiteConfiguration::ConsoleMode},
            {"IP", &MapSiteConfiguration::IP},
            {"Netmask", &MapSiteConfiguration::Netmask},
            {"Gateway", &MapSiteConfiguration::Gateway},
            {"PrimaryDNS", &MapSiteConfiguration::PrimaryDNS},
            {"SecondaryDNS", &MapSiteConfiguration::SecondaryDNS},
            {"LightingNetworkIP", &MapSiteConfiguration::LightingNetworkIP},
            {"LightingNetworkNetmask", &MapSiteConfiguration::LightingNetworkNetmask},
            {"LightingNetworkGateway", &MapSiteConfiguration::LightingNetworkGateway},
            {"LightingNetworkDHCPEnabled", &MapSiteConfiguration::LightingNetworkDHCPEnabled},
            {"LightingNetworkDHCPRangeStart", &MapSiteConfiguration::LightingNetworkDHCPRangeStart},
            {"LightingNetworkDHCPRangeEnd", &MapSiteConfiguration::LightingNetworkDHCPRangeEnd},
            {"SMTPAddr", &MapSiteConfiguration::SMTPAddr},
            {"SMTPPort", &MapSiteConfiguration::SMTPPort},
            {"SMTPDomain", &MapSiteConfiguration::SMTPDomain},
            {"SMTPUsername", &MapSiteConfiguration::SMTPUsername},
            {"SMTPPassword", &MapSiteConfiguration::SMTPPassword},
            {"VPNEnabled", &MapSiteConfiguration::VPNEnabled},
            {"VPNGatewayIP", &MapSiteConfiguration::VPNGatewayIP},
            {"VPNRemoteIP", &MapSiteConfiguration::VPNRemoteIP},
            {"VPNBasePort", &MapSiteConfiguration::VPNBasePort},
            {"TroubleshootingHostTag", &MapSiteConfiguration::TroubleshootingHostTag},
            {"TroubleshootingAccessKey", &MapSiteConfiguration::TroubleshootingAccessKey},
            {"AdditionalNetworkConfig", &MapSiteConfiguration::AdditionalNetworkConfig},
        };
        return s_children;
    }
    static constexpr const char* elementName = "SiteConfiguration";
};

}  // namespace rvmap
