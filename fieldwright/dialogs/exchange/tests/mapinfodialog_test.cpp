/*
 * Checks the site configuration form: how a record and a world scale are shown, what they read
 * back as, and which entries OK refuses. The fixture's load() builds a new dialog from the records
 * and shows it; tests then edit fields by object name and either read the record back or press OK
 * and compare the text of the error box. Reading back also tells whether the user changed
 * anything, and much of the testing concerns that answer when the form rounds or normalises what
 * it was given. Two tests start themselves again in a child process, because locale and display
 * are fixed when a program starts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QWindow>

#include <functional>
#include <memory>

#include "childrun.h"
#include "dialogdriver.h"
#include "mapinfodialog.h"
#include "scriptedprompts.h"
#include "virtualdisplay.h"

namespace {

// A record with every setting away from its default; the lighting network
// is custom, so that its own netmask, router and range show.
SiteConfiguration everySettingSet()
{
    // Tests rely on these values reading back unchanged, so a new setting should be added here
    // with a value that differs from its default. Otherwise a field the form forgets to load or
    // return would go unnoticed.
    SiteConfiguration c;
    c.facilityName = QStringLiteral("North Plant");
    c.defaultLoginDomain = QStringLiteral("plant.example");
    c.facilityManager = QStringLiteral("R. Ames");
    c.itContact = QStringLiteral("it@plant.example");
    c.resellerGroup = QStringLiteral("West");
    c.resellerContact = QStringLiteral("J. Doe");
    // Just the place name is stored. The form finds the entry that contains it, here "(GMT+01:00)
    // Berlin", and reads back the name without the offset.
    c.timeZone = QStringLiteral("Berlin");
    c.firstCalendarDay = 1;
    c.useNTP = true;
    c.ntpServers = QStringLiteral("ntp1 ntp2");
    c.energyCost = 0.125;
    // A negative estimate can be loaded and read back, although OK refuses a negative one. Tests
    // that use this record do not press OK.
    c.oldPowerEstimate = -11600;
    c.ip = QStringLiteral("10.9.0.13");
    c.netmask = QStringLiteral("255.255.0.0");
    c.gateway = QStringLiteral("10.9.0.1");
    c.primaryDNS = QStringLiteral("10.9.0.2");
    c.secondaryDNS = QStringLiteral("10.9.0.3");
    c.lightingNetworkIP = QStringLiteral("172.16.0.1");
    c.lightingNetworkNetmask = QStringLiteral("255.255.0.0");
    c.lightingNetworkGateway = QStringLiteral("172.16.0.254");
    c.lightingNetworkDHCPEnabled = false;
    c.lightingNetworkDHCPRangeStart = QStringLiteral("172.16.1.1");
    c.lightingNetworkDHCPRangeEnd = QStringLiteral("172.16.1.99");
    c.smtpAddr = QStringLiteral("mail.plant.example");
    // The blanks around the port are deliberate: the form has to show and return the text as
    // stored, without trimming it.
    c.smtpPort = QStringLiteral(" 25 ");
    c.smtpDomain = QStringLiteral("plant.example");
    c.smtpUsername = QStringLiteral("lights");
    c.smtpPassword = QStringLiteral("pw-1");
    c.vpnEnabled = true;
    c.vpnGatewayIP = QStringLiteral("10.9.0.1");
    c.vpnRemoteIP = QStringLiteral("10.200.0.1");
    // Lies inside the range 400 to 599 that the entry check allows for the access key field.
    c.vpnBasePort = QStringLiteral("450");
    c.troubleshootingHostTag = QStringLiteral("np-1");
    c.troubleshootingAccessKey = QStringLiteral("key-1");
    c.additionalNetworkConfig = QStringLiteral("mtu=1400");
    return c;
}

// The members are public because the entry checks pass the fixture to plain functions as a
// MapInfoDialogTest reference. A test class derived from it could not reach protected members
// through such a reference.
class MapInfoDialogTest : public ::testing::Test
{
public:
    // A shown dialog loaded from the records.
    void load(const SiteConfiguration& c, const WorldScale& w = WorldScale())
    {
        // Each load replaces the dialog, so a widget pointer obtained from an earlier load is
        // dangling afterwards. The driver is renewed last, since the old one still refers to the
        // dialog destroyed here.
        dialog = std::make_unique<MapInfoDialog>();
        dialog->setSiteConfiguration(c);
        dialog->setWorldScale(w);
        dialog->show();
        drive = std::make_unique<fwtest::DialogDriver>(dialog.get());
    }
    // Line edits are the usual target, so the type has to be named only for other widgets.
    template <typename T = QLineEdit>
    T* find(const char* name)
    {
        return drive->find<T>(QLatin1String(name));
    }
    QString text(const char* name) { return drive->text(QLatin1String(name)); }
    void type(const char* name, const QString& text) { drive->type(QLatin1String(name), text); }
    void pressOk() { dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }
    // The informative text of the one box the last OK raised; empty when none.
    QString pressOkForErrors()
    {
        // Boxes from earlier presses are dropped, so that an empty result means this press raised
        // none.
        prompts.asked.clear();
        pressOk();
        if (prompts.asked.isEmpty())
            return QString();
        EXPECT_EQ(prompts.asked.size(), 1);
        return prompts.asked.last().informativeText;
    }
    SiteConfiguration readBack(bool* changed = nullptr)
    {
        SiteConfiguration c;
        // The return value says whether the form differs from what was loaded, while the record is
        // filled in either case. Callers that only want the values leave the pointer out.
        const bool r = dialog->getSiteConfiguration(c);
        if (changed)
            *changed = r;
        return c;
    }

    ScriptedPrompts prompts;
    std::unique_ptr<MapInfoDialog> dialog;
    // Declared after the dialog it drives, so it is destroyed first.
    std::unique_ptr<fwtest::DialogDriver> drive;
};

}  // namespace

TEST_F(MapInfoDialogTest, FormAsBuilt)
{
    // A form that has had no record loaded, so the checks below cover its built-in state.
    MapInfoDialog d;
    EXPECT_EQ(d.objectName(), QStringLiteral("MapInfoDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Site Configuration"));
    EXPECT_EQ(d.size(), QSize(637, 685));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* zones = d.findChild<QComboBox*>(QStringLiteral("timeZone_comboBox"));
    ASSERT_NE(zones, nullptr);
    EXPECT_EQ(zones->count(), 142);
    // Entry 18 is both the choice of a fresh form and the one it falls back to when a stored zone
    // matches no entry.
    EXPECT_EQ(zones->currentIndex(), 18);
    EXPECT_EQ(zones->itemText(18), QStringLiteral("(GMT-05:00) Eastern Time (US & Canada)"));
    EXPECT_EQ(zones->itemText(0), QStringLiteral("(GMT-11:00) International Date Line West"));
    EXPECT_EQ(zones->itemText(141), QStringLiteral("(GMT+13:00) Nuku'alofa"));
    EXPECT_EQ(zones->itemText(34), QStringLiteral("(GMT+00:00) Casablanca"));
    auto* days = d.findChild<QComboBox*>(QStringLiteral("firstDay_comboBox"));
    ASSERT_EQ(days->count(), 7);
    EXPECT_EQ(days->itemText(6), QStringLiteral("Saturday"));
    EXPECT_TRUE(d.findChild<QRadioButton*>(QStringLiteral("lightingNetwork_radio1"))->isChecked());
    for (const char* masked : {"password_lineEdit", "troubleshootingAccessKey_lineEdit"})
        EXPECT_EQ(d.findChild<QLineEdit*>(QLatin1String(masked))->echoMode(), QLineEdit::Password) << masked;
    EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("vpnRemoteIP_lineEdit"))
                    ->placeholderText()
                    .startsWith(QStringLiteral("Default: ")));
    auto* scroll = d.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->widgetResizable());

    // Labels and controls two points smaller, headers bold; the two check
    // boxes without a text keep the dialog's font.
    const qreal size = d.font().pointSizeF();
    for (const char* name : {"facilityName_label", "facilityName_lineEdit", "timeZone_comboBox",
                             "vpnEnabled_checkBox", "lightingNetwork_radio2"})
        EXPECT_EQ(d.findChild<QWidget*>(QLatin1String(name))->font().pointSizeF(), size - 2) << name;
    for (const char* name : {"useNTP_checkBox", "lightingNetworkDHCPEnabled_checkBox"})
        EXPECT_EQ(d.findChild<QWidget*>(QLatin1String(name))->font().pointSizeF(), size) << name;
    for (const char* name : {"general_label", "advancedNetwork_label", "remoteSupport_label"}) {
        const QFont f = d.findChild<QLabel*>(QLatin1String(name))->font();
        EXPECT_EQ(f.weight(), QFont::Bold) << name;
        EXPECT_EQ(f.pointSizeF(), size - 2) << name;
    }
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("energyCost_label"))->toolTip(), QString());
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("energyCost_lineEdit"))->toolTip(),
              QStringLiteral("Average energy cost in dollars per kWh"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("smtpPort_label"))->toolTip(), QStringLiteral("typically 25 or 857"));
    fwtest::saveScreenshot(&d, QStringLiteral("mapinfodialog"));
}

// Loading and reading back without an edit is no change, whatever the form
// made of the record.
TEST_F(MapInfoDialogTest, ReadBackWithoutEditIsNoChange)
{
    // Each case names a record the form may show differently from how it is stored. The question
    // asked is whether loading alone makes the form look edited.
    struct Case
    {
        const char* name;
        std::function<void(SiteConfiguration&)> set;
    };
    const Case cases[] = {
        {"defaults", [](SiteConfiguration&) {}},
        {"every setting", [](SiteConfiguration& c) { c = everySettingSet(); }},
        {"first preset with /24", [](SiteConfiguration& c) { c.lightingNetworkIP = QStringLiteral("192.168.1.1/24"); }},
        {"second preset with a router the preset drops",
         [](SiteConfiguration& c) {
             c.lightingNetworkIP = QStringLiteral("10.1.1.1/24");
             c.lightingNetworkGateway = QStringLiteral("10.1.1.254");
         }},
        {"login domain in capitals", [](SiteConfiguration& c) { c.defaultLoginDomain = QStringLiteral("CORP"); }},
        {"time zone no entry contains", [](SiteConfiguration& c) { c.timeZone = QStringLiteral("Atlantis"); }},
        {"energy cost past six digits", [](SiteConfiguration& c) { c.energyCost = 0.1234567; }},
        {"console mode", [](SiteConfiguration& c) {
             // Console mode hides many of the rows, so this also shows that hidden fields are not
             // taken as emptied.
             c = everySettingSet();
             c.consoleMode = true;
         }},
    };
    WorldScale scale;
    // Shown with six significant digits, 1234567 becomes 1.23457e+06, which would parse as
    // 1234570. The unedited field must therefore not be judged by comparing its parsed text with
    // the loaded number.
    scale.m_xPPM = 1234567.0;
    scale.m_yPPM = 0.1;
    scale.m_xOff = -3.14159265;
    scale.m_yOff = 0;
    for (const Case& k : cases) {
        SiteConfiguration c;
        k.set(c);
        load(c, scale);
        SiteConfiguration out;
        WorldScale outScale;
        // The output records are fresh for each case, so nothing carried over from an earlier one
        // can affect the answer.
        EXPECT_FALSE(dialog->getSiteConfiguration(out)) << k.name;
        EXPECT_FALSE(dialog->getWorldScale(outScale)) << k.name;
    }
    // The energy cost shows six significant digits.
    SiteConfiguration c;
    c.energyCost = 0.1234567;
    load(c);
    // The seventh digit is lost on screen, 0.1234567 becoming 0.123457, while the cases above show
    // that this rounding is not reported as an edit.
    EXPECT_EQ(text("energyCost_lineEdit"), QStringLiteral("0.123457"));
}

// What the record reads back as: every field of a fully set record, and
// the normalisations of the form.
TEST_F(MapInfoDialogTest, ReadBackValues)
{
    const SiteConfiguration all = everySettingSet();
    load(all);
    SiteConfiguration out = readBack();
    SiteConfiguration expected = all;
    EXPECT_TRUE(out.equals(expected, false));
    // The combo box shows the whole entry with its offset, although the record holds just the
    // name.
    EXPECT_EQ(text("timeZone_comboBox"), QStringLiteral("(GMT+01:00) Berlin"));
    EXPECT_EQ(text("oldPowerEstimate_lineEdit"), QStringLiteral("-11600"));
    EXPECT_EQ(text("smtpPort_lineEdit"), QStringLiteral(" 25 "));

    // Every field overwritten, also those the caller had filled.
    SiteConfiguration stale = everySettingSet();
    stale.facilityName = QStringLiteral("stale");
    load(SiteConfiguration());
    bool changed = true;
    EXPECT_FALSE(dialog->getSiteConfiguration(stale));
    SiteConfiguration fresh;
    // A default record does not read back as default: the form falls to the first preset and
    // returns its address, netmask and range. The expected record has these four filled in.
    fresh.lightingNetworkIP = QStringLiteral("192.168.1.1");
    fresh.lightingNetworkNetmask = QStringLiteral("255.255.255.0");
    fresh.lightingNetworkDHCPRangeStart = QStringLiteral("192.168.1.100");
    fresh.lightingNetworkDHCPRangeEnd = QStringLiteral("192.168.1.250");
    EXPECT_TRUE(stale.equals(fresh, false));

    // A capitalised domain reads back in lower case; retyping the loaded
    // domain in capitals is no change, another one is.
    SiteConfiguration corp;
    corp.defaultLoginDomain = QStringLiteral("corp");
    load(corp);
    type("loginDomain_lineEdit", QStringLiteral("CORP"));
    // The typed text is put in lower case before it is compared with the loaded domain, so "CORP"
    // against "corp" is equal, while "Corp.Example" gives "corp.example" and a change.
    EXPECT_EQ(readBack(&changed).defaultLoginDomain, QStringLiteral("corp"));
    EXPECT_FALSE(changed);
    type("loginDomain_lineEdit", QStringLiteral("Corp.Example"));
    EXPECT_EQ(readBack(&changed).defaultLoginDomain, QStringLiteral("corp.example"));
    EXPECT_TRUE(changed);
    // Changed and changed back is no change.
    type("loginDomain_lineEdit", QStringLiteral("corp"));
    // The answer comes from the present content and not from a flag set by the first keystroke, so
    // restoring the text takes the change back.
    readBack(&changed);
    EXPECT_FALSE(changed);
}

// A stored first calendar day outside Sunday..Saturday shows Sunday and reads back as
// stored until a day is picked.
TEST_F(MapInfoDialogTest, FirstCalendarDayOutOfRangeIsKept)
{
    // The valid days are 0 to 6. The values -1 and 7 lie just outside on either side and 99 lies
    // far out.
    for (const int stored : {-1, 7, 99}) {
        SCOPED_TRACE(stored);
        SiteConfiguration c;
        c.firstCalendarDay = stored;
        load(c);
        auto* days = find<QComboBox>("firstDay_comboBox");
        EXPECT_EQ(days->currentText(), QStringLiteral("Sunday"));
        // Starts as true, so that finding false below proves that the call wrote it.
        bool changed = true;
        EXPECT_EQ(readBack(&changed).firstCalendarDay, stored);
        EXPECT_FALSE(changed);
        // The entry's index is the day number, so the third entry reads back as 2.
        days->setCurrentIndex(2);
        EXPECT_EQ(readBack(&changed).firstCalendarDay, 2);
        EXPECT_TRUE(changed);
        // Sunday was on display at the start while the stored number was kept. Once it has been
        // reached by a choice it reads back as a real 0.
        days->setCurrentIndex(0);
        EXPECT_EQ(readBack().firstCalendarDay, 0);
    }
}

TEST_F(MapInfoDialogTest, TimeZoneChoice)
{
    struct Case
    {
        const char* zone;
        int index;
        const char* readBack;
    };
    // A zone is looked up as part of an entry's text, with case respected. When nothing matches,
    // the form shows entry 18 and reads back that entry's name, so "Atlantis" and "london" both
    // give Eastern Time.
    const Case cases[] = {
        {"Pacific Time (US & Canada)", 5, "Pacific Time (US & Canada)"},
        {"", 0, "International Date Line West"},
        {"Atlantis", 18, "Eastern Time (US & Canada)"},
        {"London", 38, "London"},
        // Case-sensitive: no entry holds it.
        {"london", 18, "Eastern Time (US & Canada)"},
    };
    for (const Case& k : cases) {
        SiteConfiguration c;
        c.timeZone = QLatin1String(k.zone);
        load(c);
        EXPECT_EQ(find<QComboBox>("timeZone_comboBox")->currentIndex(), k.index) << k.zone;
        // The read-back name comes from the entry shown and has no offset in front: "London" comes
        // from entry 38.
        EXPECT_EQ(readBack().timeZone, QLatin1String(k.readBack)) << k.zone;
    }
}

// Which lighting-network choice a record shows, with the fields' texts and
// which of them can be edited.
TEST_F(MapInfoDialogTest, LightingNetworkChoiceOnLoad)
{
    struct Case
    {
        const char* ip;
        const char* netmask;
        const char* router;
        const char* start;
        const char* end;
        const char* radio;
        const char* shown[5];  // custom address, netmask, router, start, end
        bool presetReadOnly;
    };
    const Case cases[] = {
        {"", "1.2.3.4", "9.9.9.9", "x", "y", "lightingNetwork_radio1",
         {"", "255.255.255.0", "", "192.168.1.100", "192.168.1.250"}, true},
        {"192.168.1.1/24", "", "", "", "", "lightingNetwork_radio1",
         {"", "255.255.255.0", "", "192.168.1.100", "192.168.1.250"}, true},
        {"192.168.1.1", "255.255.255.0", "", "192.168.1.100", "192.168.1.250", "lightingNetwork_radio1",
         {"", "255.255.255.0", "", "192.168.1.100", "192.168.1.250"}, true},
        {"10.1.1.1/24", "", "10.1.1.254", "", "", "lightingNetwork_radio2",
         {"", "255.255.255.0", "", "10.1.1.100", "10.1.1.250"}, true},
        {"10.1.1.1", "255.255.255.0", "10.1.1.254", "10.1.1.100", "10.1.1.250", "lightingNetwork_radio2",
         {"", "255.255.255.0", "", "10.1.1.100", "10.1.1.250"}, true},
        {"192.168.1.1", "255.255.255.0", "", "192.168.1.50", "192.168.1.99", "lightingNetwork_radio3",
         {"192.168.1.1", "255.255.255.0", "", "192.168.1.50", "192.168.1.99"}, false},
        {"10.1.1.1/16", "255.255.0.0", "10.1.0.1", "10.1.2.1", "10.1.2.9", "lightingNetwork_radio3",
         {"10.1.1.1/16", "255.255.0.0", "10.1.0.1", "10.1.2.1", "10.1.2.9"}, false},
    };
    // In the same order as the `shown` texts of a case, since the loop below pairs the two by
    // index.
    const char* const fields[] = {"customIP_lineEdit", "lightingNetworkNetmask_lineEdit",
                                  "lightingNetworkDefaultGateway_lineEdit", "lightingNetworkDHCPStart_lineEdit",
                                  "lightingNetworkDHCPEnd_lineEdit"};
    for (const Case& k : cases) {
        SiteConfiguration c;
        c.lightingNetworkIP = QLatin1String(k.ip);
        c.lightingNetworkNetmask = QLatin1String(k.netmask);
        c.lightingNetworkGateway = QLatin1String(k.router);
        c.lightingNetworkDHCPRangeStart = QLatin1String(k.start);
        c.lightingNetworkDHCPRangeEnd = QLatin1String(k.end);
        load(c);
        EXPECT_TRUE(find<QRadioButton>(k.radio)->isChecked()) << k.ip;
        // The custom address field stays empty for a preset. The address then comes from the
        // choice itself and not from this field.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(text(fields[i]), QLatin1String(k.shown[i])) << k.ip << " " << fields[i];
        EXPECT_EQ(find("lightingNetworkNetmask_lineEdit")->isReadOnly(), k.presetReadOnly) << k.ip;
        EXPECT_EQ(find("lightingNetworkDHCPStart_lineEdit")->isReadOnly(), k.presetReadOnly) << k.ip;
        EXPECT_EQ(find("lightingNetworkDHCPEnd_lineEdit")->isReadOnly(), k.presetReadOnly) << k.ip;
        // The router can be edited under each choice, unlike the netmask and the range, which a
        // preset locks.
        EXPECT_FALSE(find("lightingNetworkDefaultGateway_lineEdit")->isReadOnly()) << k.ip;
    }

    // The second preset read back after one other edit.
    SiteConfiguration c;
    c.lightingNetworkIP = QStringLiteral("10.1.1.1/24");
    c.lightingNetworkGateway = QStringLiteral("10.1.1.254");
    load(c);
    // An edit in an unrelated field turns the answer to changed. The record then carries the
    // normalised lighting values as well, not the ones that were loaded.
    type("facilityName_lineEdit", QStringLiteral("Hall"));
    bool changed = false;
    const SiteConfiguration out = readBack(&changed);
    EXPECT_TRUE(changed);
    // The /24 is gone from the address and appears as a netmask of its own below.
    EXPECT_EQ(out.lightingNetworkIP, QStringLiteral("10.1.1.1"));
    EXPECT_EQ(out.lightingNetworkNetmask, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(out.lightingNetworkGateway, QString());
    EXPECT_EQ(out.lightingNetworkDHCPRangeStart, QStringLiteral("10.1.1.100"));
    EXPECT_EQ(out.lightingNetworkDHCPRangeEnd, QStringLiteral("10.1.1.250"));
}

// A preset chosen after Custom overwrites the fields and locks them;
// Custom again unlocks them and keeps their texts and the custom address.
TEST_F(MapInfoDialogTest, SwitchingLightingNetworkChoices)
{
    // Address, netmask and range match neither preset, so the form starts on Custom with the
    // fields open.
    SiteConfiguration c;
    c.lightingNetworkIP = QStringLiteral("172.16.0.1");
    c.lightingNetworkNetmask = QStringLiteral("255.255.0.0");
    c.lightingNetworkGateway = QStringLiteral("172.16.0.254");
    c.lightingNetworkDHCPRangeStart = QStringLiteral("172.16.1.1");
    c.lightingNetworkDHCPRangeEnd = QStringLiteral("172.16.1.9");
    load(c);
    // The click writes the second preset's values over the fields. The router is emptied too, even
    // though it remains editable.
    drive->click(QStringLiteral("lightingNetwork_radio2"));
    EXPECT_EQ(text("lightingNetworkNetmask_lineEdit"), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(text("lightingNetworkDefaultGateway_lineEdit"), QString());
    EXPECT_EQ(text("lightingNetworkDHCPStart_lineEdit"), QStringLiteral("10.1.1.100"));
    EXPECT_EQ(text("lightingNetworkDHCPEnd_lineEdit"), QStringLiteral("10.1.1.250"));
    EXPECT_TRUE(find("lightingNetworkNetmask_lineEdit")->isReadOnly());
    EXPECT_FALSE(find("lightingNetworkDefaultGateway_lineEdit")->isReadOnly());
    EXPECT_EQ(readBack().lightingNetworkIP, QStringLiteral("10.1.1.1"));

    drive->click(QStringLiteral("lightingNetwork_radio3"));
    EXPECT_EQ(text("customIP_lineEdit"), QStringLiteral("172.16.0.1"));
    EXPECT_EQ(text("lightingNetworkDHCPStart_lineEdit"), QStringLiteral("10.1.1.100"));
    for (const char* name : {"lightingNetworkNetmask_lineEdit", "lightingNetworkDHCPStart_lineEdit",
                             "lightingNetworkDHCPEnd_lineEdit"})
        EXPECT_FALSE(find(name)->isReadOnly()) << name;
    EXPECT_EQ(readBack().lightingNetworkIP, QStringLiteral("172.16.0.1"));

    drive->click(QStringLiteral("lightingNetwork_radio1"));
    EXPECT_EQ(text("lightingNetworkDHCPEnd_lineEdit"), QStringLiteral("192.168.1.250"));
    // Changing straight from Custom to the first preset replaces the address read back as well as
    // the fields shown.
    EXPECT_EQ(readBack().lightingNetworkIP, QStringLiteral("192.168.1.1"));
}

TEST_F(MapInfoDialogTest, Numbers)
{
    // Zero shows as an empty field; an empty field reads back as 0.
    SiteConfiguration c;
    WorldScale w;
    // These values show the general format with six digits: a million turns into 1e+06 and
    // -0.00001 into -1e-05, while 0.125 stays as it is.
    w.m_xPPM = 1000000;
    w.m_yPPM = 0.125;
    w.m_xOff = -0.00001;
    load(c, w);
    EXPECT_EQ(text("energyCost_lineEdit"), QString());
    EXPECT_EQ(text("oldPowerEstimate_lineEdit"), QString());
    EXPECT_EQ(text("pixelsPerMeterX_lineEdit"), QStringLiteral("1e+06"));
    EXPECT_EQ(text("pixelsPerMeterY_lineEdit"), QStringLiteral("0.125"));
    EXPECT_EQ(text("offsetX_lineEdit"), QStringLiteral("-1e-05"));
    // A zero in the world scale is written as "0", unlike the energy cost and the power estimate,
    // which stay empty.
    EXPECT_EQ(text("offsetY_lineEdit"), QStringLiteral("0"));
    EXPECT_EQ(readBack().energyCost, 0.0);

    // Emptying a world-scale field that was not 0 is a change to 0; a text
    // that is not a number reads back as 0 too.
    type("pixelsPerMeterY_lineEdit", QString());
    WorldScale out;
    EXPECT_TRUE(dialog->getWorldScale(out));
    EXPECT_EQ(out.m_yPPM, 0.0);
    // The untouched X field still gives the exact number next to the edited Y field.
    EXPECT_EQ(out.m_xPPM, 1000000.0);
    type("pixelsPerMeterY_lineEdit", QStringLiteral("0.125"));
    // Typing the loaded text again takes the change back, as it does for the site configuration.
    EXPECT_FALSE(dialog->getWorldScale(out));
    type("offsetY_lineEdit", QStringLiteral("abc"));
    // "abc" counts as 0 and the loaded offset was 0, so the form reports no change. The bad text
    // is caught by the check at OK, not by reading back.
    EXPECT_FALSE(dialog->getWorldScale(out));
    EXPECT_EQ(out.m_yOff, 0.0);
    // Puts a valid text back. With "abc" still there, the OK press further down would add an
    // offset line to the expected single message.
    type("offsetY_lineEdit", QStringLiteral("0"));

    // The old power estimate: a plain integer, blanks around it allowed.
    struct Case
    {
        const char* text;
        qint32 value;
    };
    // 2147483648 is one more than a qint32 can hold and gives 0, while -2147483648 is the lowest
    // value that fits and is kept. Group separators and fractions give 0 as well.
    const Case powers[] = {{" 42 ", 42}, {"-7", -7}, {"+7", 7}, {"11,600", 0}, {"1.5", 0}, {"2147483648", 0},
                           {"-2147483648", std::numeric_limits<qint32>::min()}, {"", 0}};
    for (const Case& k : powers) {
        type("oldPowerEstimate_lineEdit", QLatin1String(k.text));
        EXPECT_EQ(readBack().oldPowerEstimate, k.value) << k.text;
    }
    // Reading back turned this text into 0 without complaint, so OK is where the user learns that
    // the entry is not a number.
    type("oldPowerEstimate_lineEdit", QStringLiteral("11,600"));
    EXPECT_EQ(pressOkForErrors(), QStringLiteral("- Old Power Estimate must be a positive integer.\n"));

    // A zero on a second load leaves the field's previous text in place.
    type("energyCost_lineEdit", QStringLiteral("0.5"));
    // A record with cost 0 does not clear the field, so loading twice into one dialog can leave an
    // old value on show. load() avoids this by building a new dialog each time.
    dialog->setSiteConfiguration(SiteConfiguration());
    EXPECT_EQ(text("energyCost_lineEdit"), QStringLiteral("0.5"));
}

// The numbers follow the system locale; the locale is read as the program
// starts, so the case runs again in a child under a German locale.
TEST(MapInfoDialogLocale, GermanDecimalComma)
{
    // The first pass only starts the child and expects it to succeed. The checks below run in the
    // child, where the test finds itself in a rerun.
    if (!fwtest::inRerun()) {
        fwtest::expectPassUnderLocale(QStringLiteral("de_DE.UTF-8"));
        return;
    }
    // Makes sure that the locale has really taken effect. Under a locale with a decimal point the
    // checks below would be testing something else.
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    ScriptedPrompts prompts;
    MapInfoDialog d;
    SiteConfiguration c;
    c.energyCost = 0.125;
    WorldScale w;
    w.m_xPPM = 12345.5;
    d.setSiteConfiguration(c);
    d.setWorldScale(w);
    d.show();
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(drive.text(QStringLiteral("energyCost_lineEdit")), QStringLiteral("0,125"));
    // No group separator.
    EXPECT_EQ(drive.text(QStringLiteral("pixelsPerMeterX_lineEdit")), QStringLiteral("12345,5"));
    SiteConfiguration out;
    // The comma text has to be understood by the same locale that wrote it, or the untouched cost
    // would read back wrongly.
    EXPECT_FALSE(d.getSiteConfiguration(out));
    EXPECT_EQ(out.energyCost, 0.125);
    WorldScale outScale;
    EXPECT_FALSE(d.getWorldScale(outScale));
    EXPECT_EQ(outScale.m_xPPM, 12345.5);

    // Refused here too: with a comma as decimal separator this would be the fraction 11.6, and the
    // field takes plain integers only.
    drive.type(QStringLiteral("oldPowerEstimate_lineEdit"), QStringLiteral("11,600"));
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].informativeText, QStringLiteral("- Old Power Estimate must be a positive integer.\n"));
    // A refused entry keeps the dialog open, so the test can go on typing into the same form.
    EXPECT_TRUE(d.isVisible());
    d.getSiteConfiguration(out);
    EXPECT_EQ(out.oldPowerEstimate, 0);
    // A comma is the decimal separator here, a point is not.
    drive.type(QStringLiteral("energyCost_lineEdit"), QStringLiteral("1,5"));
    d.getSiteConfiguration(out);
    EXPECT_EQ(out.energyCost, 1.5);
}

// The entry checks at OK: which lines a form gives, in check order.
TEST_F(MapInfoDialogTest, EntryChecks)
{
    // A case is an edit on an untouched form and the lines OK then gives. An empty list means that
    // OK has to accept the form and close it.
    struct Case
    {
        const char* name;
        std::function<void(MapInfoDialogTest&)> edit;
        QStringList lines;
    };
    const QString dhcpStart = QStringLiteral("- DHCP Range Start must take the form N.N.N.N");
    // The port need only be an integer: -25 passes and 25.0 does not.
    const QString smtpPort = QStringLiteral("- SMTP Port must be an integer.");
    // Both ends belong to the range, so 400 and 599 pass while 399 and 600 fail. Text that is no
    // number gives the same line.
    const QString accessKey = QStringLiteral("- Remote Diagnostics access key must be in the range 400-599.");
    const auto typed = [](std::initializer_list<std::pair<const char*, const char*>> fields) {
        // The list is copied into a vector because the array behind an initializer_list ends with
        // the expression that made it, long before the returned function runs.
        return [fields = std::vector(fields)](MapInfoDialogTest& t) {
            for (const auto& [name, text] : fields)
                t.type(name, QLatin1String(text));
        };
    };
    // Gives Custom a valid address along with the choice. Without it, the line about the lighting
    // network address would join the one a case is after.
    const auto custom = [](MapInfoDialogTest& t) {
        t.drive->click(QStringLiteral("lightingNetwork_radio3"));
        t.type("customIP_lineEdit", QStringLiteral("10.2.0.1"));
    };
    const auto console = [](MapInfoDialogTest& t) {
        t.drive->setChecked(QStringLiteral("lightingNetworkConsoleMode_checkBox"), true);
    };
    const Case cases[] = {
        {"untouched form", [](MapInfoDialogTest&) {}, {}},
        {"DHCP start with a leading zero",
         [&](MapInfoDialogTest& t) {
             // Custom has to come first, since a preset keeps the range fields read-only.
             custom(t);
             t.type("lightingNetworkDHCPStart_lineEdit", QStringLiteral("01.2.3.4"));
         },
         {dhcpStart}},
        {"SMTP port -25", typed({{"smtpPort_lineEdit", "-25"}}), {}},
        {"SMTP port 25.0", typed({{"smtpPort_lineEdit", "25.0"}}), {smtpPort}},
        {"access key 400", typed({{"sshBasePort_lineEdit", "400"}}), {}},
        {"access key 599", typed({{"sshBasePort_lineEdit", "599"}}), {}},
        {"access key 399", typed({{"sshBasePort_lineEdit", "399"}}), {accessKey}},
        {"access key 600", typed({{"sshBasePort_lineEdit", "600"}}), {accessKey}},
        {"access key abc", typed({{"sshBasePort_lineEdit", "abc"}}), {accessKey}},
        {"console mode: SMTP port, enterprise netmask and router, lighting router, SMTP address unchecked",
         [&](MapInfoDialogTest& t) {
             // These five entries are all wrong, yet no line is expected: console mode leaves out
             // their checks. The lighting router is among them although it belongs to the lighting
             // section.
             console(t);
             typed({{"smtpPort_lineEdit", "25.0"},
                    {"netmask_lineEdit", "x"},
                    {"gateway_lineEdit", "x"},
                    {"lightingNetworkDefaultGateway_lineEdit", "x"},
                    {"smtpAddr_lineEdit", "-bad-"}})(t);
         },
         {}},
        {"console mode: hidden enterprise address, DNS and remote diagnostics still checked",
         [&](MapInfoDialogTest& t) {
             // Being hidden does not by itself exempt a field. The enterprise address, the DNS
             // servers and the remote diagnostics addresses are still checked, so a bad value
             // typed before switching to console mode stops OK.
             console(t);
             typed({{"ip_lineEdit", "1.2.3"}, {"primaryDNSServer_lineEdit", "x"}, {"vpnGatewayIP_lineEdit", "x"}})(t);
         },
         {QStringLiteral("- Enterprise IP Address must take the form N.N.N.N"),
          QStringLiteral("- Primary DNS Server must take the form N.N.N.N"),
          QStringLiteral("- Remote Diagnostics gateway IP must take the form N.N.N.N")}},
        {"zeros pass",
         typed({{"energyCost_lineEdit", "0"},
                {"oldPowerEstimate_lineEdit", "0"},
                {"pixelsPerMeterX_lineEdit", "0"},
                {"pixelsPerMeterY_lineEdit", "0"},
                {"offsetX_lineEdit", "0"},
                {"offsetY_lineEdit", "0"}}),
         {}},
        {"minus one fails all but the offsets",
         typed({{"energyCost_lineEdit", "-1"},
                {"oldPowerEstimate_lineEdit", "-1"},
                {"pixelsPerMeterX_lineEdit", "-1"},
                {"pixelsPerMeterY_lineEdit", "-1"},
                {"offsetX_lineEdit", "-1"},
                {"offsetY_lineEdit", "-1"}}),
         {QStringLiteral("- Energy Cost must be a positive number."),
          QStringLiteral("- Old Power Estimate must be a positive integer."),
          QStringLiteral("- Pixels Per Meter must be a valid, positive number."),
          QStringLiteral("- Pixels Per Meter must be a valid, positive number.")}},
        {"offsets that are not numbers", typed({{"offsetX_lineEdit", "east"}, {"offsetY_lineEdit", "1e400"}}),
         {QStringLiteral("- Offset must be a valid number."), QStringLiteral("- Offset must be a valid number.")}},
        {"custom with an empty address", [](MapInfoDialogTest& t) { t.drive->click(QStringLiteral("lightingNetwork_radio3")); },
         {QStringLiteral("- Lighting Network IP Address must take the form N.N.N.N")}},
        {"addresses: 10.0.0.0 passes, a trailing blank fails",
         typed({{"ip_lineEdit", "10.0.0.0"}, {"netmask_lineEdit", "255.255.255.0 "}}),
         {QStringLiteral("- Enterprise Netmask must take the form N.N.N.N")}},
        {"SMTP host name with inner hyphens", typed({{"smtpAddr_lineEdit", "mail-1.plant-2.example"}}), {}},
        {"SMTP host name label ending in a hyphen", typed({{"smtpAddr_lineEdit", "mail-.example"}}),
         {QStringLiteral("- SMTP Address must be a valid hostname or IP address")}},
        {"remote diagnostics with only the access key empty",
         [&](MapInfoDialogTest& t) {
             // With remote diagnostics on, its fields may no longer be empty. Two of the three are
             // filled in, so only the access key is complained about.
             t.drive->setChecked(QStringLiteral("vpnEnabled_checkBox"), true);
             typed({{"vpnGatewayIP_lineEdit", "10.0.0.1"}, {"vpnRemoteIP_lineEdit", "10.0.0.2"}})(t);
         },
         {QStringLiteral("- If Remote Diagnostics is enabled, access key must be valid")}},
        {"several failures in check order",
         [&](MapInfoDialogTest& t) {
             // The offset is typed first and reported last: the lines follow the order of the
             // checks, not the order in which the fields were edited.
             custom(t);
             typed({{"offsetY_lineEdit", "x"},
                    {"secondaryDNSServer_lineEdit", "x"},
                    {"energyCost_lineEdit", "x"},
                    {"lightingNetworkDHCPEnd_lineEdit", "x"},
                    {"vpnRemoteIP_lineEdit", "x"}})(t);
         },
         {QStringLiteral("- Energy Cost must be a positive number."),
          QStringLiteral("- DHCP Range End must take the form N.N.N.N"),
          QStringLiteral("- Secondary DNS Server must take the form N.N.N.N"),
          QStringLiteral("- Remote Diagnostics server IP must take the form N.N.N.N"),
          QStringLiteral("- Offset must be a valid number.")}},
    };
    for (const Case& k : cases) {
        // A new dialog for each case keeps entries and the dialog's result from carrying over to
        // the next.
        load(SiteConfiguration());
        k.edit(*this);
        QString expected;
        for (const QString& line : k.lines)
            expected += line + QLatin1Char('\n');
        // All lines come in one box, each with a line break at its end, including the last. For an
        // accepted form both sides are empty.
        EXPECT_EQ(pressOkForErrors(), expected) << k.name;
        EXPECT_EQ(dialog->isVisible(), !k.lines.isEmpty()) << k.name;
        EXPECT_EQ(dialog->result() == QDialog::Accepted, k.lines.isEmpty()) << k.name;
    }
}

// Remote diagnostics on with its fields empty: one box with the three lines;
// the dialog stays open with the entries as they were.
TEST_F(MapInfoDialogTest, RemoteDiagnosticsWithoutItsFieldsIsRefusedInOneBox)
{
    load(SiteConfiguration());
    // An unrelated entry, there to show that the refusal does not reset what the user typed.
    type("facilityName_lineEdit", QStringLiteral("Hall 7"));
    drive->setChecked(QStringLiteral("vpnEnabled_checkBox"), true);
    pressOk();
    ASSERT_EQ(prompts.asked.size(), 1);
    // Refers to an element of the prompts list, so it is valid only until pressOkForErrors()
    // empties that list further down.
    const PromptRequest& box = prompts.asked[0];
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, QStringLiteral("Entry Error"));
    EXPECT_EQ(box.text, QStringLiteral("Invalid data:"));
    // Empty fields get their own wording, different from the "must take the form" lines that a
    // badly written address gives.
    EXPECT_EQ(box.informativeText, QStringLiteral("- If Remote Diagnostics is enabled, gateway IP must be valid\n"
                                                  "- If Remote Diagnostics is enabled, server IP must be valid\n"
                                                  "- If Remote Diagnostics is enabled, access key must be valid\n"));
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.minimumWidth, 500);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(find<QCheckBox>("vpnEnabled_checkBox")->isChecked());
    EXPECT_EQ(text("facilityName_lineEdit"), QStringLiteral("Hall 7"));

    // Filled in, OK closes the dialog as accepted.
    type("vpnGatewayIP_lineEdit", QStringLiteral("10.0.0.1"));
    type("vpnRemoteIP_lineEdit", QStringLiteral("10.0.0.2"));
    type("sshBasePort_lineEdit", QStringLiteral("401"));
    // The same dialog is used again, which shows that a refused OK does not keep a later one from
    // succeeding.
    EXPECT_EQ(pressOkForErrors(), QString());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

// The real box: no parent, and at least 500 pixels wide through a spacer
// row under its texts.
TEST_F(MapInfoDialogTest, EntryErrorBoxIsAtLeast500Wide)
{
    load(SiteConfiguration());
    type("energyCost_lineEdit", QStringLiteral("x"));
    // Takes the scripted prompts away, so that a real QMessageBox appears and its layout can be
    // measured. They must be put back after the press.
    Prompts::install(nullptr);
    bool seen = false;
    // Set up before OK is pressed, because the press does not return while the modal box is open.
    fwtest::whenModalShows([&](QWidget* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        // A failed assertion here leaves only this function. The flag set after it tells the test
        // whether a message box really appeared.
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Entry Error"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("- Energy Cost must be a positive number.\n"));
        EXPECT_GE(box->width(), 500);
        auto* grid = qobject_cast<QGridLayout*>(box->layout());
        ASSERT_NE(grid, nullptr);
        QSpacerItem* spacer = nullptr;
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        // The box's own layout may hold other spacers, so the one wanted is picked out by its
        // width of 500 and its place in the grid is noted.
        for (int i = 0; i < grid->count(); ++i) {
            if (QSpacerItem* s = grid->itemAt(i)->spacerItem(); s && s->sizeHint().width() == 500) {
                spacer = s;
                grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            }
        }
        ASSERT_NE(spacer, nullptr);
        EXPECT_EQ(spacer->sizeHint(), QSize(500, 0));
        EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        EXPECT_EQ(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        // In the last row and across all columns, the spacer widens the box as a whole without
        // pushing a single text or button aside.
        EXPECT_EQ(row, grid->rowCount() - 1);
        EXPECT_EQ(column, 0);
        EXPECT_EQ(columnSpan, grid->columnCount());
        fwtest::saveScreenshot(box, QStringLiteral("mapinfodialog-entry-error"));
        // Closes the box, which lets the press of OK in the dialog return.
        box->button(QMessageBox::Ok)->click();
    });
    pressOk();
    Prompts::install(&prompts);
    // If no box had opened, none of the checks inside the function would have run and the test
    // would otherwise pass.
    EXPECT_TRUE(seen);
    EXPECT_TRUE(dialog->isVisible());
}

// Console mode hides the rows a standalone console does not use, label and
// control, keeping their texts; the rest stays.
TEST_F(MapInfoDialogTest, ConsoleModeHidesRows)
{
    // Label and control are listed in pairs, because hiding one without the other would leave a
    // stray half row in the form.
    const char* const hidden[] = {"ip_label", "ip_lineEdit", "netmask_label", "netmask_lineEdit", "gateway_label",
                                  "gateway_lineEdit", "advancedNetwork_label", "primaryDNSServer_label",
                                  "primaryDNSServer_lineEdit", "secondaryDNSServer_label",
                                  "secondaryDNSServer_lineEdit", "smtp_label", "smtpAddr_label", "smtpAddr_lineEdit",
                                  "smtpPort_label", "smtpPort_lineEdit", "smtpDomain_label", "smtpDomain_lineEdit",
                                  "username_label", "username_lineEdit", "password_label", "password_lineEdit",
                                  "vpnEnabled_label", "vpnEnabled_checkBox", "vpnGatewayIP_label",
                                  "vpnGatewayIP_lineEdit", "vpnRemoteIP_label", "vpnRemoteIP_lineEdit",
                                  "sshBasePort_label", "sshBasePort_lineEdit"};
    // The heading of the enterprise network stays although its address rows go, as does the check
    // box that switches the mode; without that box the user could not switch back.
    const char* const kept[] = {"enterpriseNetwork_label", "lightingNetworkConsoleMode_label",
                                "lightingNetworkConsoleMode_checkBox", "lightingNetworkSection_label",
                                "lightingNetwork_radio1", "customIP_lineEdit", "lightingNetworkDHCPEnd_lineEdit",
                                "remoteSupport_label", "troubleshootingHostTag_lineEdit",
                                "troubleshootingAccessKey_label", "additionalNetworkConfig_lineEdit",
                                "energyCost_lineEdit", "facilityName_label"};
    SiteConfiguration c = everySettingSet();
    c.consoleMode = true;
    load(c);
    for (const char* name : hidden)
        EXPECT_TRUE(find<QWidget>(name)->isHidden()) << name;
    for (const char* name : kept)
        EXPECT_FALSE(find<QWidget>(name)->isHidden()) << name;
    bool changed = true;
    SiteConfiguration out = readBack(&changed);
    // Loading in console mode hides rows but is no edit, and the values of the hidden fields read
    // back as they were stored.
    EXPECT_FALSE(changed);
    EXPECT_EQ(out.smtpAddr, c.smtpAddr);
    EXPECT_EQ(out.ip, c.ip);
    EXPECT_EQ(out.vpnBasePort, c.vpnBasePort);

    // Clearing the box brings the rows back with their texts. It also counts as a change, since
    // the mode now differs from the loaded record.
    drive->setChecked(QStringLiteral("lightingNetworkConsoleMode_checkBox"), false);
    for (const char* name : hidden)
        EXPECT_FALSE(find<QWidget>(name)->isHidden()) << name;
    EXPECT_EQ(text("smtpAddr_lineEdit"), c.smtpAddr);
    readBack(&changed);
    EXPECT_TRUE(changed);
}

// On a real X server: console mode on, the rows gone from the screen and
// their values still read back. The display is chosen as the program
// starts, so the case runs again in a child on Xvfb.
TEST(MapInfoDialogScreen, ConsoleModeOnAnXServer)
{
    // Worked out before the two passes part, so the parent looks for the picture in the place
    // where the child saves it.
    const QString shot = fwtest::screenshotDir() + QStringLiteral("/mapinfodialog-console-xvfb.png");
    if (!fwtest::inRerun()) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // The server has to outlive the child that draws on it, so it stays in this block until
        // the run has been checked.
        fwtest::VirtualDisplay x;
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        // An old picture is removed first, so that finding one afterwards proves this run made it.
        QFile::remove(shot);
        const fwtest::ChildRun run =
            fwtest::rerunCurrentTest(fwtest::xClientEnvironment(QProcessEnvironment::systemEnvironment(), x.display()));
        ASSERT_TRUE(run.finished) << qPrintable(run.output);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
        // An exit code of 0 alone could also come from a run in which no test was chosen or the
        // test skipped itself. The text asks for exactly one passed test.
        EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << qPrintable(run.output);
        EXPECT_TRUE(QFile::exists(shot));
        return;
    }
    // Confirms that the child really talks to an X server and not to some other platform plugin.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    MapInfoDialog d;
    SiteConfiguration c = everySettingSet();
    c.consoleMode = true;
    d.setSiteConfiguration(c);
    WorldScale w;
    w.m_xPPM = w.m_yPPM = 52.5;
    d.setWorldScale(w);
    d.show();
    // On X11 a window appears some time after show() returns. Events are processed until it is
    // exposed, for at most 5000 milliseconds.
    fwtest::pumpUntil([&] { return d.isVisible() && d.windowHandle() && d.windowHandle()->isExposed(); }, 5000);
    // The picture shows the network sections, where the rows are gone.
    auto* scroll = d.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    scroll->verticalScrollBar()->setValue(d.findChild<QLabel*>(QStringLiteral("reportingMetrics_label"))->y());
    // Lets the scrolling and the repaint happen before the picture is taken.
    QCoreApplication::processEvents();
    ASSERT_TRUE(d.windowHandle()->isExposed());
    for (const char* name : {"smtpAddr_lineEdit", "smtpAddr_label", "ip_lineEdit", "vpnEnabled_checkBox",
                             "advancedNetwork_label"})
        EXPECT_FALSE(d.findChild<QWidget*>(QLatin1String(name))->isVisible()) << name;
    // These two need only be shown within the dialog. isVisibleTo() asks whether a widget would
    // show if the dialog did.
    for (const char* name : {"troubleshootingHostTag_lineEdit", "lightingNetworkConsoleMode_checkBox"})
        EXPECT_TRUE(d.findChild<QWidget*>(QLatin1String(name))->isVisibleTo(&d)) << name;
    SiteConfiguration out;
    // Hidden rows give back their values here as well, without being counted as edits.
    EXPECT_FALSE(d.getSiteConfiguration(out));
    EXPECT_EQ(out.smtpAddr, c.smtpAddr);
    EXPECT_EQ(out.smtpPassword, c.smtpPassword);
    EXPECT_EQ(out.vpnRemoteIP, c.vpnRemoteIP);
    // Saving returns the path of the picture, which has to be the one the parent process checks
    // for.
    EXPECT_EQ(fwtest::saveScreenshot(&d, QStringLiteral("mapinfodialog-console-xvfb")), shot);
}

TEST_F(MapInfoDialogTest, CancelClosesWithoutChecks)
{
    load(SiteConfiguration());
    // OK would refuse this entry, so closing without a prompt shows that Cancel does not go
    // through the entry checks.
    type("energyCost_lineEdit", QStringLiteral("x"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}
