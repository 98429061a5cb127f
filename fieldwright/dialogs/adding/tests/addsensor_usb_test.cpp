// The sensor wizard's USB road against a simulated sensor on a pseudo-terminal:
// the poll, the identity reads and the firmware-code check, Program Later with
// the sensor's own identity, and Program Now with the wait for unplugging.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include <memory>

#include "addsensor_map.h"
#include "devicepauses.h"
#include "discoveryagent.h"
#include "fixtureunitpty.h"
#include "offsetclock.h"
#include "sensor_usb.h"
#include "workerkit.h"

using addsensortest::SensorMap;
using addsensortest::sn8;
using addsensortest::Wizard;

namespace {

constexpr quint32 kSerial = 0x66000123;

class AddSensorUsb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        map.zone(QStringLiteral("Hall"), QStringLiteral("B07"));
        DiscoveryAgent::setPortLister([this] {
            QList<DiscoveryAgent::UsbPort> ports;
            if (unit && unit->isOpen() && QFile::exists(unit->slavePath()))
                ports.append({unit->slavePath(), QStringLiteral("ttyUSB0"), QStringLiteral("cable"), true, 0x0403, true,
                              0x6001});
            return ports;
        });
    }
    void TearDown() override
    {
        wizard.reset();
        DiscoveryAgent::setPortLister({});
        unit.reset();
        QSettings().clear();
    }

    // A sensor on the cable, on network C05, with its firmware code.
    fwpeer::FixtureUnit& plug(const QString& firmwareCode)
    {
        unit = std::make_unique<fwpeer::FixtureUnitPty>(kSerial);
        fwpeer::FixtureUnit& u = unit->unit();
        u.setRegister(0x0000, QStringLiteral("0201030C0A1B"));
        u.setRegister(0x0001, QStringLiteral("66000001"));
        u.setRegister(0x008E, QStringLiteral("00124B0001020304"));
        u.setRegister(0x003A, QStringLiteral("00000003"));
        u.setRegister(0x003B, QStringLiteral("%1").arg(RVNetwork::panidFromNwid(QStringLiteral("C05")), 16, 16, QLatin1Char('0')));
        u.setRegister(0x003C, QStringLiteral("%1").arg(RVNetwork::chmaskFromNwid(QStringLiteral("C05")), 8, 16, QLatin1Char('0')));
        u.setRegister(0x0041, firmwareCode);
        return u;
    }
    // The temperature/humidity wizard on the USB road; one poll finds and reads the sensor.
    Wizard& openAndPoll(int kind = 3)
    {
        wizard = std::make_unique<Wizard>(kind, map.model.get(), host);
        EXPECT_TRUE(wizard->takeRoad("usb_radioButton"));
        EXPECT_EQ(wizard->page(), wizard->dialog->ui()->usb_page);
        EXPECT_EQ(wizard->drive.text(QStringLiteral("usbConnect_status_label")), QStringLiteral("Searching for a sensor..."));
        fwtest::moveClock(clock, 1000);
        return *wizard;
    }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwtest::DevicePauses pauses;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    SensorMap map;
    std::unique_ptr<fwpeer::FixtureUnitPty> unit;
    std::unique_ptr<Wizard> wizard;
};

}  // namespace

// A vibration sensor on the temperature/humidity road is refused with both codes; the right
// one goes to the name page showing where it is now.
TEST_F(AddSensorUsb, FirmwareCodeDecidesTheKind)
{
    plug(QStringLiteral("66020000"));
    Wizard& wrong = openAndPoll();
    ASSERT_EQ(prompts.titles(), QStringList {QStringLiteral("Not a TempRhSensor")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Incorrect firmware code (0x66020000); Was expecting 0x66000000."));
    EXPECT_EQ(wrong.page(), wrong.dialog->ui()->method_page);
    EXPECT_EQ(wrong.dialog->m_sensorUSB, nullptr);
    EXPECT_EQ(clock.activeTimers(), 0);

    prompts.asked.clear();
    plug(QStringLiteral("66000000"));
    Wizard& right = openAndPoll();
    EXPECT_TRUE(prompts.asked.isEmpty());
    ASSERT_EQ(right.page(), right.dialog->ui()->name_page);
    EXPECT_EQ(right.drive.text(QStringLiteral("serialNumber_label")), sn8(kSerial) + QStringLiteral(" (Currently on C05)"));
    EXPECT_EQ(right.dialog->m_eui64, 0x00124B0001020304ull);
    right.drive.screenshot(QStringLiteral("addsensor_usb_name_page"));

    // Program Later keeps the sensor's own serial number and network.
    ASSERT_TRUE(right.drive.click(QStringLiteral("program_later_pushButton")));
    Sensor* added = map.model->getSensorBySN(kSerial);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_networkId, QStringLiteral("C05"));
    EXPECT_EQ(added->m_EEeui64, 0x00124B0001020304ull);
    EXPECT_EQ(map.model->getSensorBySN(0), nullptr);
    const QString path = map.save();
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string(//Sensor/@sn)")), sn8(kSerial));
    EXPECT_EQ(SensorMap::xpath(path, QStringLiteral("string(//Sensor/@networkid)")), QStringLiteral("C05"));
}

// Kinds without a cable firmware code never complete the road; a read the device refuses
// is a communication problem.
TEST_F(AddSensorUsb, KindsWithoutACodeAndSilentDevices)
{
    plug(QStringLiteral("66000000"));
    Wizard& cord = openAndPoll(5);
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(cord.page(), cord.dialog->ui()->method_page);

    Wizard& meter = openAndPoll(7);
    EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Communication Problem")});
    EXPECT_EQ(meter.page(), meter.dialog->ui()->method_page);

    prompts.asked.clear();
    unit->script().reply(QStringLiteral("G0041"), {QStringLiteral("ERROR: 02")});
    Wizard& refusing = openAndPoll(3);
    EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Communication Problem")});
    EXPECT_EQ(prompts.asked.value(0).text, QStringLiteral("Can't communicate with device."));
    EXPECT_EQ(refusing.page(), refusing.dialog->ui()->method_page);
}

// Program Now over the cable, then the wait until the sensor is unplugged.
TEST_F(AddSensorUsb, ProgramNowThenUnplug)
{
    plug(QStringLiteral("66000000"));
    Wizard& w = openAndPoll();
    ASSERT_EQ(w.page(), w.dialog->ui()->name_page);
    ASSERT_TRUE(w.drive.click(QStringLiteral("program_pushButton")));
    fwtest::moveClock(clock, 100);
    EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_status_label")),
              QStringLiteral("Programming Complete\n\n*** Please DISCONNECT the device from the USB port ***"));
    Sensor* added = map.model->getSensorBySN(kSerial);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_networkId, QStringLiteral("B07"));
    EXPECT_TRUE(unit->unit().requests().contains(QStringLiteral("!N1")));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_cancel_pushButton")));

    // Still attached: asked again 2 s later.
    fwtest::moveClock(clock, 100);
    EXPECT_NE(w.dialog->m_sensorUSB, nullptr);
    unit->hangUp();
    fwtest::moveClock(clock, 2000);
    EXPECT_EQ(w.dialog->m_sensorUSB, nullptr);
    EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_status_label")), QStringLiteral("Sensor Disconnected"));
    EXPECT_EQ(w.drive.text(QStringLiteral("sharedProgram_cancel_pushButton")), QStringLiteral("Done"));
    EXPECT_TRUE(w.drive.isEnabled(QStringLiteral("sharedProgram_addAnother_pushButton")));
}
