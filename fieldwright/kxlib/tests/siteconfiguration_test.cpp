/*
 * The tests here check SiteConfiguration: the XML it writes and reads, its strict and lenient
 * comparison, the rows it lists for differing settings, the filling of unset settings from another
 * record, and its static validators. A record goes through write() into a document of its own, and
 * roundTrip() takes that document through text into a default-constructed record, so a setting
 * lost on the way falls back to its default. filled() supplies a record unlike the defaults, which
 * makes such a loss visible. conflicts() turns the listed differences into plain tuples that can
 * be compared whole. The tests share these helpers but no state.
 */
#include <gtest/gtest.h>

#include <QDomDocument>

#include <cmath>

#include "elementio.h"
#include "logcapture.h"
#include "siteconfiguration.h"

namespace {

// Keeps the document next to the element, so that the element still belongs to a live tree when a
// test inspects it or roundTrip() turns the tree into text.
struct Written
{
    QDomDocument doc;
    QDomElement el;
};

// The record only fills an element it is given. Creating that element with the right tag is the
// caller's part, done here.
Written write(const SiteConfiguration& c)
{
    Written w;
    w.el = w.doc.createElement(SiteConfiguration::s_tagname);
    // The element must hang in the document, because roundTrip() serializes the document and not
    // the element. Left out, the text would be empty and setContent() would fail.
    w.doc.appendChild(w.el);
    c.toDomElement(w.doc, w.el);
    return w;
}

// Through text, as a map file goes.
SiteConfiguration roundTrip(const SiteConfiguration& c)
{
    Written w = write(c);
    QDomDocument back;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns a record.
    EXPECT_TRUE(back.setContent(w.doc.toString()));
    SiteConfiguration out;
    out.fromDomElement(back.documentElement());
    return out;
}

// Each setting has a value that differs from the default one. A new setting needs an entry here as
// well, or the round trip, the conflict list and the gap filling would pass without testing it.
SiteConfiguration filled()
{
    SiteConfiguration c;
    // Angle brackets, an ampersand and quotes have a meaning in XML, so this name comes back
    // intact only if the text is escaped on writing and unescaped on reading.
    c.facilityName = "Plant 7 <north> & \"yard\"";
    c.defaultLoginDomain = "corp.example";
    c.facilityManager = "R. Diaz";
    c.itContact = "it@example";
    c.resellerGroup = "West";
    c.resellerContact = "J. Lee";
    c.timeZone = "Pacific Time (US & Canada)";
    c.firstCalendarDay = 1;
    c.useNTP = true;
    c.ntpServers = "0.pool 1.pool";
    c.energyCost = 0.12;
    c.oldPowerEstimate = 12000;
    c.consoleMode = true;
    c.ip = "10.1.1.13";
    c.netmask = "255.255.255.0";
    c.gateway = "10.1.1.1";
    c.primaryDNS = "10.1.1.2";
    c.secondaryDNS = "10.1.1.3";
    c.lightingNetworkIP = "192.0.2.1";
    c.lightingNetworkNetmask = "255.255.255.0";
    c.lightingNetworkGateway = "192.0.2.254";
    // This switch is on in a default record, unlike the other switches, so off is the value that
    // shows whether it was carried over.
    c.lightingNetworkDHCPEnabled = false;
    c.lightingNetworkDHCPRangeStart = "192.0.2.10";
    c.lightingNetworkDHCPRangeEnd = "192.0.2.99";
    c.smtpAddr = "mail.example";
    c.smtpPort = "587";
    c.smtpDomain = "example";
    c.smtpUsername = "lights";
    c.smtpPassword = "s3cret-pass";
    c.vpnEnabled = true;
    c.vpnGatewayIP = "10.1.1.1";
    c.vpnRemoteIP = "198.51.100.7";
    c.vpnBasePort = "450";
    c.troubleshootingHostTag = "p7";
    c.troubleshootingAccessKey = "key-1234567890";
    // The line break has to survive as element text. In an XML attribute a parser would turn it
    // into a space.
    c.additionalNetworkConfig = "route add\nsecond line";
    return c;
}

// Fixes both the set and the order of the children. A setting without a value is still written, as
// a child holding one empty text node, so a reader can tell empty from absent.
TEST(SiteConfiguration, DefaultWritesAll36Children)
{
    SiteConfiguration c;
    Written w = write(c);
    const QStringList tags = {"FacilityName", "DefaultLoginDomain", "FacilityManager", "ITContact", "ResellerGroup",
                              "ResellerContact", "TimeZone", "FirstCalendarDay", "UseNTP", "NTPServers", "EnergyCost",
                              "OldPowerEstimate", "ConsoleMode", "IP", "Netmask", "Gateway", "PrimaryDNS",
                              "SecondaryDNS", "LightingNetworkIP", "LightingNetworkNetmask", "LightingNetworkGateway",
                              "LightingNetworkDHCPEnabled", "LightingNetworkDHCPRangeStart",
                              "LightingNetworkDHCPRangeEnd", "SMTPAddr", "SMTPPort", "SMTPDomain", "SMTPUsername",
                              "SMTPPassword", "VPNEnabled", "VPNGatewayIP", "VPNRemoteIP", "VPNBasePort",
                              "TroubleshootingHostTag", "TroubleshootingAccessKey", "AdditionalNetworkConfig"};
    // Stops the test on a wrong count, since the loop below indexes tags by position and a 37th
    // child would read past the end of the list.
    ASSERT_EQ(w.el.childNodes().count(), 36);
    EXPECT_EQ(SiteConfiguration::s_tagname, "SiteConfiguration");
    // The tags whose default text is not empty. For the others value() returns a null string,
    // which equals an empty one, so the unset EnergyCost and OldPowerEstimate are expected as
    // empty text and not as 0.
    const QMap<QString, QString> set = {{"TimeZone", "Eastern Time (US & Canada)"},
                                        {"FirstCalendarDay", "0"},
                                        {"UseNTP", "0"},
                                        {"ConsoleMode", "0"},
                                        {"VPNEnabled", "0"},
                                        {"LightingNetworkDHCPEnabled", "1"}};
    int i = 0;
    for (QDomElement child = w.el.firstChildElement(); !child.isNull(); child = child.nextSiblingElement(), ++i) {
        SCOPED_TRACE(tags[i].toStdString());
        EXPECT_EQ(child.tagName(), tags[i]);
        ASSERT_EQ(child.childNodes().count(), 1);
        EXPECT_TRUE(child.firstChild().isText());
        EXPECT_EQ(child.text(), set.value(tags[i]));
    }
}

TEST(SiteConfiguration, RoundTripKeepsEverySettingAndTheSecrets)
{
    // The texts are checked in the element first, so a failure there points at writing, and a
    // failure after the round trip points at reading.
    const SiteConfiguration c = filled();
    Written w = write(c);
    EXPECT_EQ(w.el.firstChildElement("EnergyCost").text(), "0.12");
    EXPECT_EQ(w.el.firstChildElement("OldPowerEstimate").text(), "12000");
    EXPECT_EQ(w.el.firstChildElement("UseNTP").text(), "1");
    EXPECT_EQ(w.el.firstChildElement("SMTPPassword").text(), "s3cret-pass");
    EXPECT_EQ(w.el.firstChildElement("TroubleshootingAccessKey").text(), "key-1234567890");

    // Starts capturing before the round trip, so that a line printed while writing or reading
    // would be caught. The two secrets go into the file in full but must not reach the log.
    fwtest::LogCapture log(1000);
    SiteConfiguration back = roundTrip(c);
    SiteConfiguration copy = c;
    EXPECT_TRUE(back.equals(copy, false));
    EXPECT_EQ(back.energyCost, 0.12);
    EXPECT_EQ(back.smtpPassword, "s3cret-pass");
    EXPECT_EQ(log.matching("s3cret").size() + log.matching("key-123").size(), 0);

    // Numbers as typed come back equal.
    for (double cost : {2.5, 0.0875, 1234567.0 /* written 1.23457e+06 */}) {
        SiteConfiguration e;
        e.energyCost = cost;
        // Costs are written with six significant digits. 2.5 and 0.0875 fit and come back exactly,
        // while 1234567 becomes 1.23457e+06 and is read as 1234570.
        const double expected = cost == 1234567.0 ? 1234570.0 : cost;
        EXPECT_EQ(roundTrip(e).energyCost, expected);
    }
}

// Each case reads a small element into a record that already holds values, which separates a
// setting left alone from one overwritten. An absent element leaves its setting as it was, and an
// empty TimeZone clears the zone. Tag names are case-sensitive, so facilityname does not touch the
// name "old". When a tag is repeated the last one wins, and its text includes that of nested
// elements: b and c give "bc".
TEST(SiteConfiguration, ReadRules)
{
    struct Case
    {
        const char* xml;
        // What a bad number does depends on the type. An empty or unreadable cost keeps the
        // earlier 0.5, but an empty whole number becomes 0, and so does 99999999999, which does
        // not fit an int. Days are stored without a range check, so 9 and -3 are kept.
        std::function<bool(const SiteConfiguration&)> check;
    } cases[] = {
        {"<S/>", [](const SiteConfiguration& c) { return c.timeZone == "Eastern Time (US & Canada)"; }},
        {"<S><TimeZone/></S>", [](const SiteConfiguration& c) { return c.timeZone.isEmpty(); }},
        {"<S><LightingNetworkDHCPEnabled>true</LightingNetworkDHCPEnabled></S>",
         [](const SiteConfiguration& c) { return !c.lightingNetworkDHCPEnabled; }},
        {"<S><UseNTP> 1</UseNTP></S>", [](const SiteConfiguration& c) { return !c.useNTP; }},
        {"<S><EnergyCost/></S>", [](const SiteConfiguration& c) { return c.energyCost == 0.5; }},
        {"<S><EnergyCost>abc</EnergyCost></S>", [](const SiteConfiguration& c) { return c.energyCost == 0.5; }},
        {"<S><OldPowerEstimate/><FirstCalendarDay/></S>",
         [](const SiteConfiguration& c) { return c.oldPowerEstimate == 0 && c.firstCalendarDay == 0; }},
        {"<S><FirstCalendarDay>9</FirstCalendarDay></S>",
         [](const SiteConfiguration& c) { return c.firstCalendarDay == 9; }},
        {"<S><FirstCalendarDay>-3</FirstCalendarDay></S>",
         [](const SiteConfiguration& c) { return c.firstCalendarDay == -3; }},
        {"<S><FirstCalendarDay>99999999999</FirstCalendarDay></S>",
         [](const SiteConfiguration& c) { return c.firstCalendarDay == 0; }},
        {"<S><facilityname>x</facilityname></S>",
         [](const SiteConfiguration& c) { return c.facilityName == "old"; }},
        {"<S><FacilityName>a</FacilityName><FacilityName>b<i>c</i></FacilityName></S>",
         [](const SiteConfiguration& c) { return c.facilityName == "bc"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        SiteConfiguration s;
        // These four must differ from what the cases expect after an overwrite. With a day of 0
        // here, for example, the case of an empty day turning into 0 would prove nothing.
        s.energyCost = 0.5;
        s.oldPowerEstimate = 7;
        s.firstCalendarDay = 3;
        s.facilityName = "old";
        fwtest::Element e = fwtest::parseElement(QString::fromLatin1(c.xml));
        s.fromDomElement(e.el);
        EXPECT_TRUE(c.check(s));
    }
}

TEST(SiteConfiguration, Validators)
{
    for (const char* ok : {"10.1.1.13", "10.1.1.13\n", "255.255.255.255", "1.0.0.0"})
        EXPECT_TRUE(SiteConfiguration::ipIsValid(ok)) << ok;
    for (const char* bad : {"0.1.2.3", "10.01.1.1", "256.1.1.1", "10.1.1", " 10.1.1.13", "", "10.1.1.13\n\n",
                            "10.1.1.1.1"})
        EXPECT_FALSE(SiteConfiguration::ipIsValid(bad)) << bad;
    // Labels of letters, digits and inner hyphens, joined by single dots. A label may be all
    // digits, so a dotted address is also a valid host name.
    for (const char* ok : {"a-1.b2.c", "10.1.1.13", "x", "mail.example.com"})
        EXPECT_TRUE(SiteConfiguration::hostnameIsValid(ok)) << ok;
    // Rejected are hyphens at either end of a label, empty labels including the one after a final
    // dot, underscores, and the empty string.
    for (const char* bad : {"-a.b", "a..b", "a.b.", "a_b", "", "a-.b"})
        EXPECT_FALSE(SiteConfiguration::hostnameIsValid(bad)) << bad;
    EXPECT_TRUE(SiteConfiguration::emailAddressIsValid("Mail: OPS@EXAMPLE.COM"));
    EXPECT_FALSE(SiteConfiguration::emailAddressIsValid("ops@example.com"));
    // The accepted range is 400 to 599 with both ends included, so the cases sit directly on and
    // beside each end.
    for (auto [port, ok] : {std::pair{399, false}, {400, true}, {599, true}, {600, false}, {-450, false}})
        EXPECT_EQ(SiteConfiguration::basePortIsValid(port), ok) << port;
}

using Rows = QList<std::tuple<QString, QString, QString>>;

// getConflicts() adds to the caller's list, so each call starts from an empty one. Tuples bring
// their own equality, which lets a test compare all rows and their order in one step.
Rows conflicts(SiteConfiguration& a, SiteConfiguration& b)
{
    QList<SiteConflict> list;
    SiteConfiguration::getConflicts(a, b, list);
    Rows rows;
    for (const SiteConflict& c : list)
        rows.append({c.label, c.firstValue, c.secondValue});
    return rows;
}

TEST(SiteConfiguration, DefaultsAgree)
{
    SiteConfiguration a, b;
    EXPECT_TRUE(a.equals(b, false));
    EXPECT_TRUE(a.equals(b, true));
    QList<SiteConflict> list;
    EXPECT_FALSE(SiteConfiguration::getConflicts(a, b, list));
    EXPECT_TRUE(list.isEmpty());
    // The return value tells whether the list holds anything, not whether this call added to it.
    // Two equal records with one earlier row in the list give true, and the list still has one
    // entry.
    list.append(SiteConflict{"earlier", "", ""});
    EXPECT_TRUE(SiteConfiguration::getConflicts(a, b, list));
    EXPECT_EQ(list.size(), 1);
}

// Strict comparison sees any difference. Lenient comparison also accepts a setting that is at its
// default on one side: a Pacific zone against the default Eastern one passes, but against an empty
// zone it does not, because empty is not the default. Two set values that differ, such as power 5
// and 6, fail in both modes.
TEST(SiteConfiguration, StrictAndLenientComparison)
{
    struct Case
    {
        const char* name;
        std::function<void(SiteConfiguration&, SiteConfiguration&)> change;
        bool lenient;
        // Expected rows with the text of a first and that of b second. An unset number shows as
        // empty text, and so does a day without a name: day 2 against day 9 gives "Tuesday" and
        // "".
        Rows rows;
    } cases[] = {
        {"dhcp", [](auto& a, auto& b) { a.lightingNetworkDHCPEnabled = true; b.lightingNetworkDHCPEnabled = false; },
         true, {{"DHCP Server Enabled", "Yes", "No"}}},
        {"ntp", [](auto& a, auto&) { a.useNTP = true; }, true, {{"Use NTP to manage the clock", "Yes", "No"}}},
        {"zone vs default", [](auto& a, auto&) { a.timeZone = "Pacific Time (US & Canada)"; }, true,
         {{"Time Zone", "Pacific Time (US & Canada)", "Eastern Time (US & Canada)"}}},
        {"zone vs empty", [](auto& a, auto& b) { a.timeZone = "Pacific Time (US & Canada)"; b.timeZone = ""; },
         false, {{"Time Zone", "Pacific Time (US & Canada)", ""}}},
        {"day", [](auto&, auto& b) { b.firstCalendarDay = 6; }, true, {{"First Calendar Day", "Sunday", "Saturday"}}},
        {"day out of range", [](auto& a, auto& b) { a.firstCalendarDay = 2; b.firstCalendarDay = 9; }, false,
         {{"First Calendar Day", "Tuesday", ""}}},
        {"cost", [](auto& a, auto&) { a.energyCost = 0.12; }, true, {{"Energy Cost ($)", "0.12", ""}}},
        {"power", [](auto& a, auto& b) { a.oldPowerEstimate = 5; b.oldPowerEstimate = 6; }, false,
         {{"Old Power Estimate", "5", "6"}}},
        {"text vs empty", [](auto& a, auto&) { a.facilityName = "Plant"; }, true, {{"Facility Name", "Plant", ""}}},
        {"two routers",
         [](auto& a, auto& b) {
             // Both router settings carry the label "Default Router", so only the order tells the
             // rows apart: the enterprise one comes first, the lighting one second.
             a.gateway = "10.0.0.1";
             b.lightingNetworkGateway = "10.0.0.2";
         },
         true, {{"Default Router", "10.0.0.1", ""}, {"Default Router", "", "10.0.0.2"}}},
        {"dns after lighting, config before mail",
         [](auto& a, auto& b) {
             // Assigned in a different order from the expected rows, which shows that the rows
             // follow a fixed order and not the order of the changes.
             a.smtpAddr = "m";
             a.additionalNetworkConfig = "x";
             b.primaryDNS = "10.0.0.9";
             a.lightingNetworkIP = "10.0.0.4";
             a.primaryDNS = "10.0.0.8";
         },
         false,
         {{"Lighting Network IP", "10.0.0.4", ""},
          {"Primary DNS Server", "10.0.0.8", "10.0.0.9"},
          {"Additional Network Config", "x", ""},
          {"SMTP Address", "m", ""}}},
        {"secrets masked",
         [](auto& a, auto& b) {
             // Two passwords of very different length give the same mask, so a row does not even
             // reveal the length. A secret that is not set shows as empty text, which keeps set
             // and unset distinguishable.
             a.smtpPassword = "p";
             b.smtpPassword = "a-much-longer-password";
             a.troubleshootingAccessKey = "k";
         },
         false,
         {{"SMTP Password", SiteConfiguration::s_secretMask, SiteConfiguration::s_secretMask},
          {"Troubleshooting access key", SiteConfiguration::s_secretMask, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiteConfiguration a, b;
        c.change(a, b);
        EXPECT_FALSE(a.equals(b, false));
        EXPECT_EQ(a.equals(b, true), c.lenient);
        // Leniency has to work both ways, whichever record holds the default.
        EXPECT_EQ(b.equals(a, true), c.lenient);
        EXPECT_EQ(conflicts(a, b), c.rows);
        // Swapped, the value texts swap and labels and order stay.
        Rows swapped;
        for (const auto& [label, first, second] : c.rows)
            swapped.append({label, second, first});
        EXPECT_EQ(conflicts(b, a), swapped);
    }
    // With an empty mask, a secret that is set would look the same in a row as one that is not.
    EXPECT_FALSE(SiteConfiguration::s_secretMask.isEmpty());
}

// The rows do not follow the order of the XML children. Primary DNS is the 17th child but the 23rd
// row, and the additional network config is the last child but the 25th row. A setting added to
// the class needs its place in both lists.
TEST(SiteConfiguration, AllSettingsDifferGiveAll36RowsInOrder)
{
    SiteConfiguration a = filled();
    SiteConfiguration b;
    b.timeZone = "";
    b.lightingNetworkDHCPEnabled = true;
    const Rows rows = conflicts(a, b);
    QStringList labels;
    for (const auto& r : rows)
        labels << std::get<0>(r);
    EXPECT_EQ(labels,
              QStringList({"Facility Name", "Default Login Domain", "Facility Manager", "Facility IT Contact",
                           "Reseller Group", "Reseller Contact", "Time Zone", "First Calendar Day",
                           "Use NTP to manage the clock", "NTP Servers", "Energy Cost ($)", "Old Power Estimate",
                           "Standalone Console Mode", "Enterprise IP Address", "Enterprise Netmask",
                           "Default Router", "Lighting Network IP", "Lighting Network Netmask", "Default Router",
                           "DHCP Server Enabled", "DHCP Range Start", "DHCP Range End", "Primary DNS Server",
                           "Secondary DNS Server", "Additional Network Config", "SMTP Address", "SMTP Port",
                           "SMTP Domain", "SMTP Username", "SMTP Password", "Remote Diagnostics Enabled",
                           "Remote Diagnostics gateway address", "Remote Diagnostics server address",
                           "Remote Diagnostics access key", "Troubleshooting host tag",
                           "Troubleshooting access key"}));
    for (const auto& [label, first, second] : rows) {
        EXPECT_FALSE(first.contains("s3cret") || first.contains("key-123")) << label.toStdString();
    }
}

// getUniqueEntriesFrom() takes a value from the source only where the target is still at its
// default. A default target therefore becomes equal to the full record, including its switched-off
// DHCP server.
TEST(SiteConfiguration, FillingGaps)
{
    const SiteConfiguration full = filled();
    SiteConfiguration target;
    SiteConfiguration source = full;
    target.getUniqueEntriesFrom(source);
    EXPECT_TRUE(target.equals(source, false));

    SiteConfiguration keep = full;
    SiteConfiguration empty;
    // A source full of defaults must not wipe out anything that is already set.
    keep.getUniqueEntriesFrom(empty);
    SiteConfiguration expected = full;
    EXPECT_TRUE(keep.equals(expected, false));

    SiteConfiguration tz;
    SiteConfiguration emptyZone;
    emptyZone.timeZone = "";
    // The default zone counts as not set, so the source's zone replaces it even when that zone is
    // empty.
    tz.getUniqueEntriesFrom(emptyZone);
    EXPECT_TRUE(tz.timeZone.isEmpty());

    // Set on both sides: this record's own values stay.
    SiteConfiguration mine;
    mine.facilityName = "mine";
    mine.oldPowerEstimate = 3;
    SiteConfiguration theirs;
    theirs.facilityName = "theirs";
    theirs.oldPowerEstimate = 4;
    theirs.ip = "10.0.0.1";
    // Settings are merged one by one: name and power estimate are set here and stay at "mine" and
    // 3, while the address was unset and is taken over.
    mine.getUniqueEntriesFrom(theirs);
    EXPECT_EQ(mine.facilityName, "mine");
    EXPECT_EQ(mine.oldPowerEstimate, 3);
    EXPECT_EQ(mine.ip, "10.0.0.1");
}

TEST(SiteConfiguration, DayAndSwitchTexts)
{
    const QStringList days = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Days count from 0 for Sunday to 6 for Saturday. Numbers outside that range give an empty
    // string, which is why a conflict row for day 9 has no text.
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(SiteConfiguration::getStringForDay(d), days[d]);
    EXPECT_TRUE(SiteConfiguration::getStringForDay(-1).isEmpty());
    EXPECT_TRUE(SiteConfiguration::getStringForDay(7).isEmpty());
    EXPECT_EQ(SiteConfiguration::getStringForBool(true), "Yes");
    EXPECT_EQ(SiteConfiguration::getStringForBool(false), "No");
}

}  // namespace
