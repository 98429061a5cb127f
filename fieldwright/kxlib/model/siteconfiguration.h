#pragma once
// The on-site lighting server's configuration that travels with the map.

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include "siteconflict.h"

class SiteConfiguration
{
public:
    SiteConfiguration() { clear(); }
    SiteConfiguration(const SiteConfiguration&) = default;
    SiteConfiguration& operator=(const SiteConfiguration&) = default;
    virtual ~SiteConfiguration() = default;

    static const QString s_tagname;
    static const QRegularExpression s_rexpIP;
    static const QRegularExpression s_rexpHOSTNAME;
    static const QRegularExpression s_rexpEMAIL;
    // Shown in place of a secret value; the same for every value.
    static const QString s_secretMask;

    // Every field back to its default.
    void clear();

    // Appends the 36 children to the element; the caller makes the element.
    void toDomElement(QDomDocument& doc, QDomElement& element) const;
    // Reads the children that carry a known tag; missing ones keep their value.
    void fromDomElement(const QDomElement& element);

    static bool ipIsValid(const QString& text);
    static bool hostnameIsValid(const QString& text);
    static bool emailAddressIsValid(const QString& text);
    static bool basePortIsValid(int port);

    // Lenient: a setting unset on either side never differs.
    bool equals(SiteConfiguration& other, bool lenient);
    // Appends one row per differing setting; true when the list is not empty.
    static bool getConflicts(SiteConfiguration& first, SiteConfiguration& second, QList<SiteConflict>& conflicts);
    // Takes each setting that is unset here and set in the other.
    void getUniqueEntriesFrom(SiteConfiguration& other);

    static QString getStringForDay(int day);
    static QString getStringForBool(bool value);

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
