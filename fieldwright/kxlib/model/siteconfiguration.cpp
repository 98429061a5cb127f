/*
 * Writes, reads, compares and merges the site settings through two tables that pair a pointer to
 * member with a Kind. The settings table drives the file text, equality and merging, while the
 * second table gives the order and labels of the conflict list. Small visitor helpers do the work
 * per value type, and the Kind decides what counts as unset and how a value is shown. A new
 * setting therefore needs its field, an entry in both tables and a reset in clear().
 */
#include "siteconfiguration.h"

#include <QCoreApplication>
#include <QLocale>
#include <QObject>

#include <variant>

#include "mapnumber.h"

const QString SiteConfiguration::s_tagname = QStringLiteral("SiteConfiguration");
const QRegularExpression SiteConfiguration::s_rexpIP(QStringLiteral(
    "^([1-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])(\\.([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])){3}$"));
const QRegularExpression SiteConfiguration::s_rexpHOSTNAME(QStringLiteral(
    "^(([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9\\-]*[a-zA-Z0-9])\\.)*([A-Za-z0-9]|[A-Za-z0-9][A-Za-z0-9\\-]*[A-Za-z0-9])$"));
const QRegularExpression SiteConfiguration::s_rexpEMAIL(QStringLiteral("[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}"));
const QString SiteConfiguration::s_secretMask = QStringLiteral("********");

namespace {

using SC = SiteConfiguration;
using Member = std::variant<QString SC::*, qint32 SC::*, double SC::*, bool SC::*>;

QString defaultTimeZone()
{
    // This exact text marks the time zone as unset in comparing and merging, besides being the
    // default, so changing it changes which stored configurations count as having a zone of their
    // own.
    return QStringLiteral("Eastern Time (US & Canada)");
}

// How a setting is shown and when it counts as unset.
enum class Kind {
    // Empty is unset; the text is shown and written as it stands.
    Text,
    // Unset when it equals the default zone; an empty zone counts as set.
    TimeZone,
    Secret,       // a text never shown in the clear
    Day,          // first calendar day: written as digits, also 0
    Number,       // 0 is unset and written empty
    Switch,       // false is unset
    DhcpSwitch,   // default true; not compared leniently
};

// Ties an element tag to a field. The member's type has to suit the kind, because shownText()
// takes a QString for Secret, a qint32 for Day and a bool for the switches with std::get, which
// throws on a mismatch.
struct Setting
{
    const char* tag;
    Member member;
    Kind kind;
};

// Field order, which is also the element order of the map file.
const Setting kSettings[] = {
    {"FacilityName", &SC::facilityName, Kind::Text},
    {"DefaultLoginDomain", &SC::defaultLoginDomain, Kind::Text},
    {"FacilityManager", &SC::facilityManager, Kind::Text},
    {"ITContact", &SC::itContact, Kind::Text},
    {"ResellerGroup", &SC::resellerGroup, Kind::Text},
    {"ResellerContact", &SC::resellerContact, Kind::Text},
    {"TimeZone", &SC::timeZone, Kind::TimeZone},
    {"FirstCalendarDay", &SC::firstCalendarDay, Kind::Day},
    {"UseNTP", &SC::useNTP, Kind::Switch},
    {"NTPServers", &SC::ntpServers, Kind::Text},
    {"EnergyCost", &SC::energyCost, Kind::Number},
    {"OldPowerEstimate", &SC::oldPowerEstimate, Kind::Number},
    {"ConsoleMode", &SC::consoleMode, Kind::Switch},
    {"IP", &SC::ip, Kind::Text},
    {"Netmask", &SC::netmask, Kind::Text},
    {"Gateway", &SC::gateway, Kind::Text},
    {"PrimaryDNS", &SC::primaryDNS, Kind::Text},
    {"SecondaryDNS", &SC::secondaryDNS, Kind::Text},
    {"LightingNetworkIP", &SC::lightingNetworkIP, Kind::Text},
    {"LightingNetworkNetmask", &SC::lightingNetworkNetmask, Kind::Text},
    {"LightingNetworkGateway", &SC::lightingNetworkGateway, Kind::Text},
    {"LightingNetworkDHCPEnabled", &SC::lightingNetworkDHCPEnabled, Kind::DhcpSwitch},
    {"LightingNetworkDHCPRangeStart", &SC::lightingNetworkDHCPRangeStart, Kind::Text},
    {"LightingNetworkDHCPRangeEnd", &SC::lightingNetworkDHCPRangeEnd, Kind::Text},
    {"SMTPAddr", &SC::smtpAddr, Kind::Text},
    {"SMTPPort", &SC::smtpPort, Kind::Text},
    {"SMTPDomain", &SC::smtpDomain, Kind::Text},
    {"SMTPUsername", &SC::smtpUsername, Kind::Text},
    {"SMTPPassword", &SC::smtpPassword, Kind::Secret},
    {"VPNEnabled", &SC::vpnEnabled, Kind::Switch},
    {"VPNGatewayIP", &SC::vpnGatewayIP, Kind::Text},
    {"VPNRemoteIP", &SC::vpnRemoteIP, Kind::Text},
    {"VPNBasePort", &SC::vpnBasePort, Kind::Text},
    {"TroubleshootingHostTag", &SC::troubleshootingHostTag, Kind::Text},
    {"TroubleshootingAccessKey", &SC::troubleshootingAccessKey, Kind::Secret},
    {"AdditionalNetworkConfig", &SC::additionalNetworkConfig, Kind::Text},
};

// Like Setting, but with a translatable label in place of the tag. A setting left out of this
// table could make equals() return false while getConflicts() lists nothing for it.
struct Row
{
    const char* label;
    Member member;
    Kind kind;
};

// Order and labels of the list of conflicts.
const Row kRows[] = {
    {QT_TRANSLATE_NOOP("QObject", "Facility Name"), &SC::facilityName, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Default Login Domain"), &SC::defaultLoginDomain, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Facility Manager"), &SC::facilityManager, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Facility IT Contact"), &SC::itContact, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Reseller Group"), &SC::resellerGroup, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Reseller Contact"), &SC::resellerContact, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Time Zone"), &SC::timeZone, Kind::TimeZone},
    {QT_TRANSLATE_NOOP("QObject", "First Calendar Day"), &SC::firstCalendarDay, Kind::Day},
    {QT_TRANSLATE_NOOP("QObject", "Use NTP to manage the clock"), &SC::useNTP, Kind::Switch},
    {QT_TRANSLATE_NOOP("QObject", "NTP Servers"), &SC::ntpServers, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Energy Cost ($)"), &SC::energyCost, Kind::Number},
    {QT_TRANSLATE_NOOP("QObject", "Old Power Estimate"), &SC::oldPowerEstimate, Kind::Number},
    {QT_TRANSLATE_NOOP("QObject", "Standalone Console Mode"), &SC::consoleMode, Kind::Switch},
    {QT_TRANSLATE_NOOP("QObject", "Enterprise IP Address"), &SC::ip, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Enterprise Netmask"), &SC::netmask, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Default Router"), &SC::gateway, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Lighting Network IP"), &SC::lightingNetworkIP, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Lighting Network Netmask"), &SC::lightingNetworkNetmask, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Default Router"), &SC::lightingNetworkGateway, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "DHCP Server Enabled"), &SC::lightingNetworkDHCPEnabled, Kind::DhcpSwitch},
    {QT_TRANSLATE_NOOP("QObject", "DHCP Range Start"), &SC::lightingNetworkDHCPRangeStart, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "DHCP Range End"), &SC::lightingNetworkDHCPRangeEnd, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Primary DNS Server"), &SC::primaryDNS, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Secondary DNS Server"), &SC::secondaryDNS, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Additional Network Config"), &SC::additionalNetworkConfig, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "SMTP Address"), &SC::smtpAddr, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "SMTP Port"), &SC::smtpPort, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "SMTP Domain"), &SC::smtpDomain, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "SMTP Username"), &SC::smtpUsername, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "SMTP Password"), &SC::smtpPassword, Kind::Secret},
    {QT_TRANSLATE_NOOP("QObject", "Remote Diagnostics Enabled"), &SC::vpnEnabled, Kind::Switch},
    {QT_TRANSLATE_NOOP("QObject", "Remote Diagnostics gateway address"), &SC::vpnGatewayIP, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Remote Diagnostics server address"), &SC::vpnRemoteIP, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Remote Diagnostics access key"), &SC::vpnBasePort, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Troubleshooting host tag"), &SC::troubleshootingHostTag, Kind::Text},
    {QT_TRANSLATE_NOOP("QObject", "Troubleshooting access key"), &SC::troubleshootingAccessKey, Kind::Secret},
};

// Merges several lambdas into one callable, so that std::visit picks the lambda whose parameter is
// the pointer type held by the Member.
template <typename... F>
struct Overload : F...
{
    using F::operator()...;
};
template <typename... F>
Overload(F...) -> Overload<F...>;  // clang 16 deduces no aggregate by itself

// The map file's text of a setting.
QString fileText(const SC& c, const Member& m, Kind kind)
{
    // A zero is written by kind: energy cost 0 gives an empty text, first calendar day 0 gives
    // "0", since there 0 means Sunday. A switch is always "1" or "0".
    return std::visit(Overload{
                          [&](QString SC::*p) { return c.*p; },
                          [&](qint32 SC::*p) {
                              return (c.*p == 0 && kind == Kind::Number) ? QString() : QString::number(c.*p);
                          },
                          [&](double SC::*p) { return c.*p == 0.0 ? QString() : MapNumber::general(c.*p); },
                          [&](bool SC::*p) { return c.*p ? QStringLiteral("1") : QStringLiteral("0"); },
                      },
                      m);
}

void readFileText(SC& c, const Member& m, const QString& text)
{
    // The kind is not needed here, because the member's type alone decides the parsing. Numbers
    // are read in the C locale, so the user's regional settings have no effect on them.
    std::visit(Overload{
                   [&](QString SC::*p) { c.*p = text; },
                   [&](qint32 SC::*p) {
                       bool ok = false;
                       // Unreadable or empty text gives 0, which fits the empty text that
                       // fileText() writes for a Number of 0.
                       const int v = QLocale::c().toInt(text, &ok);
                       c.*p = ok ? v : 0;
                   },
                   [&](double SC::*p) {
                       // Read at double precision, so a written value comes back as typed.
                       bool ok = false;
                       // Unlike the integers, a text that is no number leaves the field alone. An
                       // empty element thus yields 0 only if the field was 0 before, as it is
                       // after clear().
                       const double v = QLocale::c().toDouble(text, &ok);
                       if (ok)
                           c.*p = v;
                   },
                   [&](bool SC::*p) { c.*p = text == QLatin1String("1"); },
               },
               m);
}

// Whether the setting holds a value of its own (for the lenient rules).
bool isSet(const SC& c, const Member& m, Kind kind)
{
    // A day of 0 is unset too, so Sunday can't be told from a day that was never chosen. For the
    // DHCP switch false is the set value, because its default is true.
    return std::visit(Overload{
                          [&](QString SC::*p) {
                              return kind == Kind::TimeZone ? c.*p != defaultTimeZone() : !(c.*p).isEmpty();
                          },
                          [&](qint32 SC::*p) { return c.*p != 0; },
                          [&](double SC::*p) { return c.*p != 0.0; },
                          [&](bool SC::*p) { return kind == Kind::DhcpSwitch ? !(c.*p) : c.*p; },
                      },
                      m);
}

bool sameValue(const SC& a, const SC& b, const Member& m)
{
    // Both objects are read through the same pointer, so one generic lambda serves the four types.
    // Doubles are compared exactly, with no tolerance.
    return std::visit([&](auto p) { return a.*p == b.*p; }, m);
}

void copyValue(SC& to, const SC& from, const Member& m)
{
    // Copies the value whether or not it is set; the caller decides that beforehand with isSet().
    std::visit([&](auto p) { to.*p = from.*p; }, m);
}

// Gives the text for the conflict list, which differs from the file text for secrets, days and
// switches.
QString shownText(const SC& c, const Member& m, Kind kind)
{
    switch (kind) {
    // An empty secret stays empty, so the user can tell a missing one from a present one. Two
    // different secrets both show the same mask, though the row still appears because the
    // comparison uses the real values.
    case Kind::Secret: {
        const QString& v = c.*std::get<QString SC::*>(m);
        return v.isEmpty() ? QString() : SC::s_secretMask;
    }
    case Kind::Day:
        return SC::getStringForDay(c.*std::get<qint32 SC::*>(m));
    case Kind::Switch:
    case Kind::DhcpSwitch:
        return SC::getStringForBool(c.*std::get<bool SC::*>(m));
    // Texts, time zones and numbers look as they do in the file, so a Number of 0 shows as empty.
    default:
        return fileText(c, m, kind);
    }
}

}  // namespace

// The constructor relies on this for its starting values. Each value set here has to be one that
// isSet() takes as unset; otherwise a fresh configuration would hold settings of its own and
// refuse those of another in a merge.
void SiteConfiguration::clear()
{
    facilityName.clear();
    defaultLoginDomain.clear();
    facilityManager.clear();
    itContact.clear();
    resellerGroup.clear();
    resellerContact.clear();
    timeZone = defaultTimeZone();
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
    // The one switch that defaults to true, matching the reversed test for DhcpSwitch in isSet().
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

void SiteConfiguration::toDomElement(QDomDocument& doc, QDomElement& element) const
{
    // Unset settings are written as well, most of them as empty elements, so the output has the
    // same children in the same order whatever the values are.
    for (const Setting& s : kSettings) {
        QDomElement child = doc.createElement(QString::fromLatin1(s.tag));
        child.appendChild(doc.createTextNode(fileText(*this, s.member, s.kind)));
        element.appendChild(child);
    }
}

void SiteConfiguration::fromDomElement(const QDomElement& element)
{
    // Children may come in any order and unknown tags are skipped. When a tag occurs twice, the
    // later child is applied over the earlier one. Nothing is reset first, so call clear()
    // beforehand if old values must not remain.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        for (const Setting& s : kSettings) {
            if (tag == QLatin1String(s.tag)) {
                readFileText(*this, s.member, child.text());
                break;
            }
        }
    }
}

bool SiteConfiguration::ipIsValid(const QString& text)
{
    return s_rexpIP.match(text).hasMatch();
}

bool SiteConfiguration::hostnameIsValid(const QString& text)
{
    return s_rexpHOSTNAME.match(text).hasMatch();
}

bool SiteConfiguration::emailAddressIsValid(const QString& text)
{
    return s_rexpEMAIL.match(text).hasMatch();
}

bool SiteConfiguration::basePortIsValid(int port)
{
    return port >= 400 && port <= 599;
}

// Strict mode fails on the first difference. Lenient mode accepts "A" against an empty text but
// not "A" against "B". Lenient equality therefore doesn't carry over: "A" and "B" both equal an
// empty text, yet not each other.
bool SiteConfiguration::equals(SiteConfiguration& other, bool lenient)
{
    for (const Setting& s : kSettings) {
        if (sameValue(*this, other, s.member))
            continue;
        if (!lenient)
            return false;
        // Leniently two switches never differ: false is unset, so set ones are both true.
        if (s.kind == Kind::Switch || s.kind == Kind::DhcpSwitch)
            continue;
        // Both sides must hold a value of their own to differ: energy cost 0.12 against 0 passes,
        // 0.12 against 0.15 does not.
        if (isSet(*this, s.member, s.kind) && isSet(other, s.member, s.kind))
            return false;
    }
    return true;
}

// Compares strictly, so a setting that is unset on one side is listed too, even where a lenient
// equals() would accept it.
bool SiteConfiguration::getConflicts(SiteConfiguration& first, SiteConfiguration& second,
                                     QList<SiteConflict>& conflicts)
{
    for (const Row& r : kRows) {
        if (sameValue(first, second, r.member))
            continue;
        // The table holds the untranslated label, marked for the "QObject" context. It is
        // translated here, at each call, so that the list follows the translator installed at that
        // time.
        conflicts.append(SiteConflict{QObject::tr(r.label), shownText(first, r.member, r.kind),
                                      shownText(second, r.member, r.kind)});
    }
    // Rows already in the list count as well, so pass an empty list if the result is to speak for
    // these two configurations alone.
    return !conflicts.isEmpty();
}

// Values already set here win over the other side. For switches this means that an ordinary one
// ends up true if either side has it true, while the DHCP switch ends up false if either side has
// it false.
void SiteConfiguration::getUniqueEntriesFrom(SiteConfiguration& other)
{
    for (const Setting& s : kSettings) {
        if (s.kind == Kind::TimeZone) {
            if (timeZone == defaultTimeZone() && other.timeZone != defaultTimeZone())
                timeZone = other.timeZone;
            continue;
        }
        if (!isSet(*this, s.member, s.kind) && isSet(other, s.member, s.kind))
            copyValue(*this, other, s.member);
    }
}

QString SiteConfiguration::getStringForDay(int day)
{
    // Days count from Sunday as 0. A number outside 0 to 6, which a map file can contain, gives an
    // empty text.
    switch (day) {
    case 0: return QObject::tr("Sunday");
    case 1: return QObject::tr("Monday");
    case 2: return QObject::tr("Tuesday");
    case 3: return QObject::tr("Wednesday");
    case 4: return QObject::tr("Thursday");
    case 5: return QObject::tr("Friday");
    case 6: return QObject::tr("Saturday");
    default: return QString();
    }
}

QString SiteConfiguration::getStringForBool(bool value)
{
    return value ? QObject::tr("Yes") : QObject::tr("No");
}
