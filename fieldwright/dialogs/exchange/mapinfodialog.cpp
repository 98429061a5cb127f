/*
 * Builds the site configuration form in code and moves values between its controls and the
 * SiteConfiguration and WorldScale records. The setters fill the controls and then read them back
 * into m_siteConfiguration and m_worldScale; the getters later fill the caller's record from the
 * controls and return whether it differs from that reference. Choosing a lighting network radio
 * button fills and locks the address fields or unlocks them, and console mode hides a set of rows.
 * OK closes the dialog only when entryErrors reports nothing. The getters do no validation: a
 * number that cannot be read becomes 0.
 */
#include "mapinfodialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <optional>

#include "prompts.h"

namespace {

// Gives the code here that is not a member of the dialog, above all the form class, a tr of its
// own. The form class is no QObject and so inherits none.
QString tr(const char* text)
{
    // The context string is part of the lookup: with another one, the translations stored for the
    // dialog would not be found and the source texts would appear.
    return QCoreApplication::translate("MapInfoDialog", text);
}

// Fixed texts, never translated; the offsets are text only.
const char* const kTimeZones[] = {
    "(GMT-11:00) International Date Line West",
    "(GMT-11:00) Midway Island",
    "(GMT-11:00) Samoa",
    "(GMT-10:00) Hawaii",
    "(GMT-09:00) Alaska",
    "(GMT-08:00) Pacific Time (US & Canada)",
    "(GMT-08:00) Tijuana",
    "(GMT-07:00) Arizona",
    "(GMT-07:00) Chihuahua",
    "(GMT-07:00) Mazatlan",
    "(GMT-07:00) Mountain Time (US & Canada)",
    "(GMT-06:00) Central America",
    "(GMT-06:00) Central Time (US & Canada)",
    "(GMT-06:00) Guadalajara",
    "(GMT-06:00) Mexico City",
    "(GMT-06:00) Monterrey",
    "(GMT-06:00) Saskatchewan",
    "(GMT-05:00) Bogota",
    "(GMT-05:00) Eastern Time (US & Canada)",
    "(GMT-05:00) Indiana (East)",
    "(GMT-05:00) Lima",
    "(GMT-05:00) Quito",
    "(GMT-04:30) Caracas",
    "(GMT-04:00) Atlantic Time (Canada)",
    "(GMT-04:00) Georgetown",
    "(GMT-04:00) La Paz",
    "(GMT-04:00) Santiago",
    "(GMT-03:30) Newfoundland",
    "(GMT-03:00) Brasilia",
    "(GMT-03:00) Buenos Aires",
    "(GMT-03:00) Greenland",
    "(GMT-02:00) Mid-Atlantic",
    "(GMT-01:00) Azores",
    "(GMT-01:00) Cape Verde Is.",
    "(GMT+00:00) Casablanca",
    "(GMT+00:00) Dublin",
    "(GMT+00:00) Edinburgh",
    "(GMT+00:00) Lisbon",
    "(GMT+00:00) London",
    "(GMT+00:00) Monrovia",
    "(GMT+00:00) UTC",
    "(GMT+01:00) Amsterdam",
    "(GMT+01:00) Belgrade",
    "(GMT+01:00) Berlin",
    "(GMT+01:00) Bern",
    "(GMT+01:00) Bratislava",
    "(GMT+01:00) Brussels",
    "(GMT+01:00) Budapest",
    "(GMT+01:00) Copenhagen",
    "(GMT+01:00) Ljubljana",
    "(GMT+01:00) Madrid",
    "(GMT+01:00) Paris",
    "(GMT+01:00) Prague",
    "(GMT+01:00) Rome",
    "(GMT+01:00) Sarajevo",
    "(GMT+01:00) Skopje",
    "(GMT+01:00) Stockholm",
    "(GMT+01:00) Vienna",
    "(GMT+01:00) Warsaw",
    "(GMT+01:00) West Central Africa",
    "(GMT+01:00) Zagreb",
    "(GMT+02:00) Athens",
    "(GMT+02:00) Bucharest",
    "(GMT+02:00) Cairo",
    "(GMT+02:00) Harare",
    "(GMT+02:00) Helsinki",
    "(GMT+02:00) Istanbul",
    "(GMT+02:00) Jerusalem",
    "(GMT+02:00) Kyiv",
    "(GMT+02:00) Pretoria",
    "(GMT+02:00) Riga",
    "(GMT+02:00) Sofia",
    "(GMT+02:00) Tallinn",
    "(GMT+02:00) Vilnius",
    "(GMT+03:00) Baghdad",
    "(GMT+03:00) Kuwait",
    "(GMT+03:00) Minsk",
    "(GMT+03:00) Nairobi",
    "(GMT+03:00) Riyadh",
    "(GMT+03:30) Tehran",
    "(GMT+04:00) Abu Dhabi",
    "(GMT+04:00) Baku",
    "(GMT+04:00) Moscow",
    "(GMT+04:00) Muscat",
    "(GMT+04:00) St. Petersburg",
    "(GMT+04:00) Tbilisi",
    "(GMT+04:00) Volgograd",
    "(GMT+04:00) Yerevan",
    "(GMT+04:30) Kabul",
    "(GMT+05:00) Islamabad",
    "(GMT+05:00) Karachi",
    "(GMT+05:00) Tashkent",
    "(GMT+05:30) Chennai",
    "(GMT+05:30) Kolkata",
    "(GMT+05:30) Mumbai",
    "(GMT+05:30) New Delhi",
    "(GMT+05:30) Sri Jayawardenepura",
    "(GMT+05:45) Kathmandu",
    "(GMT+06:00) Almaty",
    "(GMT+06:00) Astana",
    "(GMT+06:00) Dhaka",
    "(GMT+06:00) Ekaterinburg",
    "(GMT+06:30) Rangoon",
    "(GMT+07:00) Bangkok",
    "(GMT+07:00) Hanoi",
    "(GMT+07:00) Jakarta",
    "(GMT+07:00) Novosibirsk",
    "(GMT+08:00) Beijing",
    "(GMT+08:00) Chongqing",
    "(GMT+08:00) Hong Kong",
    "(GMT+08:00) Krasnoyarsk",
    "(GMT+08:00) Kuala Lumpur",
    "(GMT+08:00) Perth",
    "(GMT+08:00) Singapore",
    "(GMT+08:00) Taipei",
    "(GMT+08:00) Ulaan Bataar",
    "(GMT+08:00) Urumqi",
    "(GMT+09:00) Irkutsk",
    "(GMT+09:00) Osaka",
    "(GMT+09:00) Sapporo",
    "(GMT+09:00) Seoul",
    "(GMT+09:00) Tokyo",
    "(GMT+09:30) Adelaide",
    "(GMT+09:30) Darwin",
    "(GMT+10:00) Brisbane",
    "(GMT+10:00) Canberra",
    "(GMT+10:00) Guam",
    "(GMT+10:00) Hobart",
    "(GMT+10:00) Melbourne",
    "(GMT+10:00) Port Moresby",
    "(GMT+10:00) Sydney",
    "(GMT+10:00) Yakutsk",
    "(GMT+11:00) New Caledonia",
    "(GMT+11:00) Vladivostok",
    "(GMT+12:00) Auckland",
    "(GMT+12:00) Fiji",
    "(GMT+12:00) Kamchatka",
    "(GMT+12:00) Magadan",
    "(GMT+12:00) Marshall Is.",
    "(GMT+12:00) Solomon Is.",
    "(GMT+12:00) Wellington",
    "(GMT+13:00) Nuku'alofa",
};

const QString kPresetNetmask = QStringLiteral("255.255.255.0");
const QString kFirstPreset = QStringLiteral("192.168.1.1");
const QString kFirstPresetStart = QStringLiteral("192.168.1.100");
const QString kFirstPresetEnd = QStringLiteral("192.168.1.250");
const QString kSecondPreset = QStringLiteral("10.1.1.1");
const QString kSecondPresetStart = QStringLiteral("10.1.1.100");
const QString kSecondPresetEnd = QStringLiteral("10.1.1.250");

// Shown after "Default: " in the empty server-address field: the remote
// diagnostics server that the site uses when the field stays empty.
const QString kDefaultDiagnosticsServer = QStringLiteral("vpn.karvex.com");
// Every load replaces it.
const QString kInitialLoginDomain = QStringLiteral("karvex.com");

// The system locale's numbers without group separators: what the dialog
// shows reads back unchanged.
QLocale numberLocale()
{
    // A copy, so the option set below affects this object alone and not the application's other
    // number formatting.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Six significant digits in the system locale, the counterpart of readNumber. Digits beyond the
// sixth are lost: 12.3456789 shows as 12.3457 with a decimal point or comma as the locale has it,
// and 1234567 shows in exponent form and reads back as 1234570. The setters therefore take their
// reference from the form and not from the record.
QString showNumber(double value)
{
    return numberLocale().toString(value, 'g', 6);
}

// The locale's number forms, exponents included, read in single precision.
// Infinities and NaN do not count as numbers: neither could be stored.
std::optional<double> readNumber(const QString& text)
{
    // Empty text leaves ok false as well, so a blank field gives no value, and each caller decides
    // what blank means: the getters turn it into 0, while entryErrors skips blank fields before it
    // reads them.
    bool ok = false;
    const float value = numberLocale().toFloat(text, &ok);
    // The finite test is needed besides ok, because a conversion can succeed and still yield an
    // infinity or NaN.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Widening keeps the single-precision rounding: the text 0.1 gives about 0.1000000015, not the
    // double nearest to 0.1. Values read this way compare equal with each other, but not
    // necessarily with a double that never went through the form.
    return double(value);
}

// A base-10 integer of 32 signed bits: an optional sign, blanks around it,
// nothing else (no group separators, no fraction).
std::optional<qint32> readInteger(const QString& text)
{
    // Only outer blanks go: " +42 " gives 42, while "12 3" is refused by the digit loop.
    const QString t = text.trimmed();
    // Index of the first digit; it becomes 1 when a sign leads.
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    // Catches both the empty text, where i and the size are 0, and a lone sign, where both are 1.
    if (i == t.size())
        return std::nullopt;
    // Only the digits 0 to 9 pass, not the digits of other scripts, so the result does not depend
    // on the locale. "24.5" and "1,000" stop here.
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < QLatin1Char('0') || t[j] > QLatin1Char('9'))
            return std::nullopt;
    // Converting in 64 bits lets the range test see values just outside 32 bits: 2147483648
    // converts and is then refused, while 2147483647 passes. A number too long even for 64 bits
    // leaves ok false.
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

// Splits an entry of the time zone list into its offset and its name, with the name in group 1.
// The first part stops at the first closing parenthesis, so "(GMT-05:00) Eastern Time (US &
// Canada)" gives "Eastern Time (US & Canada)" with its own parentheses kept.
const QRegularExpression& timeZonePrefix()
{
    // Static, so the pattern is built once, at the first call, and the returned reference stays
    // valid afterwards.
    static const QRegularExpression re(QStringLiteral("^\\([^)]*\\)\\s*(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace

// The form, built in code; the dialog's on_<object>_<signal> slots are wired
// by these object names.
class Ui_MapInfoDialog
{
public:
    // Creates the widgets and fills the pointers and lists below. The pointers are null until it
    // has run, and the lists only grow, so it is meant to run once per object.
    void setupUi(QDialog* dialog);

    // Plain pointers throughout: the widgets belong to their Qt parents, in the end the dialog,
    // and this class deletes none of them.
    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents = nullptr;
    QFormLayout* formLayout = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QButtonGroup* buttonGroup = nullptr;

    QLineEdit* facilityName_lineEdit = nullptr;
    QLineEdit* loginDomain_lineEdit = nullptr;
    QLineEdit* facilityManager_lineEdit = nullptr;
    QLineEdit* itContact_lineEdit = nullptr;
    QLineEdit* resellerGroup_lineEdit = nullptr;
    QLineEdit* resellerContact_lineEdit = nullptr;
    QLineEdit* pixelsPerMeterX_lineEdit = nullptr;
    QLineEdit* pixelsPerMeterY_lineEdit = nullptr;
    QLineEdit* offsetX_lineEdit = nullptr;
    QLineEdit* offsetY_lineEdit = nullptr;
    QComboBox* timeZone_comboBox = nullptr;
    QComboBox* firstDay_comboBox = nullptr;
    QCheckBox* useNTP_checkBox = nullptr;
    QLineEdit* ntpServers_lineEdit = nullptr;
    QLineEdit* energyCost_lineEdit = nullptr;
    QLineEdit* oldPowerEstimate_lineEdit = nullptr;
    QCheckBox* lightingNetworkConsoleMode_checkBox = nullptr;
    QLineEdit* ip_lineEdit = nullptr;
    QLineEdit* netmask_lineEdit = nullptr;
    QLineEdit* gateway_lineEdit = nullptr;
    QRadioButton* lightingNetwork_radio1 = nullptr;
    QRadioButton* lightingNetwork_radio2 = nullptr;
    QRadioButton* lightingNetwork_radio3 = nullptr;
    // Counts only while the third radio button is checked; otherwise getSiteConfiguration takes
    // the address from the chosen preset and ignores this text.
    QLineEdit* customIP_lineEdit = nullptr;
    // This field and the two DHCP range fields serve the presets and the custom choice alike: a
    // preset overwrites and locks them, Custom makes them editable, and getSiteConfiguration reads
    // them in either case.
    QLineEdit* lightingNetworkNetmask_lineEdit = nullptr;
    QLineEdit* lightingNetworkDefaultGateway_lineEdit = nullptr;
    QCheckBox* lightingNetworkDHCPEnabled_checkBox = nullptr;
    QLineEdit* lightingNetworkDHCPStart_lineEdit = nullptr;
    QLineEdit* lightingNetworkDHCPEnd_lineEdit = nullptr;
    QLineEdit* primaryDNSServer_lineEdit = nullptr;
    QLineEdit* secondaryDNSServer_lineEdit = nullptr;
    QLineEdit* smtpAddr_lineEdit = nullptr;
    QLineEdit* smtpPort_lineEdit = nullptr;
    QLineEdit* smtpDomain_lineEdit = nullptr;
    QLineEdit* username_lineEdit = nullptr;
    QLineEdit* password_lineEdit = nullptr;
    QCheckBox* vpnEnabled_checkBox = nullptr;
    QLineEdit* vpnGatewayIP_lineEdit = nullptr;
    QLineEdit* vpnRemoteIP_lineEdit = nullptr;
    // Holds the vpnBasePort value of the configuration, although its row label speaks of an access
    // key. The error text in entryErrors gives its range as 400-599.
    QLineEdit* sshBasePort_lineEdit = nullptr;
    QLineEdit* troubleshootingHostTag_lineEdit = nullptr;
    QLineEdit* troubleshootingAccessKey_lineEdit = nullptr;
    QLineEdit* additionalNetworkConfig_lineEdit = nullptr;

    // The nine section headers, bold.
    QList<QLabel*> headers;
    // Every row label, and the controls in tab order.
    QList<QLabel*> labels;
    QList<QWidget*> controls;
    // What a standalone console does not use: headers, labels and controls.
    QList<QWidget*> consoleHidden;
};

// Builds the rows from top to bottom. The lambdas append to the form layout and to the lists at
// the same time, so the order of the calls fixes both the row order and the tab order, and a
// control made through them takes part in font and tab handling without further code.
void Ui_MapInfoDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("MapInfoDialog"));
    dialog->setWindowTitle(tr("Site Configuration"));
    dialog->resize(637, 685);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    scrollArea = new QScrollArea(dialog);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::Box);
    scrollArea->setFrameShadow(QFrame::Sunken);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    formLayout = new QFormLayout(scrollAreaWidgetContents);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setVerticalSpacing(8);
    QWidget* const content = scrollAreaWidgetContents;

    // A header on a row of its own across both columns.
    const auto header = [&](const char* name, const char* text) {
        auto* h = new QLabel(tr(text), content);
        h->setObjectName(QLatin1String(name));
        formLayout->addRow(h);
        // The constructor sets the bold font by this list, so a header made without the lambda has
        // to be appended by hand, as the advanced network one is.
        headers << h;
        return h;
    };
    // One row: label and control; the label carries the control's tooltip
    // unless it is given one of its own (empty: none).
    const auto row = [&](const char* labelName, const char* labelText, QWidget* field, const char* tip,
                         std::optional<const char*> labelTip = std::nullopt) {
        // Stays null for a row without label text, such as the second and third radio buttons; the
        // result then tells hiddenInConsole that there is only a field to hide.
        QLabel* label = nullptr;
        if (labelText) {
            label = new QLabel(tr(labelText), content);
            label->setObjectName(QLatin1String(labelName));
            // A missing labelTip and an empty one differ. The IP address row passes none, so label
            // and field both show its tip; the login domain row passes "", so only the field has
            // one.
            const char* lt = labelTip ? *labelTip : tip;
            if (lt && *lt)
                label->setToolTip(tr(lt));
            labels << label;
        }
        if (tip && *tip)
            field->setToolTip(tr(tip));
        // rowCount() is one past the last row, so a field without label also lands on a new row,
        // in the field column below the other controls.
        if (label)
            formLayout->addRow(label, field);
        else
            formLayout->setWidget(formLayout->rowCount(), QFormLayout::FieldRole, field);
        return label;
    };
    // Appends the new field to the controls list at once. The assignments inside the row calls run
    // before row itself, so the field exists and its pointer is set when the row is laid out.
    const auto lineEdit = [&](const char* name) {
        auto* e = new QLineEdit(content);
        e->setObjectName(QLatin1String(name));
        controls << e;
        return e;
    };
    const auto checkBox = [&](const char* name) {
        auto* b = new QCheckBox(content);
        b->setObjectName(QLatin1String(name));
        controls << b;
        return b;
    };
    // Records label and field together, so that console mode leaves no orphaned label behind.
    // Nothing is hidden here; updateConsoleModeControlsState does that later.
    const auto hiddenInConsole = [&](QLabel* label, QWidget* field) {
        if (label)
            consoleHidden << label;
        consoleHidden << field;
    };

    header("general_label", "General:");
    row("facilityName_label", "Facility Name:", facilityName_lineEdit = lineEdit("facilityName_lineEdit"), nullptr);
    row("loginDomain_label", "Default Login Domain:", loginDomain_lineEdit = lineEdit("loginDomain_lineEdit"),
        "Set the login domain to let a user whose email address is in that domain log in with the part of the "
        "address before the @ alone.",
        "");
    loginDomain_lineEdit->setText(kInitialLoginDomain);
    row("facilityManager_label", "Facility Manager:", facilityManager_lineEdit = lineEdit("facilityManager_lineEdit"),
        nullptr);
    row("itContact_label", "Facility IT Contact:", itContact_lineEdit = lineEdit("itContact_lineEdit"), nullptr);
    row("resellerGroup_label", "Reseller Group:", resellerGroup_lineEdit = lineEdit("resellerGroup_lineEdit"),
        nullptr);
    row("resellerContact_label", "Reseller Contact:", resellerContact_lineEdit = lineEdit("resellerContact_lineEdit"),
        nullptr);

    header("worldScale_label", "World Scale:");
    row("pixelsPerMeterX_label", "Pixels Per Meter X:", pixelsPerMeterX_lineEdit = lineEdit("pixelsPerMeterX_lineEdit"),
        nullptr);
    row("pixelsPerMeterY_label", "Pixels Per Meter Y:", pixelsPerMeterY_lineEdit = lineEdit("pixelsPerMeterY_lineEdit"),
        nullptr);
    row("offsetX_label", "Offset X:", offsetX_lineEdit = lineEdit("offsetX_lineEdit"), nullptr);
    row("offsetY_label", "Offset Y:", offsetY_lineEdit = lineEdit("offsetY_lineEdit"), nullptr);

    header("dateTime_label", "Date/Time Settings:");
    timeZone_comboBox = new QComboBox(content);
    timeZone_comboBox->setObjectName(QStringLiteral("timeZone_comboBox"));
    for (const char* zone : kTimeZones)
        timeZone_comboBox->addItem(QString::fromUtf8(zone));
    // Index 18, counted from 0, is "(GMT-05:00) Eastern Time (US & Canada)". An entry inserted
    // above it moves this default. It also remains selected when the first load names a zone that
    // no entry contains.
    timeZone_comboBox->setCurrentIndex(18);
    controls << timeZone_comboBox;
    row("timeZone_label", "Time Zone:", timeZone_comboBox, nullptr);
    firstDay_comboBox = new QComboBox(content);
    firstDay_comboBox->setObjectName(QStringLiteral("firstDay_comboBox"));
    // The position is the stored value: firstCalendarDay 0 is Sunday and 6 is Saturday. The texts
    // are translated, so the index and never the text is read back.
    for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
        firstDay_comboBox->addItem(tr(day));
    firstDay_comboBox->setCurrentIndex(0);
    controls << firstDay_comboBox;
    row("firstDay_label", "First Calendar Day:", firstDay_comboBox, nullptr);
    row("useNTP_label", "Use NTP to manage the clock:", useNTP_checkBox = checkBox("useNTP_checkBox"), nullptr);
    row("ntpServers_label", "NTP Servers:", ntpServers_lineEdit = lineEdit("ntpServers_lineEdit"),
        "Host names or IP addresses, separated by spaces. Leave blank for the default servers of the public NTP "
        "pool.",
        "");

    header("reportingMetrics_label", "Reporting Metrics:");
    row("energyCost_label", "Energy Cost ($):", energyCost_lineEdit = lineEdit("energyCost_lineEdit"),
        "Average energy cost in dollars per kWh", "");
    row("oldPowerEstimate_label", "Old Power Estimate (W):",
        oldPowerEstimate_lineEdit = lineEdit("oldPowerEstimate_lineEdit"),
        "For energy comparisons, estimate the instantaneous power your previous lighting system used, in Watts.\n"
        "For example: 24 x 456 W fixtures = 11,600 W.",
        "");

    header("enterpriseNetwork_label", "Ruvela Enterprise Network Configuration:");
    row("lightingNetworkConsoleMode_label", "Standalone Console Mode:",
        lightingNetworkConsoleMode_checkBox = checkBox("lightingNetworkConsoleMode_checkBox"), nullptr,
        "like 10.1.1.13");
    QLabel* l = row("ip_label", "Enterprise IP Address:", ip_lineEdit = lineEdit("ip_lineEdit"), "like 10.1.1.13");
    hiddenInConsole(l, ip_lineEdit);
    l = row("netmask_label", "Netmask:", netmask_lineEdit = lineEdit("netmask_lineEdit"), "like 255.255.255.0");
    hiddenInConsole(l, netmask_lineEdit);
    l = row("gateway_label", "Default Router:", gateway_lineEdit = lineEdit("gateway_lineEdit"), "like 10.1.1.1");
    hiddenInConsole(l, gateway_lineEdit);

    header("lightingNetworkSection_label", "Ruvela Lighting Network Configuration:");
    // The group makes the three buttons exclude one another. Without it that would work only among
    // buttons with the same parent, and the third one sits in a widget of its own.
    buttonGroup = new QButtonGroup(dialog);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    const auto radio = [&](const char* name, const char* text) {
        auto* r = new QRadioButton(tr(text), content);
        r->setObjectName(QLatin1String(name));
        buttonGroup->addButton(r);
        controls << r;
        return r;
    };
    lightingNetwork_radio1 = radio("lightingNetwork_radio1", "192.168.1.1");
    row("lightingNetwork_label", "Lighting Network IP:", lightingNetwork_radio1, nullptr, "hostname or IP address");
    lightingNetwork_radio2 = radio("lightingNetwork_radio2", "10.1.1.1");
    row(nullptr, nullptr, lightingNetwork_radio2, nullptr);
    // The form layout has one field cell per row, so the Custom button and its address field share
    // a container. The container is not in the controls list; its two children are, and they get
    // font and tab position singly.
    auto* custom = new QWidget(content);
    custom->setObjectName(QStringLiteral("customIP_widget"));
    auto* customLayout = new QHBoxLayout(custom);
    customLayout->setContentsMargins(0, 0, 0, 0);
    lightingNetwork_radio3 = radio("lightingNetwork_radio3", "Custom:");
    lightingNetwork_radio3->setParent(custom);
    customLayout->addWidget(lightingNetwork_radio3);
    customIP_lineEdit = lineEdit("customIP_lineEdit");
    customIP_lineEdit->setParent(custom);
    customIP_lineEdit->setToolTip(tr("like 10.1.1.1"));
    customLayout->addWidget(customIP_lineEdit);
    row(nullptr, nullptr, custom, nullptr);
    // No slot is connected yet, so this only marks the button. The netmask and DHCP range fields
    // stay blank until setSiteConfiguration applies a preset.
    lightingNetwork_radio1->setChecked(true);
    row("lightingNetworkNetmask_label", "Netmask:",
        lightingNetworkNetmask_lineEdit = lineEdit("lightingNetworkNetmask_lineEdit"), "like 10.1.1.1",
        "hostname or IP address");
    row("lightingNetworkDefaultGateway_label", "Default Router:",
        lightingNetworkDefaultGateway_lineEdit = lineEdit("lightingNetworkDefaultGateway_lineEdit"), "like 10.1.1.1");
    row("lightingNetworkDHCPEnabled_label", "DHCP Server Enabled",
        lightingNetworkDHCPEnabled_checkBox = checkBox("lightingNetworkDHCPEnabled_checkBox"), nullptr,
        "hostname or IP address");
    row("lightingNetworkDHCPStart_label", "DHCP Range Start:",
        lightingNetworkDHCPStart_lineEdit = lineEdit("lightingNetworkDHCPStart_lineEdit"), "like 10.1.1.1",
        "hostname or IP address");
    row("lightingNetworkDHCPEnd_label", "DHCP Range End:",
        lightingNetworkDHCPEnd_lineEdit = lineEdit("lightingNetworkDHCPEnd_lineEdit"), "like 10.1.1.1",
        "hostname or IP address");

    // This header stands in the label column of a row of its own.
    auto* advanced = new QLabel(tr("Advanced Network Configuration:"), content);
    advanced->setObjectName(QStringLiteral("advancedNetwork_label"));
    formLayout->setWidget(formLayout->rowCount(), QFormLayout::LabelRole, advanced);
    headers << advanced;
    consoleHidden << advanced;
    l = row("primaryDNSServer_label", "Primary DNS Server:", primaryDNSServer_lineEdit = lineEdit("primaryDNSServer_lineEdit"),
            "IP Address (leave blank for default: Google Public DNS 8.8.8.8)", "hostname or IP address");
    hiddenInConsole(l, primaryDNSServer_lineEdit);
    l = row("secondaryDNSServer_label", "Secondary DNS Server:",
            secondaryDNSServer_lineEdit = lineEdit("secondaryDNSServer_lineEdit"),
            "IP Address (leave blank for default: Google Public DNS 8.8.4.4)", "hostname or IP address");
    hiddenInConsole(l, secondaryDNSServer_lineEdit);

    // The header lambda returns its label, so the section title can vanish in console mode
    // together with its rows.
    consoleHidden << header("smtp_label", "SMTP Email Server Settings:");
    l = row("smtpAddr_label", "SMTP Address:", smtpAddr_lineEdit = lineEdit("smtpAddr_lineEdit"), "hostname or IP address");
    hiddenInConsole(l, smtpAddr_lineEdit);
    l = row("smtpPort_label", "SMTP Port:", smtpPort_lineEdit = lineEdit("smtpPort_lineEdit"), "typically 25 or 857");
    hiddenInConsole(l, smtpPort_lineEdit);
    l = row("smtpDomain_label", "SMTP Domain:", smtpDomain_lineEdit = lineEdit("smtpDomain_lineEdit"),
            "your email domain, if required by your email server");
    hiddenInConsole(l, smtpDomain_lineEdit);
    l = row("username_label", "SMTP Username:", username_lineEdit = lineEdit("username_lineEdit"),
            "if required by your email server");
    hiddenInConsole(l, username_lineEdit);
    l = row("password_label", "SMTP Password:", password_lineEdit = lineEdit("password_lineEdit"),
            "if required by your email server");
    // Changes only what is displayed; text() still returns the typed characters, which
    // getSiteConfiguration reads.
    password_lineEdit->setEchoMode(QLineEdit::Password);
    hiddenInConsole(l, password_lineEdit);

    header("remoteSupport_label", "Remote Support:");
    l = row("vpnEnabled_label", "Remote Diagnostics Enabled:", vpnEnabled_checkBox = checkBox("vpnEnabled_checkBox"),
            nullptr);
    hiddenInConsole(l, vpnEnabled_checkBox);
    l = row("vpnGatewayIP_label", "Remote Diagnostics gateway address",
            vpnGatewayIP_lineEdit = lineEdit("vpnGatewayIP_lineEdit"),
            "The gateway address used to reach the Remote Diagnostics server. Usually the Default Gateway");
    hiddenInConsole(l, vpnGatewayIP_lineEdit);
    l = row("vpnRemoteIP_label", "Remote Diagnostics server address",
            vpnRemoteIP_lineEdit = lineEdit("vpnRemoteIP_lineEdit"),
            "The IP address of the Karvex Remote Diagnostics server");
    vpnRemoteIP_lineEdit->setPlaceholderText(tr("Default: ") + kDefaultDiagnosticsServer);
    hiddenInConsole(l, vpnRemoteIP_lineEdit);
    l = row("sshBasePort_label", "Remote Diagnostics access key", sshBasePort_lineEdit = lineEdit("sshBasePort_lineEdit"),
            "An identifier assigned by Karvex");
    hiddenInConsole(l, sshBasePort_lineEdit);
    row("troubleshootingHostTag_label", "Troubleshooting host tag:",
        troubleshootingHostTag_lineEdit = lineEdit("troubleshootingHostTag_lineEdit"),
        "(provided by Karvex or your vendor, if necessary)");
    row("troubleshootingAccessKey_label", "Troubleshooting access key:",
        troubleshootingAccessKey_lineEdit = lineEdit("troubleshootingAccessKey_lineEdit"),
        "(provided by Karvex or your vendor, if necessary)");
    troubleshootingAccessKey_lineEdit->setEchoMode(QLineEdit::Password);
    row("additionalNetworkConfig_label", "Additional Network Config:",
        additionalNetworkConfig_lineEdit = lineEdit("additionalNetworkConfig_lineEdit"),
        "For Karvex or installer use only");

    // The contents widget was made without a parent; the scroll area takes ownership here. This
    // comes before the tab order below, because setTabOrder needs both widgets in the same window.
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(buttonBox);

    // Links each control to the one before it, which gives a single chain in creation order. The
    // loop starts at 1 because the first control has no predecessor.
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1], controls[i]);
    QWidget::setTabOrder(controls.last(), scrollArea);
}

// Builds the form, sets the fonts and then connects the signals. It loads no values, so the
// setters have to run before the form shows a real configuration.
MapInfoDialog::MapInfoDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui_MapInfoDialog>())
{
    ui->setupUi(this);
    // Takes the question mark button for context help off the title bar on the platforms that show
    // one.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QFont small = font();
    // A font is sized either in points or in pixels, and the unused measure reports -1; the test
    // picks the one in use. A 9 point dialog font gives 7 point labels.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() - 2);
    else if (small.pixelSize() > 0)
        small.setPixelSize(small.pixelSize() - 2);
    QFont bold = small;
    bold.setWeight(QFont::Bold);
    for (QLabel* label : std::as_const(ui->labels))
        label->setFont(small);
    for (QWidget* control : std::as_const(ui->controls)) {
        // The two check boxes without a text of their own keep the dialog's font.
        if (control != ui->useNTP_checkBox && control != ui->lightingNetworkDHCPEnabled_checkBox)
            control->setFont(small);
    }
    for (QLabel* header : std::as_const(ui->headers))
        header->setFont(bold);

    // Goes to this class's accept, which checks the entries first, and not to the base class's.
    // Cancel needs no check and goes straight to reject.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &MapInfoDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A stored day outside 0 to 6 is kept aside in m_keptFirstDay while the box shows Sunday. Once
    // the selection changes, the visible choice has to win, so the kept value is dropped.
    connect(ui->firstDay_comboBox, &QComboBox::currentIndexChanged, this, [this] { m_keptFirstDay.reset(); });
    // Last, so that the form's own first choice reaches no slot.
    QMetaObject::connectSlotsByName(this);
}

// Defined here, where the form class is complete; the unique_ptr that holds it could not delete an
// incomplete type.
MapInfoDialog::~MapInfoDialog() = default;

// Fills the form from a record and then takes the form's new state as the reference for later
// change tests. Calling it again replaces the reference, so edits made before that no longer count
// as changes.
void MapInfoDialog::setSiteConfiguration(const SiteConfiguration& c)
{
    ui->facilityName_lineEdit->setText(c.facilityName);
    ui->loginDomain_lineEdit->setText(c.defaultLoginDomain);
    ui->facilityManager_lineEdit->setText(c.facilityManager);
    ui->itContact_lineEdit->setText(c.itContact);
    ui->resellerGroup_lineEdit->setText(c.resellerGroup);
    ui->resellerContact_lineEdit->setText(c.resellerContact);

    // The first entry that contains the name; none leaves the selection alone.
    for (int i = 0; i < ui->timeZone_comboBox->count(); ++i) {
        // The stored name has no offset, hence a containment test: "Paris" selects "(GMT+01:00)
        // Paris". It is case-sensitive, and the break makes the list order decide between several
        // hits: "Central" alone would select Central America, not Central Time.
        if (ui->timeZone_comboBox->itemText(i).contains(c.timeZone)) {
            ui->timeZone_comboBox->setCurrentIndex(i);
            break;
        }
    }
    // Tested first because the record may hold a value for which the list has no entry; index 0 is
    // then shown in its place.
    const bool knownDay = c.firstCalendarDay >= 0 && c.firstCalendarDay < ui->firstDay_comboBox->count();
    ui->firstDay_comboBox->setCurrentIndex(knownDay ? c.firstCalendarDay : 0);
    // Has to follow setCurrentIndex, whose change signal resets this member. With a stored 9, the
    // box shows Sunday, 9 is kept here, and getSiteConfiguration returns 9 until the selection
    // changes.
    m_keptFirstDay = knownDay ? std::nullopt : std::optional<int>(c.firstCalendarDay);
    ui->useNTP_checkBox->setChecked(c.useNTP);
    ui->ntpServers_lineEdit->setText(c.ntpServers);
    // Zero is not written, so on a new form the field stays blank, and blank reads back as 0. Any
    // other cost uses the locale's format, as readNumber expects.
    if (c.energyCost != 0)
        ui->energyCost_lineEdit->setText(showNumber(c.energyCost));
    // Written without the locale, since readInteger accepts plain digits only.
    if (c.oldPowerEstimate != 0)
        ui->oldPowerEstimate_lineEdit->setText(QString::number(c.oldPowerEstimate));

    ui->lightingNetworkConsoleMode_checkBox->setChecked(c.consoleMode);
    ui->ip_lineEdit->setText(c.ip);
    ui->netmask_lineEdit->setText(c.netmask);
    ui->gateway_lineEdit->setText(c.gateway);

    const QString& lnIP = c.lightingNetworkIP;
    const bool presetNetmask = c.lightingNetworkNetmask == kPresetNetmask;
    if (lnIP.isEmpty() || lnIP == QLatin1String("192.168.1.1/24")
        || (lnIP == kFirstPreset && presetNetmask && c.lightingNetworkDHCPRangeStart == kFirstPresetStart
            && c.lightingNetworkDHCPRangeEnd == kFirstPresetEnd)) {
        ui->lightingNetwork_radio1->setChecked(true);
        // Called directly because setChecked emits toggled only on a change. On the first load
        // this button is already checked from setupUi, so the slot would not run and the fields
        // would stay blank.
        applyPreset(kPresetNetmask, kFirstPresetStart, kFirstPresetEnd);
    } else if (lnIP == QLatin1String("10.1.1.1/24")
               || (lnIP == kSecondPreset && presetNetmask && c.lightingNetworkDHCPRangeStart == kSecondPresetStart
                   && c.lightingNetworkDHCPRangeEnd == kSecondPresetEnd)) {
        ui->lightingNetwork_radio2->setChecked(true);
        applyPreset(kPresetNetmask, kSecondPresetStart, kSecondPresetEnd);
    } else {
        // Anything that is not exactly a preset is shown as stored, with the address in the custom
        // field and the other fields editable.
        ui->lightingNetwork_radio3->setChecked(true);
        ui->customIP_lineEdit->setText(lnIP);
        ui->lightingNetworkNetmask_lineEdit->setText(c.lightingNetworkNetmask);
        ui->lightingNetworkDefaultGateway_lineEdit->setText(c.lightingNetworkGateway);
        ui->lightingNetworkDHCPStart_lineEdit->setText(c.lightingNetworkDHCPRangeStart);
        ui->lightingNetworkDHCPEnd_lineEdit->setText(c.lightingNetworkDHCPRangeEnd);
        applyCustom();
    }

    ui->primaryDNSServer_lineEdit->setText(c.primaryDNS);
    ui->secondaryDNSServer_lineEdit->setText(c.secondaryDNS);
    ui->lightingNetworkDHCPEnabled_checkBox->setChecked(c.lightingNetworkDHCPEnabled);
    ui->additionalNetworkConfig_lineEdit->setText(c.additionalNetworkConfig);
    ui->smtpAddr_lineEdit->setText(c.smtpAddr);
    ui->smtpPort_lineEdit->setText(c.smtpPort);
    ui->smtpDomain_lineEdit->setText(c.smtpDomain);
    ui->username_lineEdit->setText(c.smtpUsername);
    ui->password_lineEdit->setText(c.smtpPassword);
    ui->vpnEnabled_checkBox->setChecked(c.vpnEnabled);
    ui->vpnGatewayIP_lineEdit->setText(c.vpnGatewayIP);
    ui->vpnRemoteIP_lineEdit->setText(c.vpnRemoteIP);
    ui->sshBasePort_lineEdit->setText(c.vpnBasePort);
    ui->troubleshootingHostTag_lineEdit->setText(c.troubleshootingHostTag);
    ui->troubleshootingAccessKey_lineEdit->setText(c.troubleshootingAccessKey);

    // Sets the visibility from the record itself and does not rely on the check box's toggled
    // signal, which is silent when the state stays the same.
    updateConsoleModeControlsState(c.consoleMode);

    // What the form shows is the reference, so its own normalisations never
    // count as a change.
    getSiteConfiguration(m_siteConfiguration);
    // The scale fields get a new reference too, from what they show now. If setWorldScale has not
    // run yet, they are blank and count as 0 until it takes the reference again.
    getWorldScale(m_worldScale);
}

// Shows the four numbers rounded to six digits and reads them back as the reference. A scale of
// 12.3456789 thus becomes about 12.3457 on both sides of the later comparison and is no change by
// itself. The site configuration's reference is not touched.
void MapInfoDialog::setWorldScale(const WorldScale& w)
{
    ui->pixelsPerMeterX_lineEdit->setText(showNumber(w.m_xPPM));
    ui->pixelsPerMeterY_lineEdit->setText(showNumber(w.m_yPPM));
    ui->offsetX_lineEdit->setText(showNumber(w.m_xOff));
    ui->offsetY_lineEdit->setText(showNumber(w.m_yOff));
    getWorldScale(m_worldScale);
}

// Writes the form's values into c and returns true if c then differs from the reference taken at
// the last load. Members of c that are not assigned here keep what the caller put in them. The
// setter calls this with m_siteConfiguration itself as the target and ignores the result.
bool MapInfoDialog::getSiteConfiguration(SiteConfiguration& c)
{
    c.facilityName = ui->facilityName_lineEdit->text();
    // Lower case here means the reference is in lower case as well, so a change of letter case
    // alone does not count as a change.
    c.defaultLoginDomain = ui->loginDomain_lineEdit->text().toLower();
    c.facilityManager = ui->facilityManager_lineEdit->text();
    c.itContact = ui->itContact_lineEdit->text();
    c.resellerGroup = ui->resellerGroup_lineEdit->text();
    c.resellerContact = ui->resellerContact_lineEdit->text();
    const QRegularExpressionMatch zone = timeZonePrefix().match(ui->timeZone_comboBox->currentText());
    // Stores the name without its offset, the form that setSiteConfiguration searches for. Text
    // without a parenthesised prefix would give an empty name.
    c.timeZone = zone.hasMatch() ? zone.captured(1) : QString();
    // A kept value outside the list's range goes before the visible selection, so opening and
    // accepting the dialog does not turn it into Sunday.
    c.firstCalendarDay = m_keptFirstDay.value_or(ui->firstDay_comboBox->currentIndex());
    c.useNTP = ui->useNTP_checkBox->isChecked();
    c.ntpServers = ui->ntpServers_lineEdit->text();
    // Blank and unreadable text both become 0. After a successful accept only the blank case can
    // be left, since entryErrors refuses a cost that is filled in but unreadable.
    c.energyCost = readNumber(ui->energyCost_lineEdit->text()).value_or(0.0);
    c.oldPowerEstimate = readInteger(ui->oldPowerEstimate_lineEdit->text()).value_or(0);
    c.consoleMode = ui->lightingNetworkConsoleMode_checkBox->isChecked();
    c.ip = ui->ip_lineEdit->text();
    c.netmask = ui->netmask_lineEdit->text();
    c.gateway = ui->gateway_lineEdit->text();
    c.primaryDNS = ui->primaryDNSServer_lineEdit->text();
    c.secondaryDNS = ui->secondaryDNSServer_lineEdit->text();
    if (ui->lightingNetwork_radio1->isChecked())
        c.lightingNetworkIP = kFirstPreset;
    else if (ui->lightingNetwork_radio2->isChecked())
        c.lightingNetworkIP = kSecondPreset;
    else
        c.lightingNetworkIP = ui->customIP_lineEdit->text();
    c.lightingNetworkNetmask = ui->lightingNetworkNetmask_lineEdit->text();
    c.lightingNetworkGateway = ui->lightingNetworkDefaultGateway_lineEdit->text();
    c.lightingNetworkDHCPEnabled = ui->lightingNetworkDHCPEnabled_checkBox->isChecked();
    c.lightingNetworkDHCPRangeStart = ui->lightingNetworkDHCPStart_lineEdit->text();
    c.lightingNetworkDHCPRangeEnd = ui->lightingNetworkDHCPEnd_lineEdit->text();
    c.smtpAddr = ui->smtpAddr_lineEdit->text();
    c.smtpPort = ui->smtpPort_lineEdit->text();
    c.smtpDomain = ui->smtpDomain_lineEdit->text();
    c.smtpUsername = ui->username_lineEdit->text();
    c.smtpPassword = ui->password_lineEdit->text();
    c.vpnEnabled = ui->vpnEnabled_checkBox->isChecked();
    c.vpnGatewayIP = ui->vpnGatewayIP_lineEdit->text();
    c.vpnRemoteIP = ui->vpnRemoteIP_lineEdit->text();
    c.vpnBasePort = ui->sshBasePort_lineEdit->text();
    c.troubleshootingHostTag = ui->troubleshootingHostTag_lineEdit->text();
    c.troubleshootingAccessKey = ui->troubleshootingAccessKey_lineEdit->text();
    c.additionalNetworkConfig = ui->additionalNetworkConfig_lineEdit->text();
    return !c.equals(m_siteConfiguration, false);
}

// Works like getSiteConfiguration for the four scale numbers: blank or unreadable fields give 0,
// and the result is true if w differs from the reference of the last load.
bool MapInfoDialog::getWorldScale(WorldScale& w)
{
    w.m_xPPM = readNumber(ui->pixelsPerMeterX_lineEdit->text()).value_or(0.0);
    w.m_yPPM = readNumber(ui->pixelsPerMeterY_lineEdit->text()).value_or(0.0);
    w.m_xOff = readNumber(ui->offsetX_lineEdit->text()).value_or(0.0);
    w.m_yOff = readNumber(ui->offsetY_lineEdit->text()).value_or(0.0);
    return !w.equals(m_worldScale, false);
}

// Shows or hides the recorded rows. The hidden controls keep their contents, which
// getSiteConfiguration still reads, so switching console mode on and off again loses no entry.
void MapInfoDialog::updateConsoleModeControlsState(bool consoleMode)
{
    for (QWidget* w : std::as_const(ui->consoleHidden))
        w->setVisible(!consoleMode);
    updateGeometry();
}

// Overwrites the netmask and DHCP range and locks them, so that they stay consistent with the
// preset address. The router field is emptied but not locked. Runs when a preset is chosen and
// also directly from setSiteConfiguration.
void MapInfoDialog::applyPreset(const QString& netmask, const QString& rangeStart, const QString& rangeEnd)
{
    ui->lightingNetworkNetmask_lineEdit->setText(netmask);
    ui->lightingNetworkDefaultGateway_lineEdit->clear();
    ui->lightingNetworkDHCPStart_lineEdit->setText(rangeStart);
    ui->lightingNetworkDHCPEnd_lineEdit->setText(rangeEnd);
    ui->lightingNetworkNetmask_lineEdit->setReadOnly(true);
    ui->lightingNetworkDHCPStart_lineEdit->setReadOnly(true);
    ui->lightingNetworkDHCPEnd_lineEdit->setReadOnly(true);
}

void MapInfoDialog::applyCustom()
{
    ui->lightingNetworkNetmask_lineEdit->setReadOnly(false);
    ui->lightingNetworkDefaultGateway_lineEdit->setReadOnly(false);
    ui->lightingNetworkDHCPStart_lineEdit->setReadOnly(false);
    ui->lightingNetworkDHCPEnd_lineEdit->setReadOnly(false);
}

// The signal comes for the button that loses the check as well. Without the test, leaving this
// preset would write its values over those of the newly chosen one.
void MapInfoDialog::on_lightingNetwork_radio1_toggled(bool checked)
{
    if (checked)
        applyPreset(kPresetNetmask, kFirstPresetStart, kFirstPresetEnd);
}

void MapInfoDialog::on_lightingNetwork_radio2_toggled(bool checked)
{
    if (checked)
        applyPreset(kPresetNetmask, kSecondPresetStart, kSecondPresetEnd);
}

// Ignores the unchecking as the preset slots do; otherwise the change from Custom to a preset
// could unlock fields that the preset has just locked.
void MapInfoDialog::on_lightingNetwork_radio3_toggled(bool checked)
{
    if (checked)
        applyCustom();
}

void MapInfoDialog::on_lightingNetworkConsoleMode_checkBox_toggled(bool checked)
{
    updateConsoleModeControlsState(checked);
}

// Checks what the form shows now and returns one line per problem, in a fixed order; an empty list
// means that the entries can be accepted. It changes nothing, and it goes on after a failure so
// that the user sees all the problems at once.
QStringList MapInfoDialog::entryErrors() const
{
    // Only the checks below that test this flag are skipped in console mode.
    const bool console = ui->lightingNetworkConsoleMode_checkBox->isChecked();
    const bool remote = ui->vpnEnabled_checkBox->isChecked();
    QStringList lines;
    // Each line brings its own line break, which is why accept joins the list without a separator.
    const auto fail = [&lines](const char* line) { lines << tr(line) + QLatin1Char('\n'); };
    // The optional is tested before it is read, so unreadable text counts as a failure. Zero
    // passes.
    const auto nonNegative = [](const QString& text) {
        const std::optional<double> v = readNumber(text);
        return v && *v >= 0;
    };
    // Not empty, and (for the checks that skip it) not in console mode.
    const auto given = [](const QLineEdit* e) { return !e->text().isEmpty(); };
    // The caller's condition decides whether the field is tested at all; for most fields that
    // condition is that something was entered, which makes them optional.
    const auto ipCheck = [&](const QLineEdit* e, bool runs, const char* line) {
        if (runs && !SiteConfiguration::ipIsValid(e->text()))
            fail(line);
    };

    const QLineEdit* energy = ui->energyCost_lineEdit;
    if (given(energy) && !nonNegative(energy->text()))
        fail("- Energy Cost must be a positive number.");
    const QLineEdit* power = ui->oldPowerEstimate_lineEdit;
    // A blank estimate is allowed and is stored as 0. "24.5" fails because readInteger takes no
    // fraction, and "-1" fails the sign test.
    if (given(power)) {
        const std::optional<qint32> v = readInteger(power->text());
        if (!v || *v < 0)
            fail("- Old Power Estimate must be a positive integer.");
    }
    ipCheck(ui->ip_lineEdit, given(ui->ip_lineEdit), "- Enterprise IP Address must take the form N.N.N.N");
    ipCheck(ui->netmask_lineEdit, given(ui->netmask_lineEdit) && !console,
            "- Enterprise Netmask must take the form N.N.N.N");
    ipCheck(ui->gateway_lineEdit, given(ui->gateway_lineEdit) && !console,
            "- Enterprise Default Gateway must take the form N.N.N.N");
    // Depends on the radio button and not on the field being filled, so with Custom chosen an
    // empty address is tested too. With a preset chosen, text left in this field is not looked at.
    ipCheck(ui->customIP_lineEdit, ui->lightingNetwork_radio3->isChecked(),
            "- Lighting Network IP Address must take the form N.N.N.N");
    ipCheck(ui->lightingNetworkNetmask_lineEdit, given(ui->lightingNetworkNetmask_lineEdit),
            "- Lighting Network Netmask must take the form N.N.N.N");
    ipCheck(ui->lightingNetworkDefaultGateway_lineEdit, given(ui->lightingNetworkDefaultGateway_lineEdit) && !console,
            "- Lighting Network Default Gateway must take the form N.N.N.N");
    ipCheck(ui->lightingNetworkDHCPStart_lineEdit, given(ui->lightingNetworkDHCPStart_lineEdit),
            "- DHCP Range Start must take the form N.N.N.N");
    ipCheck(ui->lightingNetworkDHCPEnd_lineEdit, given(ui->lightingNetworkDHCPEnd_lineEdit),
            "- DHCP Range End must take the form N.N.N.N");
    ipCheck(ui->primaryDNSServer_lineEdit, given(ui->primaryDNSServer_lineEdit),
            "- Primary DNS Server must take the form N.N.N.N");
    ipCheck(ui->secondaryDNSServer_lineEdit, given(ui->secondaryDNSServer_lineEdit),
            "- Secondary DNS Server must take the form N.N.N.N");
    const QString smtpAddr = ui->smtpAddr_lineEdit->text();
    // Either form is enough: the line appears only if the text is neither a valid IP address nor a
    // valid host name.
    if (!smtpAddr.isEmpty() && !console && !SiteConfiguration::ipIsValid(smtpAddr)
        && !SiteConfiguration::hostnameIsValid(smtpAddr))
        fail("- SMTP Address must be a valid hostname or IP address");
    if (given(ui->smtpPort_lineEdit) && !console && !readInteger(ui->smtpPort_lineEdit->text()))
        fail("- SMTP Port must be an integer.");
    ipCheck(ui->vpnGatewayIP_lineEdit, given(ui->vpnGatewayIP_lineEdit),
            "- Remote Diagnostics gateway IP must take the form N.N.N.N");
    ipCheck(ui->vpnRemoteIP_lineEdit, given(ui->vpnRemoteIP_lineEdit),
            "- Remote Diagnostics server IP must take the form N.N.N.N");
    // Text that is not an integer is tested as 0, so unreadable and out-of-range entries share
    // this one check and its message.
    if (given(ui->sshBasePort_lineEdit)
        && !SiteConfiguration::basePortIsValid(readInteger(ui->sshBasePort_lineEdit->text()).value_or(0)))
        fail("- Remote Diagnostics access key must be in the range 400-599.");
    // With remote diagnostics enabled, its three fields become mandatory. Only blank ones are
    // reported here, because a filled but malformed one already has its line from the checks
    // above.
    if (remote && !given(ui->vpnGatewayIP_lineEdit))
        fail("- If Remote Diagnostics is enabled, gateway IP must be valid");
    if (remote && !given(ui->vpnRemoteIP_lineEdit))
        fail("- If Remote Diagnostics is enabled, server IP must be valid");
    if (remote && !given(ui->sshBasePort_lineEdit))
        fail("- If Remote Diagnostics is enabled, access key must be valid");
    // X and Y are tested singly, so if both are wrong the same line appears twice. Blank fields
    // pass and are read as 0.
    for (const QLineEdit* e : {ui->pixelsPerMeterX_lineEdit, ui->pixelsPerMeterY_lineEdit}) {
        if (given(e) && !nonNegative(e->text()))
            fail("- Pixels Per Meter must be a valid, positive number.");
    }
    // Unlike the scale, an offset may be negative; it only has to be a readable number.
    for (const QLineEdit* e : {ui->offsetX_lineEdit, ui->offsetY_lineEdit}) {
        if (given(e) && !readNumber(e->text()))
            fail("- Offset must be a valid number.");
    }
    return lines;
}

// Runs when OK is pressed. With no errors the base class closes the dialog with the accepted
// result, and the caller can then fetch the values with the getters. Otherwise the errors are
// shown and the dialog stays open with its entries unchanged.
void MapInfoDialog::accept()
{
    const QStringList lines = entryErrors();
    if (lines.isEmpty()) {
        QDialog::accept();
        // Leaves before the prompt is built, so the code below runs only with at least one error
        // line.
        return;
    }
    PromptRequest r;
    r.icon = QMessageBox::Warning;
    r.title = tr("Entry Error");
    r.text = tr("Invalid data:");
    r.informativeText = lines.join(QString());
    r.buttons = QMessageBox::Ok;
    r.minimumWidth = 500;
    Prompts::instance().ask(nullptr, r);
}
