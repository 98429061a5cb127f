/*
 * Keeps the settings as plain public fields with no checks of their own, so callers must validate
 * what they store. A new object and a cleared one hold the same values, because the constructor
 * runs clear().
 */
#pragma once
// The on-site lighting server's configuration that travels with the map.

#include <QString>

class SiteConfiguration
{
public:
    // The values from clear() win over the initialisers below: timeZone, for one, starts
    // non-empty. Change a default in both places.
    SiteConfiguration() { clear(); }
    // Declaring these suppresses the implicit move operations, so a move falls back to a copy.
    SiteConfiguration(const SiteConfiguration&) = default;
    SiteConfiguration& operator=(const SiteConfiguration&) = default;
    virtual ~SiteConfiguration() = default;

    static const QString s_tagname;

    // Every field back to its default.
    void clear();

    QString facilityName;
    QString defaultLoginDomain;
    QString facilityManager;
    QString itContact;
    QString resellerGroup;
    QString resellerContact;
    QString timeZone;
    qint32 firstCalendarDay = 0;
    bool useNTP = false;
    QString ntpServers;
    double energyCost = 0.0;
    qint32 oldPowerEstimate = 0;
    bool consoleMode = false;
    QString ip;
    QString netmask;
    QString gateway;
    QString primaryDNS;
    QString secondaryDNS;
    QString lightingNetworkIP;
    QString lightingNetworkNetmask;
    QString lightingNetworkGateway;
    bool lightingNetworkDHCPEnabled = true;
    QString lightingNetworkDHCPRangeStart;
    QString lightingNetworkDHCPRangeEnd;
    QString smtpAddr;
    // Held as text, so unset is an empty string and not 0.
    QString smtpPort;
    QString smtpDomain;
    QString smtpUsername;
    QString smtpPassword;
    bool vpnEnabled = false;
    QString vpnGatewayIP;
    QString vpnRemoteIP;
    QString vpnBasePort;
    QString troubleshootingHostTag;
    QString troubleshootingAccessKey;
    QString additionalNetworkConfig;
};
