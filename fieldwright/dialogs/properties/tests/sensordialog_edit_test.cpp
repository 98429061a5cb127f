// The sensor editor's edit page: which edits need programming, the map-only
// store (read back from the saved map file), the analogue channels of the
// input/output node, the Modbus rows and the validation.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "addsensordialog.h"
#include "ccspowermeter.h"
#include "childrun.h"
#include "dialogdriver.h"
#include "kxaiosensor.h"
#include "scriptedprompts.h"
#include "sensordialog.h"
#include "sensoredit_map.h"
#include "sensorgroup.h"
#include "temprhsensor.h"
#include "vibesensor.h"

using sensoredittest::EditMap;
using sensoredittest::zoneText;

namespace {

constexpr quint32 kSn = 0x66000123;

class SensorDialogEdit : public ::testing::Test
{
protected:
    SensorDialog& open(Sensor* s)
    {
        dialog = std::make_unique<SensorDialog>(map.model.get(), s);
        drive = std::make_unique<fwtest::DialogDriver>(dialog.get());
        dialog->show();
        return *dialog;
    }
    QString action() const { return drive->text(QStringLiteral("editAction_pushButton")); }
    // A fresh record of the kind in place of the one of that serial number.
    template <typename T>
    T* fresh(int kind)
    {
        dialog.reset();
        if (Sensor* old = map.model->getSensorBySN(kSn))
            map.model->deleteSensor(old->m_uuid);
        return map.sensor<T>(kind, kSn);
    }

    // An input/output node: channel 1 "Tank" from 5 to 12.5 V over 0..rangeMax, channel 2 unused.
    KXAIOSensor* tankNode(double rangeMax)
    {
        auto* node = map.sensor<KXAIOSensor>(4, kSn);
        WioChannel ch1;
        ch1.mode = 1;
        ch1.name = QStringLiteral("Tank");
        ch1.offset = 5;
        ch1.gain = 7.5 / AddSensorDialog::s_kV;  // high 12.5
        ch1.rangeMin = 0;
        ch1.rangeMax = rangeMax;
        node->setCh1(ch1);
        WioChannel ch2;
        KXAIOSensor::setChannelValuesToDefaults(ch2);
        node->setCh2(ch2);
        return node;
    }

    ScriptedPrompts prompts;
    EditMap map;
    std::unique_ptr<SensorDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> drive;
};

QString snAttr()
{
    return QStringLiteral("%1").arg(kSn, 8, 16, QLatin1Char('0')).toUpper();
}

QString attrOf(const QString& path, const QString& name)
{
    return EditMap::xpath(path, QStringLiteral("string(//Sensor[@sn='%1']/@%2)").arg(snAttr(), name));
}

}  // namespace

// Map-only edits keep "Done" and are stored without the program page; each edit that the
// device must know gives "Next" and the warning; typing the device's name back gives "Done".
TEST_F(SensorDialogEdit, RequiresProgrammingTable)
{
    const struct
    {
        const char* name;
        std::function<void(fwtest::DialogDriver&)> edit;
        bool programs;
        const char* attribute;
        QString stored;
    } cases[] = {
        {"description", [](fwtest::DialogDriver& d) { d.type(QStringLiteral("description_lineEdit"), QStringLiteral("north wall")); },
         false, "description", QStringLiteral("north wall")},
        {"group", [](fwtest::DialogDriver& d) { d.choose(QStringLiteral("sensorGroup_comboBox"), QStringLiteral("Freezers")); },
         false, "group_id", QString()},
        {"same-network zone", [this](fwtest::DialogDriver& d) { d.choose(QStringLiteral("zone_comboBox"), zoneText(map.annex)); },
         false, "map_zone_id", QString()},
        {"name", [](fwtest::DialogDriver& d) { d.type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 2")); }, true,
         nullptr, QString()},
        {"frequency", [](fwtest::DialogDriver& d) { d.choose(QStringLiteral("frequency_comboBox"), QStringLiteral("10 minutes")); },
         true, nullptr, QString()},
        {"zone on another network",
         [this](fwtest::DialogDriver& d) { d.choose(QStringLiteral("zone_comboBox"), zoneText(map.lab)); }, true, nullptr,
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempRhSensor* s = fresh<TempRhSensor>(3);
        // A group nobody uses goes with the last sensor in it, and at a save.
        if (!map.model->getSensorGroupByName(QStringLiteral("Coolers")))
            map.model->createSensorGroup(QStringLiteral("Coolers"), 3);
        s->m_groupId = map.model->getSensorGroupByName(QStringLiteral("Coolers"))->m_id;
        if (!map.model->getSensorGroupByName(QStringLiteral("Freezers")))
            map.model->createSensorGroup(QStringLiteral("Freezers"), 3);
        SensorDialog& d = open(s);
        const QString before = map.save();
        if (!map.model->getSensorGroupByName(QStringLiteral("Freezers")))
            map.model->createSensorGroup(QStringLiteral("Freezers"), 3);
        ASSERT_EQ(action(), QStringLiteral("Done"));
        c.edit(*drive);
        EXPECT_EQ(action(), c.programs ? QStringLiteral("Next") : QStringLiteral("Done"));
        EXPECT_EQ(d.ui->warning_label->isVisible(), c.programs);
        ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
        if (c.programs) {
            EXPECT_EQ(d.ui->stackedWidget->currentWidget(), d.ui->program_page);
            EXPECT_EQ(EditMap::savedText(map.save()), EditMap::savedText(before));
            continue;
        }
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.ui->stackedWidget->currentWidget(), d.ui->edit_page);
        const QString path = map.save();
        if (QString(c.attribute) == QStringLiteral("group_id")) {
            const SensorGroup* g = map.model->getSensorGroupByName(QStringLiteral("Freezers"));
            EXPECT_EQ(attrOf(path, QStringLiteral("group_id")), QStringLiteral("%1").arg(g->m_id, 8, 16, QLatin1Char('0')).toUpper());
        } else if (QString(c.attribute) == QStringLiteral("map_zone_id")) {
            EXPECT_EQ(attrOf(path, QStringLiteral("map_zone_id")).toUInt(nullptr, 16), map.annex->m_zoneId);
            EXPECT_EQ(attrOf(path, QStringLiteral("networkid")), QStringLiteral("B07"));
        } else {
            EXPECT_EQ(attrOf(path, QString::fromLatin1(c.attribute)), c.stored);
        }
        // Nothing the device holds changed.
        EXPECT_EQ(attrOf(path, QStringLiteral("name")), QStringLiteral("Cold room"));
        EXPECT_EQ(attrOf(path, QStringLiteral("ee_frequency")).toUInt(nullptr, 16), 300u);
    }

    // Back to the device's name: "Done" again.
    open(fresh<TempRhSensor>(3));
    drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Cold room 2"));
    EXPECT_EQ(action(), QStringLiteral("Next"));
    drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Cold room"));
    EXPECT_EQ(action(), QStringLiteral("Done"));
    EXPECT_FALSE(dialog->ui->warning_label->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit VTN-TRH"));
    drive->screenshot(QStringLiteral("sensordialog_edit"));
}

// The vibration mode chosen and then cancelled leaves the record and the saved map as they were;
// "Done" after "Sync later" stores it.
TEST_F(SensorDialogEdit, CancelAfterAModeChangeLeavesTheMap)
{
    auto* s = map.sensor<VibeSensor>(6, kSn);
    s->setMapMode(1);
    s->setEEMode(1);
    SensorDialog& d = open(s);
    const QString before = map.save();  // with the kind's default group, which opening made
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit VXN-VBR"));
    ASSERT_TRUE(drive->setChecked(QStringLiteral("impactMode_radioButton"), true));
    EXPECT_EQ(action(), QStringLiteral("Next"));
    d.changesRequireSyncing();
    EXPECT_EQ(s->getMapMode(), 1u);
    ASSERT_TRUE(drive->click(QStringLiteral("editCancel_pushButton")));
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(EditMap::savedText(map.save()), EditMap::savedText(before));

    SensorDialog& again = open(s);
    EXPECT_TRUE(again.ui->vibrationMode_radioButton->isChecked());
    ASSERT_TRUE(drive->setChecked(QStringLiteral("impactMode_radioButton"), true));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_TRUE(drive->setChecked(QStringLiteral("syncLater_radioButton"), true));
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
    EXPECT_EQ(again.result(), QDialog::Accepted);
    const QString path = map.save();
    EXPECT_EQ(attrOf(path, QStringLiteral("map_mode")), QStringLiteral("2"));
    EXPECT_EQ(attrOf(path, QStringLiteral("ee_mode")), QStringLiteral("1"));
}

// Input/output node: the loaded numbers, the stored gain of 0..10 in voltage mode (read back
// by Python from the saved map), and two Modbus rows on one channel refused.
TEST_F(SensorDialogEdit, InputOutputNodeChannels)
{
    auto* node = tankNode(12.5);

    SensorDialog& d = open(node);
    EXPECT_EQ(drive->text(QStringLiteral("ch1low_lineEdit")), QStringLiteral("5.0"));
    EXPECT_EQ(drive->text(QStringLiteral("ch1high_lineEdit")), QStringLiteral("12.5"));
    EXPECT_EQ(drive->text(QStringLiteral("ch1rangeMin_lineEdit")), QStringLiteral("0.0"));
    EXPECT_EQ(drive->text(QStringLiteral("ch1rangeMax_lineEdit")), QStringLiteral("12.5"));
    EXPECT_EQ(drive->text(QStringLiteral("ch1low_label")), QStringLiteral("0 V:"));
    EXPECT_TRUE(d.ui->ch[0].active->isChecked());
    EXPECT_FALSE(d.ui->ch[1].active->isChecked());
    EXPECT_FALSE(d.ui->ch[1].low->isEnabled());
    EXPECT_EQ(SensorDialog::numberText(0), QStringLiteral("0.0"));

    // Two rows on channel 5.
    ASSERT_TRUE(drive->click(QStringLiteral("addModbusChannel_pushButton")));
    ASSERT_TRUE(drive->click(QStringLiteral("addModbusChannel_pushButton")));
    ASSERT_EQ(d.m_modbusChannelBoxes.size(), 2);
    EXPECT_EQ(d.m_modbusChannelBoxes[1]->currentText(), QStringLiteral("1"));
    for (QComboBox* box : d.m_modbusChannelBoxes)
        box->setCurrentIndex(5);
    d.m_modbusNames[0]->setText(QStringLiteral(" Pump "));
    ASSERT_TRUE(drive->type(QStringLiteral("ch1low_lineEdit"), QStringLiteral("0")));
    ASSERT_TRUE(drive->type(QStringLiteral("ch1high_lineEdit"), QStringLiteral("10")));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Modbus Channel Error")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Each Modbus channel must have its own unique channel number."));
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(node->getModbusChannels().isEmpty());
    EXPECT_EQ(node->m_ch1.offset, 5.0);
    drive->screenshot(QStringLiteral("sensordialog_kxaio"));

    ASSERT_TRUE(drive->click(QStringLiteral("deleteModbusChannel_pushButton")));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(node->m_ch1.gain, 10 / 1724.2105263157894);
    EXPECT_EQ(node->m_ch1.offset, 0.0);
    const QString path = map.save();
    const QString config = attrOf(path, QStringLiteral("config"));
    const QString check = EditMap::run(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json,sys; c=json.loads(sys.argv[1]); g=float(c['ch1gain']); o=float(c['ch1offset']);"
                        "m=c['modbusChannels'];"
                        "print('ok' if abs(g/(10/1724.2105263157894)-1)<1e-5 and o==0 and c['ch1mode']=='1' and "
                        "m==[{'channel':5,'name':'Pump'}] else 'bad %s'%c)"),
         config});
    EXPECT_EQ(check.toStdString(), "ok");
}

// Under a decimal-comma locale the channel values read as they are shown: Done without an
// edit stores them unchanged. The locale is read as the program starts, so the case runs
// again in a child under a German locale.
TEST_F(SensorDialogEdit, ChannelValuesUnderADecimalCommaLocale)
{
    if (!fwtest::inRerun()) {
        fwtest::expectPassUnderLocale(QStringLiteral("de_DE.UTF-8"));
        return;
    }
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    auto* node = tankNode(1234.5);
    const QString before = attrOf(map.save("sensorlocale_before"), QStringLiteral("config"));
    ASSERT_TRUE(before.contains(QStringLiteral("\"ch1rangemax\":\"1234.5\""))) << qPrintable(before);

    open(node);
    EXPECT_EQ(drive->text(QStringLiteral("ch1high_lineEdit")), QStringLiteral("12.5"));
    EXPECT_EQ(drive->text(QStringLiteral("ch1rangeMax_lineEdit")), QStringLiteral("1234.5"));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    EXPECT_TRUE(prompts.asked.isEmpty()) << qPrintable(prompts.titles().join('|'));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(node->m_ch1.rangeMax, 1234.5);
    EXPECT_EQ(attrOf(map.save("sensorlocale_after"), QStringLiteral("config")), before);
}

// A CT size that is no number: a message, and nothing of the edit is stored.
TEST_F(SensorDialogEdit, CtSizeNotANumberStoresNothing)
{
    auto* meter = map.sensor<CCSPowerMeter>(7, kSn);
    meter->m_ctSize = 100;
    meter->m_phases = 3;
    SensorDialog& d = open(meter);
    EXPECT_EQ(drive->text(QStringLiteral("ctSize_lineEdit")), QStringLiteral("100"));
    EXPECT_EQ(d.ui->phases_comboBox->currentText(), QStringLiteral("Three Phase L-N"));
    EXPECT_TRUE(d.ui->syncNowUSB_radioButton->isHidden());
    const QString before = map.save();
    ASSERT_TRUE(drive->type(QStringLiteral("description_lineEdit"), QStringLiteral("main panel")));
    ASSERT_TRUE(drive->type(QStringLiteral("ctSize_lineEdit"), QStringLiteral("abc")));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Field Error")});
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(EditMap::savedText(map.save()), EditMap::savedText(before));

    ASSERT_TRUE(drive->type(QStringLiteral("ctSize_lineEdit"), QStringLiteral("200.5")));
    ASSERT_TRUE(drive->choose(QStringLiteral("phases_comboBox"), QStringLiteral("Three Phase L-L")));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(meter->m_ctSize, 200.5);
    EXPECT_EQ(meter->m_phases, 4);
    EXPECT_EQ(meter->m_description, QStringLiteral("main panel"));
}

// Under a decimal-comma locale the CT size is shown and read with the comma, as the
// add form does; a word is refused by name and stores nothing. Run again in a child
// under a German locale, which is read as the program starts.
TEST_F(SensorDialogEdit, CtSizeUnderADecimalCommaLocale)
{
    if (!fwtest::inRerun()) {
        fwtest::expectPassUnderLocale(QStringLiteral("de_DE.UTF-8"));
        return;
    }
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    auto* meter = map.sensor<CCSPowerMeter>(7, kSn);
    meter->m_ctSize = 12.5;
    SensorDialog& d = open(meter);
    EXPECT_EQ(drive->text(QStringLiteral("ctSize_lineEdit")), QStringLiteral("12,5"));
    const QString before = map.save();
    ASSERT_TRUE(drive->type(QStringLiteral("ctSize_lineEdit"), QStringLiteral("ten")));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Field Error")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("The CT size must be a number of amps."));
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(EditMap::savedText(map.save()), EditMap::savedText(before));

    prompts.asked.clear();
    ASSERT_TRUE(drive->type(QStringLiteral("ctSize_lineEdit"), QStringLiteral("7,5")));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    EXPECT_TRUE(prompts.asked.isEmpty()) << qPrintable(prompts.titles().join('|'));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(meter->m_ctSize, 7.5);
}

// Descriptions of 256 characters pass and of 257 are refused with their count; a new group
// named like an existing one selects it; a cancelled one selects the first.
TEST_F(SensorDialogEdit, DescriptionLimitAndNewGroups)
{
    auto* s = map.sensor<TempRhSensor>(3, kSn);
    SensorDialog& d = open(s);
    QComboBox* groups = d.ui->sensorGroup_comboBox;
    EXPECT_EQ(groups->itemText(0), QStringLiteral("Default Temp/Rh Sensor Group"));
    EXPECT_EQ(groups->itemText(groups->count() - 1), QStringLiteral("Create new Group..."));

    fwtest::whenModalShows([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    groups->setCurrentIndex(groups->count() - 1);
    EXPECT_EQ(groups->currentIndex(), 0);

    d.ui->description_lineEdit->setText(QString(257, QLatin1Char('d')));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Description Too Long")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("This description has 257 characters; the maximum is 256 letters."));
    d.ui->description_lineEdit->setText(QString(256, QLatin1Char('d')));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(s->m_description.size(), 256);
}

// A report interval outside the list: none selected; the kinds that show the list must choose
// one, the others read 0, which needs programming only when the device's interval is not 0.
TEST_F(SensorDialogEdit, FrequencyOutsideTheList)
{
    const struct
    {
        int kind;
        quint32 deviceFrequency;
        const char* action;
        bool refused;
    } cases[] = {{3, 300, "Next", true}, {5, 0, "Done", false}, {8, 300, "Next", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Sensor* s = fresh<Sensor>(c.kind);
        s->m_mapFrequency = 777;
        s->m_EEfrequency = c.deviceFrequency;
        prompts.asked.clear();
        SensorDialog& d = open(s);
        EXPECT_EQ(d.ui->frequency_comboBox->currentIndex(), -1);
        EXPECT_EQ(action(), QString::fromLatin1(c.action));
        ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
        EXPECT_EQ(prompts.titles(), c.refused ? QStringList {QStringLiteral("Field Error")} : QStringList {});
        EXPECT_EQ(s->m_mapFrequency, 777u);
    }
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Bluetooth Retrofit"));
}

// "Sync later" stores the map's side only, so the next opening asks for programming again.
TEST_F(SensorDialogEdit, SyncLaterKeepsTheDeviceSide)
{
    auto* s = fresh<TempRhSensor>(3);
    open(s);
    ASSERT_TRUE(drive->type(QStringLiteral("name_lineEdit"), QStringLiteral("Freezer 9")));
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    ASSERT_TRUE(drive->setChecked(QStringLiteral("syncLater_radioButton"), true));
    ASSERT_TRUE(drive->click(QStringLiteral("syncAction_pushButton")));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const QString path = map.save();
    EXPECT_EQ(attrOf(path, QStringLiteral("map_name")), QStringLiteral("Freezer 9"));
    EXPECT_EQ(attrOf(path, QStringLiteral("name")), QStringLiteral("Cold room"));
    open(s);
    EXPECT_EQ(action(), QStringLiteral("Next"));
}

// Modbus rows: deleting with none does nothing; a 65th row starts with no number and is
// taken as channel 0.
TEST_F(SensorDialogEdit, ModbusRowLimits)
{
    auto* node = fresh<KXAIOSensor>(4);
    SensorDialog& d = open(node);
    ASSERT_TRUE(drive->click(QStringLiteral("deleteModbusChannel_pushButton")));
    EXPECT_TRUE(d.m_modbusChannelBoxes.isEmpty());
    for (int i = 0; i < 65; ++i)
        ASSERT_TRUE(drive->click(QStringLiteral("addModbusChannel_pushButton")));
    EXPECT_EQ(d.m_modbusChannelBoxes.last()->currentIndex(), -1);
    // It counts as channel 0, which the first row has already.
    ASSERT_TRUE(drive->click(QStringLiteral("editAction_pushButton")));
    EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Modbus Channel Error")});
    EXPECT_TRUE(node->getModbusChannels().isEmpty());
    d.m_modbusNames.last()->setText(QStringLiteral("last"));
    ASSERT_TRUE(d.saveNonSyncChanges());
    EXPECT_EQ(node->getModbusChannels().size(), 64);
    EXPECT_EQ(node->getModbusChannels().value(0)->name, QStringLiteral("last"));
}
