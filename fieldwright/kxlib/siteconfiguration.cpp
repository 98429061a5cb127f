/*
 * Defines the tag name and the one routine that sets the defaults of a site configuration.
 */
#include "siteconfiguration.h"

const QString SiteConfiguration::s_tagname = QStringLiteral("siteconfiguration");

// The constructor relies on this too. A new field must be added here, or a reused object keeps its
// old value after a clear.
void SiteConfiguration::clear()
{
    facilityName.clear();
    defaultLoginDomain.clear();
    facilityManager.clear();
    itContact.clear();
    resellerGroup.clear();
    resellerContact.clear();
    timeZone = QStringLiteral("Eastern Time (US & Canada)");
    firstCalendarDay = 0;
    useNTP = false;
    ntpServers.clear();
    energyCost = 0.0;
    oldPowerEstimate = 0;
    consoleMode = false;
    ip.clear();
    netmask.clear();
    gateway.clear();
    primaryDNS.clear();
    secondaryDNS.clear();
    lightingNetworkIP.clear();
    lightingNetworkNetmask.clear();
    lightingNetworkGateway.clear();
    // DHCP is the one flag that defaults to on; the others go back to false.
    lightingNetworkDHCPEnabled = true;
    lightingNetworkDHCPRangeStart.clear();
    lightingNetworkDHCPRangeEnd.clear();
    smtpAddr.clear();
    smtpPort.clear();
    smtpDomain.clear();
    smtpUsername.clear();
    smtpPassword.clear();
    vpnEnabled = false;
    vpnGatewayIP.clear();
    vpnRemoteIP.clear();
    vpnBasePort.clear();
    troubleshootingHostTag.clear();
    troubleshootingAccessKey.clear();
    additionalNetworkConfig.clear();
}
