#include <gtest/gtest.h>

#include <QThread>

#include <memory>

#include "devicepauses.h"
#include "fakegateway.h"
#include "fixtureunitpty.h"
#include "logcapture.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "sensor_remote.h"
#include "sensor_usb.h"
#include "shortaddresscache.h"
#include "underdesksensor.h"
#include "vibesensor.h"
#include "vibesensor_remote.h"
#include "vibesensor_usb.h"

namespace {

constexpr quint32 s_serial = 0x71000042;

// A unit with the registers that programming reads.
void fillSensorRegisters(fwpeer::FixtureUnit& unit)
{
    unit.setRegister(0x0000, "0201030C0A1B");
    unit.setRegister(0x0001, "0000BEEF");
    unit.setRegister(0x008E, "00124B0001020304");
    unit.setRegister(0x003A, "00000003");
}

// A map with zone 1 on network B07 and the map record of one sensor in it.
struct SensorMap
{
    SensorMap()
    {
        RVZone* zone = model.createNewZone();
        zone->m_networkId = "B07";
        zoneId = zone->m_zoneId;
        model.createRVNetwork("B07");
        record.m_zoneId = zoneId;
        record.m_mapName = "Desk 4";
        record.m_mapFrequency = 0x3C;
    }
    ~SensorMap() { model.purge(); }
    RVModel model;
    quint16 zoneId = 0;
    UnderdeskSensor record;
};

// Registers written, in order, as "Srrrr" heads.
QStringList writes(const QStringList& requests)
{
    QStringList heads;
    for (const QString& r : requests) {
        if (r.startsWith('S'))
            heads << r.left(5);
    }
    return heads;
}

}  // namespace

TEST(SensorRemote, WithoutGatewayNothingIsSent)
{
    Sensor_Remote s(s_serial, 0x13456);
    EXPECT_EQ(s.m_wsrc, 0x3456);
    QString text;
    unsigned long n = 0;
    EXPECT_EQ(s.getRegister(2, text), KXResult::Unexpected);
    EXPECT_EQ(s.getRegister(2, n), KXResult::Unexpected);
    EXPECT_EQ(s.setRegister(2, "1"), KXResult::Unexpected);
    EXPECT_EQ(s.setText("x"), KXResult::Unexpected);
    EXPECT_EQ(s.changeNetwork(0, 0, 0, 0, false), KXResult::Unexpected);
    EXPECT_EQ(s.bootloadPIC(), KXResult::Unexpected);
    EXPECT_EQ(s.getBootloaderImageChecksum(1, n), KXResult::Unexpected);
}

TEST(SensorRemote, CommandsTimeOutsAndPages)
{
    fwtest::DevicePauses pauses;
    fwpeer::FakeGateway gw;
    fwpeer::FixtureUnit& unit = gw.addUnit(s_serial);
    Sensor_Remote s(s_serial, 1);
    s.setGateway(&gw);

    unsigned long n = 0;
    ASSERT_EQ(s.getRegister(2, n), KXResult::Success);
    EXPECT_EQ(n, s_serial);
    const auto last = [&gw] { return gw.commands().last(); };
    EXPECT_EQ(last().prefixLength, 5);
    EXPECT_FALSE(last().isRetry);
    EXPECT_TRUE(last().isEmber);

    // The checksum waits 80 s for its reply, and the gateway's own time-out stays.
    const QByteArray page(32, '\x5A');
    const QString pageText = QString::fromLatin1(page.toHex().toUpper());
    ASSERT_EQ(s.setBootloaderImagePage(0, pageText), KXResult::Success);
    EXPECT_EQ(unit.image(), page);
    gw.script().silence("C");
    EXPECT_EQ(s.getBootloaderImageChecksum(32, n), KXResult::Failure);
    EXPECT_EQ(last().timeoutMs, 80000);
    EXPECT_EQ(gw.deviceCommandTimeout(), 10000);
    ASSERT_EQ(s.getBootloaderImageChecksum(32, n), KXResult::Success);
    EXPECT_EQ(gw.deviceCommandTimeout(), 10000);

    // Pages must be 64 characters; an echo that differs fails.
    gw.clearCommands();
    EXPECT_EQ(s.setBootloaderImagePage(1, pageText.left(63)), KXResult::Unexpected);
    EXPECT_EQ(s.setBootloaderImagePage(1, pageText + "0"), KXResult::Unexpected);
    EXPECT_TRUE(gw.commands().isEmpty());
    gw.script().reply("B0001", {"B0001: " + QString(64, '0')});
    EXPECT_EQ(s.setBootloaderImagePage(1, pageText), KXResult::Unexpected);

    // The bootloader start: 60 s for each of up to ten attempts, 2 s apart.
    pauses.clear();
    gw.script().silence("!B", 3);
    EXPECT_EQ(s.bootloadPIC(), KXResult::Success);
    EXPECT_EQ(gw.commandTexts(s_serial).count("!B"), 4);
    EXPECT_EQ(last().timeoutMs, 60000);
    EXPECT_EQ(pauses.taken(), (QList<int> {2000, 2000, 2000}));
    EXPECT_EQ(gw.deviceCommandTimeout(), 10000);
}

TEST(SensorRemote, NetworkChangeForgetsTheShortAddress)
{
    fwtest::DevicePauses pauses;
    fwpeer::FakeGateway gw;
    gw.addUnit(s_serial);
    ShortAddressCache::Instance()->setSNAddress(s_serial, 0x2222, false);
    Sensor_Remote s(s_serial, 1);
    s.setGateway(&gw);
    EXPECT_EQ(s.m_wsrc, 0x2222);
    ASSERT_EQ(s.changeNetwork(0, RVNetwork::panidFromNwid("A03"), RVNetwork::chmaskFromNwid("A03"), 0, false),
              KXResult::Success);
    EXPECT_EQ(writes(gw.commandTexts(s_serial)), (QStringList {"S003B", "S003C", "S0073"}));
    EXPECT_EQ(gw.commandTexts(s_serial).last(), "!N1");
    EXPECT_EQ(gw.commands().last().prefixLength, 3);
    EXPECT_FALSE(ShortAddressCache::Instance()->contains(s_serial));
    EXPECT_EQ(pauses.taken(), QList<int> {1000});
}

TEST(SensorProgramming, UnderdeskThroughAnEzspGateway)
{
    fwtest::DevicePauses pauses;
    SensorMap map;
    fwpeer::FakeGateway gw(Gateway::TypeTCPEmber);
    fillSensorRegisters(gw.addUnit(s_serial));
    Sensor_Remote s(s_serial, 1);
    s.m_sensorType = 9;
    s.setGateway(&gw);
    ASSERT_EQ(s.toPhysicalSensor(&map.model, &map.record), KXResult::Success);

    const QStringList sent = gw.commandTexts(s_serial);
    // The name it replaces is read first.
    EXPECT_EQ(sent.mid(0, 2), (QStringList {"T", "T Desk 4"}));
    EXPECT_TRUE(sent.contains("S00A2 5889074345C40F34"));
    EXPECT_TRUE(sent.contains("S0020 FFFF"));
    EXPECT_FALSE(writes(sent).contains("S0017"));
    EXPECT_EQ(sent.last(), "!N1");
    for (const auto& c : gw.commands())
        EXPECT_EQ(c.timeoutMs, 20000) << c.text.toStdString();
    EXPECT_EQ(gw.deviceCommandTimeout(), 10000);
    EXPECT_EQ(map.record.m_EEname, "Desk 4");
    EXPECT_EQ(map.record.m_EEfwRevDate, 0x0201030C0A1Bull);
    EXPECT_EQ(map.record.m_EEprodCode, 0xBEEFu);
    EXPECT_EQ(map.record.m_EEeui64, 0x00124B0001020304ull);
    EXPECT_EQ(map.record.m_EEhwRev, 3u);
    EXPECT_EQ(map.record.m_networkId, "B07");
    // Six pauses between the steps, and two around the network change.
    EXPECT_EQ(pauses.taken().size(), 8);
}

TEST(SensorProgramming, RemoteSkipsTheNetworkChangeWhenOnTheNetwork)
{
    fwtest::DevicePauses pauses;
    SensorMap map;
    fwpeer::FakeGateway gw(Gateway::TypeEther);
    fillSensorRegisters(gw.addUnit(s_serial));
    Sensor_Remote s(s_serial, 1);
    s.m_sensorType = 3;
    s.m_networkId = "B07";
    s.setGateway(&gw);
    ASSERT_EQ(s.toPhysicalSensor(&map.model, &map.record), KXResult::Success);
    const QStringList sent = gw.commandTexts(s_serial);
    EXPECT_FALSE(sent.contains("!N1"));
    EXPECT_TRUE(sent.contains("S0017 003C"));
    EXPECT_EQ(map.record.m_EEfrequency, 0x3Cu);
    for (const auto& c : gw.commands())
        EXPECT_EQ(c.timeoutMs, 10000);  // not an EZSP gateway
}

TEST(SensorProgramming, StopsAtAValueThatIsNoNumberAndRestoresTheTimeOut)
{
    fwtest::DevicePauses pauses;
    SensorMap map;
    fwpeer::FakeGateway gw(Gateway::TypeUSBEmber);
    fwpeer::FixtureUnit& unit = gw.addUnit(s_serial);
    fillSensorRegisters(unit);
    unit.setRegister(0x008E, "not hex");
    Sensor_Remote s(s_serial, 1);
    s.setGateway(&gw);
    EXPECT_EQ(s.toPhysicalSensor(&map.model, &map.record), KXResult::Unexpected);
    EXPECT_EQ(gw.deviceCommandTimeout(), 10000);
    EXPECT_EQ(map.record.m_EEprodCode, 0xBEEFu);  // earlier steps stay
    EXPECT_FALSE(gw.commandTexts(s_serial).contains("S0020 FFFF"));
}

TEST(VibeSensorTransports, ModeRegistersOnBothRoads)
{
    fwtest::DevicePauses pauses;
    // Each write after the read of the value it replaces.
    const QStringList impact {"G0101", "S0101 04", "G0102", "S0102 0019", "G0103", "S0103 00",
                              "G0104", "S0104 03", "G0105", "S0105 10"};
    {
        SensorMap map;
        VibeSensor mapRecord;
        mapRecord.m_zoneId = map.zoneId;
        mapRecord.setMapMode(2);
        mapRecord.setEEMode(1);
        fwpeer::FakeGateway gw;
        fillSensorRegisters(gw.addUnit(s_serial));
        VibeSensor_Remote s(s_serial, 1);
        s.setGateway(&gw);
        ASSERT_EQ(s.toPhysicalSensor(&map.model, &mapRecord), KXResult::Success);
        EXPECT_EQ(gw.commandTexts(s_serial).mid(0, 10), impact);
        EXPECT_EQ(mapRecord.getEEMode(), 2u);
    }
    {
        SensorMap map;
        VibeSensor mapRecord;
        mapRecord.m_zoneId = map.zoneId;
        mapRecord.setMapMode(2);
        mapRecord.setEEMode(1);
        fwpeer::FixtureUnitPty pty(s_serial);
        fillSensorRegisters(pty.unit());
        VibeSensor_USB s(pty.slavePath());
        s.setCommandTimeoutMs(500);
        ASSERT_EQ(s.toPhysicalSensor(&map.model, &mapRecord), KXResult::Success);
        EXPECT_EQ(pty.unit().requests().mid(0, 10), impact);
        EXPECT_EQ(mapRecord.getEEMode(), 1u);  // the dialog sets it after a cable programming
        EXPECT_EQ(pty.unit().requests().last(), "!N1");  // the cable always moves the sensor
    }
}

// A bare "OK" ends only a command that may answer OK; a late reply is nobody's.
TEST(SensorUSB, EveryCommandWaitsForItsOwnReply)
{
    fwpeer::FixtureUnitPty pty(s_serial);
    Sensor_USB s(pty.slavePath());
    s.setCommandTimeoutMs(300);

    // The first command is awaited like any other.
    unsigned long n = 0;
    ASSERT_EQ(s.getRegister(2, n), KXResult::Success);
    EXPECT_EQ(n, s_serial);
    EXPECT_TRUE(s.isRealSensorAtPort());
    EXPECT_EQ(s.m_EEsn, s_serial);

    // A read answered "OK" and then its value: the value.
    pty.script().reply("G0001", {"OK", "G0001: 00000007"});
    ASSERT_EQ(s.getRegister(1, n), KXResult::Success);
    EXPECT_EQ(n, 7u);
    // A read answered only "OK" times out rather than returning the previous value.
    pty.script().reply("G0001", {"OK"});
    QString text = "kept";
    EXPECT_EQ(s.getRegister(1, text), KXResult::Timeout);
    EXPECT_EQ(text, "kept");
    // A write may end on "OK".
    pty.script().reply("S0017", {"OK"});
    EXPECT_EQ(s.setRegister(0x17, 0x3Cul, false), KXResult::Success);

    // A reply that comes after its command gave up is not the next command's value.
    pty.script().delay("G0003", 450);
    EXPECT_EQ(s.getRegister(3, text), KXResult::Timeout);
    pty.script().silence("G0004");
    QThread::msleep(250);  // the late G0003 reply arrives while nothing waits
    EXPECT_EQ(s.getRegister(4, text), KXResult::Timeout);
    EXPECT_EQ(text, "kept");

    // An error line fails the command with the line.
    pty.script().reply("G0005", {"ERROR: 02"});
    EXPECT_EQ(s.getRegister(5, text), KXResult::Failure);

    // A name read back whole, a colon in it too.
    pty.unit().setName("Lab: north");
    ASSERT_EQ(s.getText(text), KXResult::Success);
    EXPECT_EQ(text, "Lab: north");
}

TEST(SensorUSB, BootloaderAndUnplug)
{
    fwtest::DevicePauses pauses;
    fwpeer::FixtureUnitPty pty(s_serial);
    Sensor_USB s(pty.slavePath());
    s.setCommandTimeoutMs(300);
    const QString pageText = QString(64, 'A');
    pty.script().reply("B0002", {"B0002:  " + pageText});  // one extra blank is allowed
    EXPECT_EQ(s.setBootloaderImagePage(2, pageText), KXResult::Success);
    EXPECT_EQ(s.setBootloaderImagePage(2, pageText.left(10)), KXResult::Unexpected);
    unsigned long sum = 0;
    ASSERT_EQ(s.getBootloaderImageChecksum(32 * 3, sum), KXResult::Success);
    EXPECT_EQ(s.bootloadPIC(), KXResult::Success);
    EXPECT_EQ(pty.unit().bootloads(), 1);
    EXPECT_EQ(s.commandTimeoutMs(), 300);

    pty.script().silence("G0002");
    QThread* t = QThread::create([&pty] {
        QThread::msleep(80);
        pty.hangUp();
    });
    t->start();
    unsigned long n = 0;
    EXPECT_EQ(s.getRegister(2, n), KXResult::UsbDisconnected);
    t->wait();
    delete t;
    EXPECT_EQ(s.getRegister(2, n), KXResult::UsbDisconnected);
}
