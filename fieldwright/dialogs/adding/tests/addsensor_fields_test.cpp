// The sensor wizard's rules that need no device: the analogue converters
// against an exact reference, the serial-number patterns, the network lists,
// the signal levels and the kind panels.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "addsensor_map.h"
#include "ccspowermeter.h"
#include "childrun.h"
#include "kxaiosensor.h"
#include "offsetclock.h"
#include "roomnamedialog.h"
#include "sensorgroup.h"
#include "workerkit.h"

using addsensortest::SensorMap;
using addsensortest::Wizard;

namespace {

// The reference: Python's exact fractions for the fused multiply-adds, its IEEE floats otherwise.
const char* const kReference = R"(
import sys
from fractions import Fraction as F
KV = 32760 / 19
KI = 1 / 2615.5584
def fma(a, b, c): return float(F(a) * F(b) + F(c))
for line in sys.stdin:
    v, lo, hi = line.split()
    v = v == '1'; lo = float.fromhex(lo); hi = float.fromhex(hi)
    span = hi - lo
    if v:
        g = span / KV; o = lo; l2 = o; h2 = fma(g, KV, o)
    else:
        g = span * KI; o = fma(span, -0.25, lo); s = g / KI; l2 = fma(s, 0.25, o); h2 = l2 + s
    print(g.hex(), o.hex(), l2.hex(), h2.hex())
)";

// Python's float.hex() text, such as 0x1.9p+6 for 100, is read directly by strtod, so a double
// crosses the pipe with no decimal rounding and can be compared for equality.
double fromHex(const QString& text)
{
    return std::strtod(text.toLatin1().constData(), nullptr);
}

}  // namespace

// Runs every case through a Python child process and through both converters. Gain and offset,
// then the low and high rebuilt from them, must equal the reference to the last bit. The rebuilt
// ends must also lie close to the typed ones.
TEST(AddSensorConverters, MatchTheExactReferenceAndInvertEachOther)
{
    struct Case
    {
        bool voltage;
        double low;
        double high;
    };
    // The cases cover both input types, a low end of zero, a negative low, ends with no exact
    // binary form such as 3.3, and a span running from 1e-3 to 2e5.
    const Case cases[] = {{true, 0, 100}, {false, 0, 100}, {true, -5, 12.5}, {false, 3.3, 17.1}, {false, 1e-3, 2e5}};
    QString input;
    for (const Case& c : cases) {
        char line[128];
        // %a writes a double exactly in hexadecimal, the form the script's float.fromhex expects.
        // The leading 1 or 0 is the voltage flag it tests first.
        std::snprintf(line, sizeof line, "%d %a %a\n", c.voltage ? 1 : 0, c.low, c.high);
        input += QString::fromLatin1(line);
    }
    QProcess python;
    // The script travels as the -c argument, which leaves standard input free for the cases.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kReference)});
    ASSERT_TRUE(python.waitForStarted(20000));
    python.write(input.toLatin1());
    // The script loops until its input ends. Without closing the channel it would go on waiting
    // for lines, and waitForFinished below would run into its timeout.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(20000));
    // The last print ends in a newline too, so a plain split would add an empty string and spoil
    // the count.
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One answer line is due for each case, and the loop below indexes by that. The script's error
    // output is shown on a mismatch, so a Python traceback is not lost.
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases))) << python.readAllStandardError().constData();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QStringList ref = lines[qsizetype(i)].split(QLatin1Char(' '));
        double low = c.low, high = c.high, gain = 0, offset = 0;
        AddSensorDialog::convertLowHighToGainOffset(c.voltage, low, high, gain, offset);
        // Equality is meant here, not nearness: the reference rounds each multiply-add once, so an
        // extra rounding in the converter can already show as a difference in the last bit.
        EXPECT_EQ(gain, fromHex(ref[0])) << i;
        EXPECT_EQ(offset, fromHex(ref[1])) << i;
        double low2 = 0, high2 = 0;
        AddSensorDialog::convertGainOffsetToHighLow(c.voltage, gain, offset, low2, high2);
        EXPECT_EQ(low2, fromHex(ref[2])) << i;
        EXPECT_EQ(high2, fromHex(ref[3])) << i;
        // Going there and back rounds the gain, so the typed ends return only approximately. The
        // tolerance grows with the high end but never drops below 1e-12: 1e-10 for a high of 100,
        // 2e-7 for 2e5.
        EXPECT_NEAR(low2, c.low, 1e-12 * std::max(1.0, std::abs(c.high))) << i;
        EXPECT_NEAR(high2, c.high, 1e-12 * std::max(1.0, std::abs(c.high))) << i;
    }
    // The figures the device manual gives.
    double low = 0, high = 100, gain = 0, offset = 0;
    AddSensorDialog::convertLowHighToGainOffset(true, low, high, gain, offset);
    // 1724.2105263157894 is 32760/19, the reference's KV. For voltage the gain is the span divided
    // by it, and the offset is simply the low end.
    EXPECT_EQ(gain, 100 / 1724.2105263157894);
    EXPECT_EQ(offset, 0.0);
    AddSensorDialog::convertLowHighToGainOffset(false, low, high, gain, offset);
    // For current the span 100 is divided by 2615.5584, giving 0.0382328. The offset lies a
    // quarter of the span below the low end: 0 - 0.25 * 100 = -25.
    EXPECT_NEAR(gain, 0.0382328, 1e-7);
    EXPECT_EQ(offset, -25.0);
    // Both start at -1, a value neither check accepts, so a converter that left its outputs
    // untouched would fail. Going back, the full span is 100, the low is 0.25 * 100 - 25 = 0 and
    // the high is 0 + 100.
    double low2 = -1, high2 = -1;
    AddSensorDialog::convertGainOffsetToHighLow(false, gain, offset, low2, high2);
    EXPECT_NEAR(low2, 0.0, 1e-12);
    EXPECT_NEAR(high2, 100.0, 1e-12);
}

// The same table is used twice: first on the parser alone, then typed into the wizard, where the
// verdict must also steer the two buttons and the stored serial number.
TEST(AddSensorSerials, BareAndLabelTexts)
{
    // Seven or eight hex digits pass alone, in either letter case. The longer label forms pass
    // with a dash or slash tail after eight digits. A trailing blank, a one-digit last part or
    // colons as separators make the text invalid.
    const struct
    {
        const char* text;
        bool valid;
        quint64 sn;
    } cases[] = {
        {"1234abc", true, 0x1234ABC},
        {"0A1B2C3D", true, 0x0A1B2C3D},
        {"0A1B2C3D-XX-07", true, 0x0A1B2C3D},
        {"0a1b2c3d/Some text/12 rest", true, 0x0A1B2C3D},
        {"1234567 ", false, 0},
        {"123456", false, 0},
        {"123456789", false, 0},
        {"0A1B2C3D-XX-7", false, 0},
        {"0A1B2C3D:XX:07", false, 0},
    };
    for (const auto& c : cases) {
        // Starting from 99 shows that a refused text sets the number to 0 and does not leave the
        // caller's old value standing.
        quint64 sn = 99;
        EXPECT_EQ(AddSensorDialog::parseSerialText(QString::fromLatin1(c.text), sn), c.valid) << c.text;
        EXPECT_EQ(sn, c.sn) << c.text;
    }

    // These are declared ahead of the wizard and so destroyed after it, which keeps the raw model
    // pointer and the host it was given valid for its whole life.
    SensorMap map;
    fwtest::RecordingHost host;
    ScriptedPrompts prompts;
    Wizard w(4, map.model.get(), host);
    ASSERT_TRUE(w.takeRoad("enterSerials_radioButton"));
    // One wizard takes all the texts in turn, so valid and invalid entries follow each other and
    // the buttons must go off again as well as on.
    for (const auto& c : cases) {
        ASSERT_TRUE(w.drive.type(QStringLiteral("serialNumber_lineEdit"), QString::fromLatin1(c.text)));
        EXPECT_EQ(w.drive.isEnabled(QStringLiteral("connect_pushButton")), c.valid) << c.text;
        EXPECT_EQ(w.drive.isEnabled(QStringLiteral("enterSerial_next_pushButton")), c.valid) << c.text;
        // A refused text must also clear the number left by the valid text typed before it.
        EXPECT_EQ(w.dialog->m_sn, c.sn) << c.text;
    }
}

TEST(AddSensorNetworks, FrequencyItemsFollowTheEncryptionAndFdnDisablesThem)
{
    for (bool encrypted : {false, true}) {
        SensorMap map;
        // Encryption is set before the zone, the network and the wizard are made, so the names in
        // the map and the items in the lists belong to the same mode.
        map.model->m_encryptionEnabled = encrypted;
        map.zone(QStringLiteral("Hall"), encrypted ? QStringLiteral("C07E") : QStringLiteral("C07"));
        map.model->createRVNetwork(encrypted ? QStringLiteral("A03E") : QStringLiteral("A03"));
        fwtest::RecordingHost host;
        ScriptedPrompts prompts;
        Wizard w(3, map.model.get(), host);
        auto* freqs = w.drive.find<QComboBox>(QStringLiteral("netFreq_comboBox"));
        ASSERT_EQ(freqs->count(), 16);
        const QString e = encrypted ? QStringLiteral("E") : QString();
        EXPECT_EQ(freqs->itemText(0), QStringLiteral("01") + e);
        EXPECT_EQ(freqs->itemText(15), QStringLiteral("16") + e);
        auto* groups = w.drive.find<QComboBox>(QStringLiteral("netGroup_comboBox"));
        EXPECT_EQ(groups->count(), 9);
        EXPECT_EQ(groups->itemText(0), QStringLiteral("FDN"));
        // FDN is the group selected at the start, and with it the frequency list is disabled: the
        // factory default network has one fixed id, checked on the next line.
        EXPECT_FALSE(freqs->isEnabled());
        EXPECT_EQ(w.dialog->enterSerialNetworkId(), RVNetwork::s_FactoryDefaultNwidStr);
        // The group has to come first, because the frequency list can't be used while FDN is
        // selected.
        ASSERT_TRUE(w.drive.choose(QStringLiteral("netGroup_comboBox"), QStringLiteral("C")));
        ASSERT_TRUE(w.drive.choose(QStringLiteral("netFreq_comboBox"), QStringLiteral("07") + e));
        EXPECT_TRUE(freqs->isEnabled());
        // The id is the group followed by the frequency item, so the encryption suffix comes in
        // with the latter: C and 07E give C07E.
        EXPECT_EQ(w.dialog->enterSerialNetworkId(), QStringLiteral("C07") + e);

        // The discovery list: the factory default network first, then the map's in order.
        auto* nets = w.drive.find<QComboBox>(QStringLiteral("network_comboBox"));
        // Hall was put on C07 before A03 was created, yet A03 is expected first, so the list
        // doesn't follow the order of creation.
        QStringList items;
        for (int i = 0; i < nets->count(); ++i)
            items << nets->itemText(i);
        EXPECT_EQ(items, (QStringList {RVNetwork::s_FactoryDefaultNwidStr, QStringLiteral("A03") + e,
                                       QStringLiteral("C07") + e}));
    }
}

TEST(AddSensorSignal, LevelsByRssi)
{
    // The pairs sit on both sides of each threshold: -56 is still level 5 and -57 is 4. Levels 4,
    // 3 and 2 each span six values, and from -75 down the level is 1.
    const std::pair<int, int> cases[] = {{-40, 5}, {-56, 5}, {-57, 4}, {-62, 4}, {-63, 3}, {-68, 3},
                                         {-69, 2}, {-74, 2}, {-75, 1}, {-95, 1}};
    for (auto [rssi, level] : cases)
        EXPECT_EQ(AddSensorDialog::signalLevel(rssi), level) << rssi;
}

// Each kind's title, default name, default group and panels; the input/output node's channel
// labels and its Modbus lines.
TEST(AddSensorKinds, PanelsTitlesAndGroups)
{
    // A null panel means that none of the three kind-specific panels may show. The frequency flag
    // is separate from it: kind 3 has the frequency box but no panel.
    const struct
    {
        int kind;
        const char* title;
        const char* name;
        const char* group;
        bool frequency;
        const char* panel;
    } cases[] = {
        {3, "Add VTN-TRH", "VTN-TRH", "Default Temp/Rh Sensor Group", true, nullptr},
        {4, "Add VTN-WIO", "VTN-WIO", "Default VTN-WIO Group", true, "kxaio_widget"},
        {5, "Add VTN-CRD", "VTN-CRD", "Default Smart Cord Group", false, nullptr},
        {6, "Add VXN-VBR", "VXN-VBR", "Default Vibration Sensor Group", true, "vibe_widget"},
        {7, "Add VXN-PWR", "VXN-PWR", "Default CCS Power Meter Group", false, "ccs_widget"},
        {8, "Add Bluetooth Retrofit", "Bluetooth Retrofit", "Default Bluetooth Retrofit Group", false, nullptr},
        {9, "Add Underdesk Sensor", "Underdesk Sensor", "Default Underdesk Sensor Group", false, nullptr},
    };
    for (const auto& c : cases) {
        SensorMap map;
        fwtest::RecordingHost host;
        ScriptedPrompts prompts;
        Wizard w(c.kind, map.model.get(), host);
        // A stacked widget hides the pages that aren't current, and isVisibleTo is false for
        // anything on a hidden page. Without this step every panel would look absent.
        w.dialog->ui()->stackedWidget->setCurrentWidget(w.dialog->ui()->name_page);
        const QString title = QString::fromLatin1(c.title);
        EXPECT_EQ(w.dialog->windowTitle(), title);
        EXPECT_EQ(w.drive.text(QStringLiteral("heading_label")), title);
        EXPECT_EQ(w.drive.text(QStringLiteral("name_lineEdit")), QString::fromLatin1(c.name));
        auto* groups = w.drive.find<QComboBox>(QStringLiteral("sensorGroup_comboBox"));
        // The three entries are the default group, a separator and the entry that creates a group.
        // Later checks index into the list, so a wrong count stops the test here.
        ASSERT_EQ(groups->count(), 3) << c.kind;
        EXPECT_EQ(groups->itemText(0), QString::fromLatin1(c.group));
        EXPECT_EQ(groups->itemText(2), QStringLiteral("Create new Group..."));
        // The map started empty, so finding the default group in it shows that opening the wizard
        // made the group there and not just in the list.
        SensorGroup* made = map.model->getSensorGroupByName(QString::fromLatin1(c.group));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->m_type, c.kind);
        // All three panels are checked for each kind, so a panel showing under the wrong kind
        // fails as surely as a missing one. The null test comes before the comparison because some
        // kinds have no panel.
        for (const char* panel : {"kxaio_widget", "vibe_widget", "ccs_widget"})
            EXPECT_EQ(w.drive.find(QString::fromLatin1(panel))->isVisibleTo(w.dialog.get()),
                      c.panel && qstrcmp(panel, c.panel) == 0)
                << c.kind << panel;
        EXPECT_EQ(w.drive.find(QStringLiteral("frequency_comboBox"))->isVisibleTo(w.dialog.get()), c.frequency);
        EXPECT_EQ(w.drive.find(QStringLiteral("addModbusChannel_pushButton"))->isVisibleTo(w.dialog.get()), c.kind == 4);
        if (c.kind == 4) {
            QCoreApplication::processEvents();  // the page's layout settles
            w.drive.screenshot(QStringLiteral("addsensor_wio_name_page"));
        }
    }

    SensorMap map;
    fwtest::RecordingHost host;
    ScriptedPrompts prompts;
    Wizard w(4, map.model.get(), host);
    AddSensorDialog& d = *w.dialog;
    d.ui()->stackedWidget->setCurrentWidget(d.ui()->name_page);
    // Channel 2 starts inactive: its value fields are disabled while its title stays enabled.
    // Channel 1 starts active.
    EXPECT_FALSE(w.drive.isEnabled(QStringLiteral("ch2low_lineEdit")));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("ch2title_label")));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("ch1low_lineEdit")));
    ASSERT_TRUE(w.drive.setChecked(QStringLiteral("ch2active_checkBox"), true));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("ch2low_lineEdit")));
    ASSERT_TRUE(w.drive.setChecked(QStringLiteral("ch2_20mA_radioButton"), true));
    EXPECT_EQ(w.drive.text(QStringLiteral("ch2low_label")), QStringLiteral("4 mA:"));
    EXPECT_EQ(w.drive.text(QStringLiteral("ch2high_label")), QStringLiteral("20 mA:"));
    // Switching channel 2 to current must not touch channel 1, which keeps its voltage labels.
    EXPECT_EQ(w.drive.text(QStringLiteral("ch1low_label")), QStringLiteral("0 V:"));
    EXPECT_EQ(w.drive.text(QStringLiteral("ch1high_label")), QStringLiteral("10 V:"));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(w.drive.click(QStringLiteral("addModbusChannel_pushButton")));
    ASSERT_EQ(d.m_modbusChannelBoxes.size(), 3);
    // Each added line starts on the next number, 0, 1 and 2, so lines added in a row don't clash
    // with one another.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.m_modbusChannelBoxes[i]->currentData().toInt(), i);
    EXPECT_EQ(d.m_modbusChannelBoxes[0]->count(), 64);
    ASSERT_TRUE(w.drive.click(QStringLiteral("deleteModbusChannel_pushButton")));
    ASSERT_EQ(d.m_modbusChannelBoxes.size(), 2);
    // The blanks around the name are there to be trimmed; the record below must hold plain "Meter
    // B".
    d.m_modbusNames[1]->setText(QStringLiteral("  Meter B  "));

    // Low 0, high 10 in 0-10 V; channel 2 inactive gets the defaults with index 1.
    ASSERT_TRUE(w.drive.setChecked(QStringLiteral("ch2active_checkBox"), false));
    ASSERT_TRUE(w.drive.type(QStringLiteral("ch1low_lineEdit"), QStringLiteral("0")));
    ASSERT_TRUE(w.drive.type(QStringLiteral("ch1high_lineEdit"), QStringLiteral("10")));
    ASSERT_TRUE(w.drive.type(QStringLiteral("ch1rangeMin_lineEdit"), QStringLiteral("0")));
    ASSERT_TRUE(w.drive.type(QStringLiteral("ch1rangeMax_lineEdit"), QStringLiteral("10")));
    // The fields are validated before they are read into the record, the order in which a refused
    // field keeps its text out of the record.
    ASSERT_TRUE(d.validateFields());
    KXAIOSensor node;
    d.calcKxaioValuesFromFields(&node);
    // A low of 0 and a high of 10 give a span of 10, so the gain is 10 / 1724.21, about 0.0058,
    // and the offset is the low end, 0.
    EXPECT_EQ(node.m_ch1.gain, 10 / 1724.2105263157894);
    EXPECT_EQ(node.m_ch1.offset, 0.0);
    EXPECT_EQ(node.m_ch1.mode, 1);
    EXPECT_EQ(node.m_ch2.index, 1);
    EXPECT_EQ(node.m_ch2.gain, 0.0);
    ASSERT_EQ(node.m_modbusChannels.size(), 2);
    EXPECT_EQ(node.m_modbusChannels.value(1)->name, QStringLiteral("Meter B"));

    // The checks in order: equal low and high, a bad field, duplicate Modbus numbers.
    ASSERT_TRUE(w.drive.type(QStringLiteral("ch1high_lineEdit"), QStringLiteral("0")));
    EXPECT_FALSE(d.validateFields());
    ASSERT_TRUE(w.drive.type(QStringLiteral("ch1high_lineEdit"), QStringLiteral("ten")));
    EXPECT_FALSE(d.validateFields());
    // Channel 1 is made valid again, so that the next refusal can come only from the Modbus lines.
    ASSERT_TRUE(w.drive.type(QStringLiteral("ch1high_lineEdit"), QStringLiteral("10")));
    // The second line moves from number 1 to 0, which the first line already holds.
    d.m_modbusChannelBoxes[1]->setCurrentIndex(0);
    EXPECT_FALSE(d.validateFields());
    // The list is compared whole: one message for each refused check, in this order, and none from
    // the validation that passed earlier.
    EXPECT_EQ(prompts.titles(), (QStringList {QStringLiteral("Field Error"), QStringLiteral("Field Error"),
                                              QStringLiteral("Modbus Channel Error")}));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("The low and high values for Channel 1 cannot be the same."));
    EXPECT_EQ(prompts.asked[1].text, QStringLiteral("At least one of the fields for Channel 1 is invalid."));
}

// "Create new Group...": Cancel leaves the first group; a new name goes in just above the
// separator, selected and in the map; a taken name in another case is refused.
TEST(AddSensorGroups, CreateNewGroupFromTheList)
{
    SensorMap map;
    fwtest::RecordingHost host;
    ScriptedPrompts prompts;
    Wizard w(3, map.model.get(), host);
    w.dialog->ui()->stackedWidget->setCurrentWidget(w.dialog->ui()->name_page);
    QComboBox* groups = w.drive.find<QComboBox>(QStringLiteral("sensorGroup_comboBox"));
    // Picks the last entry and answers the dialog that it opens; an empty name stands for Cancel.
    // The answer is arranged before the index changes, because the modal dialog holds up the call
    // that opens it.
    const auto create = [&](const QString& name) {
        fwtest::whenModalShows([name](QWidget* modal) {
            auto* ask = qobject_cast<RoomNameDialog*>(modal);
            // A failed ASSERT returns only from this handler, not from the test, but it keeps the
            // null pointer from being used below.
            ASSERT_NE(ask, nullptr);
            if (name.isEmpty()) {
                ask->ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
                return;
            }
            QTest::keyClicks(ask->ui->roomName_lineEdit, name);
            ask->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        // The creating entry is always last, so its index is taken from the current count: 2 at
        // first, 3 once Outdoor has been added.
        groups->setCurrentIndex(groups->count() - 1);
    };
    create(QString());
    EXPECT_EQ(groups->currentIndex(), 0);
    EXPECT_EQ(groups->count(), 3);

    create(QStringLiteral("Outdoor"));
    // The list is now the default group at 0, Outdoor at 1, the separator at 2 and the creating
    // entry at 3.
    ASSERT_EQ(groups->count(), 4);
    EXPECT_EQ(groups->currentIndex(), 1);
    EXPECT_EQ(groups->itemText(1), QStringLiteral("Outdoor"));
    SensorGroup* made = map.model->getSensorGroupByName(QStringLiteral("Outdoor"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->m_type, 3);
    // The entry carries the id of the group in the map, which ties the selection to the record and
    // not merely to its name.
    EXPECT_EQ(groups->itemData(1).toInt(), int(made->m_id));
    EXPECT_EQ(groups->itemText(3), QStringLiteral("Create new Group..."));

    // Only the case differs from Outdoor, so the name counts as taken. The selection drops from
    // Outdoor back to the first group, and neither the list nor the map grows.
    create(QStringLiteral("oUTDOOR"));
    EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Duplicate Name")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("The name \"oUTDOOR\" matches an existing group and will be ignored"));
    EXPECT_EQ(groups->currentIndex(), 0);
    EXPECT_EQ(groups->count(), 4);
    EXPECT_EQ(map.model->m_sensorGroups.size(), 2);
}

// The power meter's CT size and phases and the vibration sensor's mode reach the record on
// Program Later; a CT size that is no number is refused by name and nothing is added.
TEST(AddSensorKinds, PowerMeterAndVibrationValues)
{
    // The CT size and phases count for kind 7, the mode for kind 6; the other columns are fillers.
    // The phase texts map to 4 for L-L, 3 for L-N and 1 for single phase. Vibration is mode 1 and
    // impact is mode 2.
    const struct
    {
        int kind;
        const char* ctSize;
        const char* phase;
        bool impact;
        double ct;
        int phases;
        unsigned mode;
    } cases[] = {
        {7, "2.5", "Three Phase L-L", false, 2.5, 4, 0},
        {7, "1.0", "Three Phase L-N", false, 1.0, 3, 0},
        {7, "ten", "Single Phase", false, CCSPowerMeter().m_ctSize, 1, 0},
        {6, nullptr, nullptr, false, 0, 0, 1},
        {6, nullptr, nullptr, true, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SensorMap map;
        map.zone(QStringLiteral("Hall"), QStringLiteral("B07"));
        fwtest::RecordingHost host;
        ScriptedPrompts prompts;
        Wizard w(c.kind, map.model.get(), host);
        ASSERT_TRUE(w.takeRoad("enterSerials_radioButton"));
        // A valid serial number is needed first, since the Next button stays disabled without one.
        // The same number finds the record in the map afterwards.
        ASSERT_TRUE(w.drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("0A1B2C3D")));
        ASSERT_TRUE(w.drive.click(QStringLiteral("enterSerial_next_pushButton")));
        if (c.kind == 7) {
            ASSERT_TRUE(w.drive.type(QStringLiteral("ctSize_lineEdit"), QString::fromLatin1(c.ctSize)));
            ASSERT_TRUE(w.drive.choose(QStringLiteral("phases_comboBox"), QString::fromLatin1(c.phase)));
        } else {
            ASSERT_TRUE(w.drive.setChecked(c.impact ? QStringLiteral("impactMode_radioButton")
                                                    : QStringLiteral("vibrationMode_radioButton"),
                                           true));
        }
        ASSERT_TRUE(w.drive.click(QStringLiteral("program_later_pushButton")));
        Sensor* added = map.model->getSensorBySN(0x0A1B2C3D);
        if (c.kind == 7 && qstrcmp(c.ctSize, "ten") == 0) {
            // Refused by name: nothing added, the dialog stays for the correction.
            EXPECT_EQ(added, nullptr);
            EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Field Error")});
            // value(0) yields an empty entry if no message came, so a failure is reported here and
            // not as an access past the end.
            EXPECT_EQ(prompts.asked.value(0).text, QStringLiteral("The CT Size field is invalid."));
            EXPECT_TRUE(w.dialog->isVisible());
            continue;
        }
        ASSERT_TRUE(added) << c.kind;
        EXPECT_EQ(added->m_sensorType, c.kind);
        // The cast succeeds only for a power meter record, so the vibration cases take the other
        // branch and compare the map mode.
        if (auto* meter = qobject_cast<CCSPowerMeter*>(added)) {
            EXPECT_EQ(meter->m_ctSize, c.ct) << c.ctSize;
            EXPECT_EQ(meter->m_phases, c.phases) << c.phase;
            EXPECT_EQ(prompts.titles(), QStringList {});
        } else {
            EXPECT_EQ(added->getMapMode(), c.mode);
        }
    }
}

// Under a decimal-comma system locale the CT size "2,5" is 2.5; letters are no number.
TEST(AddSensorKinds, CtSizeReadsTheSystemLocale)
{
    // The locale comes from the environment, so the test starts itself again in a child process
    // with LC_ALL changed. The parent only judges that run and returns; the child skips this block
    // and does the real checks.
    if (!fwtest::inRerun()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        const fwtest::ChildRun r = fwtest::rerunCurrentTest(env);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        // An exit code of 0 isn't enough, as a run whose filter matched no test can also end that
        // way. The output must say that one test passed.
        EXPECT_TRUE(r.output.contains("[  PASSED  ] 1 test")) << r.output.toStdString();
        return;
    }
    // Makes sure the child really runs with a decimal comma; otherwise the cases below would say
    // nothing about it.
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    SensorMap map;
    fwtest::RecordingHost host;
    ScriptedPrompts prompts;
    Wizard w(7, map.model.get(), host);
    const struct
    {
        const char* text;
        bool parsed;
        double ct;
    } cases[] = {{"2,5", true, 2.5}, {"abc", false, 7.0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(w.drive.type(QStringLiteral("ctSize_lineEdit"), QString::fromLatin1(c.text)));
        CCSPowerMeter meter;
        // 7.0 is a mark that neither text can produce. After "abc" it must still be there, which
        // shows that a refused text leaves the record alone.
        meter.m_ctSize = 7.0;
        EXPECT_EQ(w.dialog->calcCCSPowerMeterValuesFromFields(&meter), c.parsed) << c.text;
        EXPECT_EQ(meter.m_ctSize, c.ct) << c.text;
    }
}

// Program Now that fails before any device wrote: without a connected device, or with the
// zone gone meanwhile. The map keeps what it had; Retry or Add Another is offered.
TEST(AddSensorProgramming, FailuresBeforeTheDeviceLeaveTheMap)
{
    fwtest::OffsetClock clock;
    // The test clock is in force before any wizard exists, and it moves only when the test moves
    // it. That makes the state between the click and the failure observable.
    fwtest::CurrentClockScope clockScope {&clock};
    for (bool zoneGone : {false, true}) {
        SensorMap map;
        RVZone* hall = map.zone(QStringLiteral("Hall"), QStringLiteral("B07"));
        fwtest::RecordingHost host;
        ScriptedPrompts prompts;
        Wizard w(5, map.model.get(), host);
        ASSERT_TRUE(w.takeRoad("enterSerials_radioButton"));
        ASSERT_TRUE(w.drive.type(QStringLiteral("serialNumber_lineEdit"), QStringLiteral("0A1B2C3D")));
        ASSERT_TRUE(w.drive.click(QStringLiteral("enterSerial_next_pushButton")));
        if (zoneGone) {
            // The zone goes only after the wizard has reached the naming page, so the wizard still
            // has it selected when Program Now is clicked.
            ASSERT_TRUE(map.model->deleteRVZone(hall->m_uuid));
        }
        ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
        // Before the clock moves, the attempt is only announced. The failure shows once the clock
        // has moved on by 100.
        EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_status_label")), QStringLiteral("Programming sensor"));
        fwtest::moveClock(clock, 100);
        EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_status_label")), QStringLiteral("Error communicating"));
        EXPECT_TRUE(map.model->m_sensors.isEmpty());
        // A failed attempt must leave no trace: no sensor in the map, no report that one was added
        // and no change signalled to the host.
        EXPECT_FALSE(w.dialog->addedToMap());
        EXPECT_EQ(host.count(QStringLiteral("slotMapChanged")), 0);
        EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_retry_pushButton")));
        EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_addAnother_pushButton")));
        EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_cancel_pushButton")), QStringLiteral("Done"));
        if (zoneGone) {
            // A vanished zone is explained in a message that still names it with its network. A
            // missing device gets no message, only the status text in red.
            ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("ERROR")});
            EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Zone \"Hall [Network B07]\" no longer exists"));
        } else {
            EXPECT_TRUE(prompts.asked.isEmpty());
            EXPECT_EQ(w.dialog->ui()->sharedProgram_status_label->palette().color(QPalette::WindowText),
                      QColor(Qt::red));
        }
    }
}
