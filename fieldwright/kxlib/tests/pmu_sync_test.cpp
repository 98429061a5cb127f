#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <memory>

#include "devicepauses.h"
#include "fakegateway.h"
#include "fixturecharacterization.h"
#include "fixtureunitpty.h"
#include "logcapture.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "shortaddresscache.h"

namespace {

constexpr quint32 s_serial = 0x0A123456;

// A site with one zone, rule and network, a gateway and the simulated unit behind it,
// the device record that speaks to the unit and the map's record of the same fixture.
struct Site
{
    explicit Site(quint64 firmware, quint32 serial = s_serial) : serial(serial), device(serial, 0x3456)
    {
        zone = model.createNewZone();
        rule = new RVRule();
        rule->m_activeLevel = 100;
        rule->m_inactiveLevel = 50;
        rule->m_delay = 90;
        model.m_rules.append(rule);
        zone->m_ruleUuid = rule->m_uuid;
        zone->m_networkId = "A05";
        zone->m_rampUpSpeed = 3;
        zone->m_rampDownSpeed = 4;
        auto* network = new RVNetwork();
        network->m_groupNumber = 1;
        network->m_freqIndex = 5;
        model.m_networks.append(network);

        unit = &gw.addUnit(serial);
        unit->setFirmwareVersion(firmware);
        device.setGateway(&gw);
        device.m_EEfwRevDate = firmware;
        device.m_EEminDim = 0x4000;
        device.prodCodeWasUpdated();

        map.m_EEsn = serial;
        map.m_zoneId = zone->m_zoneId;
        map.m_mapName = "Hall 1";
        map.setAnalogDimmingEnabled(true);
        map.setUseAmbientSensor(true);
        map.m_mapAmbActLev = 0x1234;
        map.m_mapAmbInactLev = 0x56;
        map.m_mapAmbOffHyst = 0xabcdef;
        map.m_mapAmbOnHyst = 0x10;
        map.m_EEAmbientEnvironmentGain = 0x2000;
        model.m_generatorModeLevel = 50;
    }
    QStringList requests() const { return gw.commandTexts(serial); }

    quint32 serial;
    RVModel model;
    RVZone* zone = nullptr;
    RVRule* rule = nullptr;
    fwpeer::FakeGateway gw;
    fwpeer::FixtureUnit* unit = nullptr;
    PMU_Remote device;
    PMU_Remote map;
    fwtest::DevicePauses pauses;
};

// Network keys for the tests, one distinct per frequency index; the real table is put back after.
struct TestKeys
{
    TestKeys() : saved(RVNetwork::s_EncryptionKeys)
    {
        QStringList keys {QString(32, QLatin1Char('0'))};
        for (quint32 i = 1; i < 17; ++i)
            keys << QString("0102030405060708090A0B0C0D0E0F%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        RVNetwork::s_EncryptionKeys = keys;
    }
    ~TestKeys() { RVNetwork::s_EncryptionKeys = saved; }
    QStringList saved;
};

// The key as register 0x73 must carry it: the stored key's 16 bytes in reverse order.
QString reversedBytes(const QString& hexKey)
{
    QByteArray bytes = QByteArray::fromHex(hexKey.toLatin1());
    std::reverse(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex().toUpper());
}

}  // namespace

TEST(PMUSync, ToPhysicalFixtureSendsEachFirmwareBranchsSequence)
{
    // 0x4000 on the hardware scale: 100 % gives 0, 50 % gives 0x2052; the rule delay 90 less 30.
    const QStringList common = {"T Hall 1", "G0000", "G0001", "G0041", "G0002", "S0005 FFFF", "S0008 0000",
                                "S0009 2052", "S000B 003C"};
    const QStringList resets = {"G001A", "S0020 FFFF", "S0024 FFFF", "S0026 FFFF", "S0027 FFFF", "S0028 FFFF",
                                "S0029 FFFFFFFF", "S002B FFFF", "G002D"};
    const QStringList ambient = {"S005A 001234", "S005B 000056", "S005D abcdef", "S005E 000010", "S005C 2000"};
    struct Case
    {
        const char* what;
        quint64 firmware;
        quint32 serial;
        QStringList tail;
    };
    const Case cases[] = {
        {"1.0.6, radio module", 0x010006000000ull, 0x03000010, resets + QStringList {"G0042"}},
        {"1.0.11, radio watchdog unset", 0x01000B000000ull, 0x03000010,
         resets + QStringList {"S0037 7FFF", "G0042", "G0039", "G003A", "G003F", "G0040", "S003F 02", "S0040 01E0"}},
        {"1.2.6, daylight harvesting", 0x010206000000ull, 0x03000010,
         resets + QStringList {"S0037 7FFF", "G0042", "G0039", "G003A", "G003F", "G0040", "S003F 02", "S0040 01E0",
                               "S0048 05"} + ambient},
        {"2.1.30, EZSP radio", 0x02011E000000ull, s_serial,
         QStringList {"S0071 0180", "S0072 0200"} + resets
             + QStringList {"S0037 7FFF", "G0042", "G003A", "S0048 05"} + ambient
             + QStringList {"S0090 2052", "S0091 0000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Site site(c.firmware, c.serial);
        site.unit->setRegister(0x3F, "FF");
        EXPECT_EQ(site.device.PMU::toPhysicalFixture(&site.model, &site.map), KXResult::Success);
        EXPECT_EQ(site.requests(), common + c.tail);
        EXPECT_EQ(site.unit->name(), "Hall 1");
        EXPECT_EQ(site.map.m_EEname, "Hall 1");
        EXPECT_EQ(site.map.m_EEinactive, 0x2052);
        EXPECT_EQ(site.map.m_EEdelay, 60);
        EXPECT_EQ(site.map.m_EEminDim, 0x4001u);  // read back from the unit; the device record keeps its own
        EXPECT_EQ(site.device.m_EEminDim, 0x4000u);
        EXPECT_EQ(site.map.m_EEfwRevDate, c.firmware);
    }
}

TEST(PMUSync, ToPhysicalFixtureFailures)
{
    {
        // A zone the map does not have: nothing goes to the device.
        Site site(0x02011E000000ull);
        site.map.m_zoneId = 0x7777;
        EXPECT_EQ(site.device.PMU::toPhysicalFixture(&site.model, &site.map), KXResult::Failure);
        EXPECT_TRUE(site.requests().isEmpty());
    }
    {
        // A gain out of range ends the push after the ambient levels.
        Site site(0x02011E000000ull);
        site.map.m_EEAmbientEnvironmentGain = 0x10000;
        fwtest::LogCapture log(1);
        EXPECT_EQ(site.device.PMU::toPhysicalFixture(&site.model, &site.map), KXResult::Unexpected);
        EXPECT_EQ(site.requests().last(), "S005E 000010");
        EXPECT_EQ(log.matching("EEAmbientEnvironmentGain was out of range:").size(), 1);
    }
    {
        // A reply missing midway: the transport's result, and the map keeps what was not reached.
        Site site(0x02011E000000ull);
        site.gw.script().silence("S0009");
        site.map.m_EEactive = site.map.m_EEinactive = site.map.m_EEdelay = 7;
        EXPECT_EQ(site.device.PMU::toPhysicalFixture(&site.model, &site.map), KXResult::Failure);
        EXPECT_EQ(site.requests().last(), "S0009 2052");
        EXPECT_EQ(site.map.m_EEactive, 0);
        EXPECT_EQ(site.map.m_EEinactive, 7);
        EXPECT_EQ(site.map.m_EEdelay, 7);
    }
}

TEST(PMUSync, RuleDelayBelowTheMinimumIsWrittenAsZero)
{
    // (10 - 30) used to wrap to 65516 s, which the verification then took for a match.
    Site site(0x02011E000000ull);
    site.rule->m_delay = 10;
    ASSERT_EQ(site.device.PMU::toPhysicalFixture(&site.model, &site.map), KXResult::Success);
    EXPECT_TRUE(site.requests().contains("S000B 0000"));
    EXPECT_EQ(site.map.m_EEdelay, 0);
    EXPECT_EQ(site.map.deviceDelayFor(10), 0);
    EXPECT_EQ(site.map.deviceDelayFor(30), 0);
    EXPECT_EQ(site.map.deviceDelayFor(31), 1);
}

TEST(PMUSync, FromPhysicalFixtureReadsEveryValueBack)
{
    Site site(0x02011E000000ull);
    ASSERT_EQ(site.device.PMU::toPhysicalFixture(&site.model, &site.map), KXResult::Success);
    site.unit->setRegister(0x6D, "03");
    site.unit->setRegister(0x74, "0050");
    site.unit->setRegister(0x5C, "2000");

    PMU_Remote fresh(s_serial, 0);
    fresh.setGateway(&site.gw);
    ASSERT_EQ(fresh.fromPhysicalFixture(), KXResult::Success);
    EXPECT_EQ(fresh.m_EEsn, s_serial);
    EXPECT_EQ(fresh.m_EEfwRevDate, 0x02011E000000ull);
    EXPECT_EQ(fresh.m_EEminDim, 0x4001u);
    EXPECT_EQ(fresh.m_EEname, "Hall 1");
    EXPECT_EQ(fresh.m_EEactive, site.map.m_EEactive);
    EXPECT_EQ(fresh.m_EEinactive, site.map.m_EEinactive);
    EXPECT_EQ(fresh.m_EEdelay, site.map.m_EEdelay);
    EXPECT_EQ(fresh.m_EErampUpSpeed, 0x180u);
    EXPECT_EQ(fresh.m_EErampDownSpeed, 0x200u);
    EXPECT_EQ(fresh.m_EEhwRev, 0x801u);
    EXPECT_TRUE(fresh.analogDimmingEnabled());
    EXPECT_TRUE(fresh.useAmbientSensor());
    EXPECT_TRUE(fresh.ambientSensorCalibrated());
    EXPECT_EQ(fresh.m_EEAmbActLev, 0x1234u);
    EXPECT_EQ(fresh.m_EEAmbInactLev, 0x56u);
    EXPECT_EQ(fresh.m_EEAmbOffHyst, 0xabcdefu);
    EXPECT_EQ(fresh.m_EEAmbOnHyst, 0x10u);
    EXPECT_EQ(fresh.m_EEAmbientEnvironmentGain, 0x2000u);
    EXPECT_EQ(fresh.m_numBatteries, 2u);
    EXPECT_EQ(fresh.m_batteryBackupLightLevel, 0x50u);
    EXPECT_EQ(fresh.m_EEgenOutput, 0x2052u);
    EXPECT_EQ(fresh.m_EEgenTime, 0u);
    EXPECT_EQ(fresh.m_description, "Physical NBE-HB-3 fixture 0A123456");

    // A reply missing midway: the transport's result; the value it would have read stays.
    site.gw.script().silence("G0009");
    PMU_Remote partial(s_serial, 0);
    partial.setGateway(&site.gw);
    partial.m_EEinactive = 7;
    partial.m_EEdelay = 8;
    EXPECT_EQ(partial.fromPhysicalFixture(), KXResult::Failure);
    EXPECT_EQ(partial.m_EEinactive, 7);
    EXPECT_EQ(partial.m_EEdelay, 8);
}

TEST(PMUSync, AmbientNotCalibratedReadsNothingMore)
{
    Site site(0x02011E000000ull);
    site.unit->setRegister(0x5D, "7FFFFF");
    PMU_Remote fresh(s_serial, 0);
    fresh.setGateway(&site.gw);
    ASSERT_EQ(fresh.fromPhysicalFixture(), KXResult::Success);
    EXPECT_FALSE(fresh.ambientSensorCalibrated());
    EXPECT_FALSE(site.requests().contains("G005E"));
}

TEST(PMUSync, LightBarsBatteriesAndZoneTemperature)
{
    // A third-generation fixture (serial 04...) with two light bars and two batteries.
    Site site(0x02011E000000ull, 0x04000020);
    site.unit->setLightBars(2, 0x00010203, 0x5DC00002);
    site.unit->setRegister(0x6D, "03");
    site.unit->setBusDevice(0xC0, 0, {{3, 1}, {4, 2}, {0x84, 0x5678}, {0x85, 0x1234}});
    site.unit->setBusDevice(0xC2, 0, {{3, 3}, {4, 4}, {0x84, 0x0001}, {0x85, 0x0002}});
    PMU_Remote& d = site.device;
    ASSERT_TRUE(d.m_isGen3);
    PMU_Remote other(0x04000020, 0);
    other.m_numLightBars = 2;
    EXPECT_EQ(d.readLightbarFirmwareVersions(&other), KXResult::Success);
    EXPECT_EQ(d.m_numLightBars, 2u);
    EXPECT_EQ(other.m_EELightBarFWVer[1], 0x10203u);
    EXPECT_EQ(other.m_EELightBarFwCode[0], 0x5DC00002u);
    EXPECT_EQ(d.readBatteryBackupInfo(), KXResult::Success);
    EXPECT_EQ(d.m_numBatteries, 2u);
    EXPECT_EQ(d.m_EEBatteryFWVer[0], 0x10002u);
    EXPECT_EQ(d.m_EEBatterySN[0], 0x12345678u);
    EXPECT_EQ(d.m_EEBatterySN[1], 0x20001u);

    site.map.m_isGen3 = true;
    site.map.m_catalogIsenseThreshold = 214;
    for (int setting : {1, 2}) {
        site.zone->setTemperature(setting);
        site.gw.clearCommands();
        EXPECT_EQ(d.zoneTempToPhysicalFixture(site.zone, &site.map), KXResult::Success);
        const QString t = setting == 1 ? "00D6" : "0000";
        const QString store = QString("%1").arg(PMU::s_lightBarStoreCode, 4, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(site.requests(), (QStringList {"R008A " + t, "R00A2 " + store, "R018A " + t, "R01A2 " + store}));
        EXPECT_EQ(site.map.m_isenseThreshold, setting == 1 ? 214 : 0);
    }

    // A light bar that does not answer fails the read of versions.
    site.unit->removeBusDevice(1);
    PMU_Remote again(0x04000020, 0);
    again.setGateway(&site.gw);
    again.m_EEfwRevDate = 0x02011E000000ull;
    again.prodCodeWasUpdated();
    EXPECT_EQ(again.readLightbarFirmwareVersions(&other), KXResult::Failure);
    EXPECT_EQ(again.m_EELightBarFWVer[1], 0xFFFFFFFFu);

    // One battery present (bit 1) still counts one.
    Site single(0x02011E000000ull);
    single.unit->setRegister(0x6D, "02");
    single.unit->setQBatteryRegister(1, 0x0042);
    single.unit->setQBatteryRegister(0x83, 0x0777);
    EXPECT_EQ(single.device.readBatteryBackupInfo(), KXResult::Success);
    EXPECT_EQ(single.device.m_numBatteries, 1u);
    EXPECT_TRUE(single.device.m_flags & 0x80);
    EXPECT_EQ(single.device.m_EEBatterySN[0], 0x777u);
}

TEST(PMUSync, PowerUuidRoundTripsThroughThePowerBoard)
{
    Site site(0x02011E000000ull);
    const QUuid id("{12345678-9abc-def0-1234-56789abcdef0}");
    ASSERT_EQ(site.device.setPowerUUID(id), KXResult::Success);
    EXPECT_EQ(site.unit->powerRegister(0x8C), 0x12345678u);
    EXPECT_EQ(site.unit->powerRegister(0x8D), 0x9abcdef0u);
    EXPECT_EQ(site.unit->powerRegister(0x8E), 0x12345678u);
    EXPECT_EQ(site.unit->powerRegister(0x8F), 0x9abcdef0u);
    QUuid back;
    EXPECT_EQ(site.device.getPowerUUID(back), KXResult::Success);
    EXPECT_EQ(back, id);
    ASSERT_EQ(site.device.setPowerUUID(QUuid()), KXResult::Success);
    EXPECT_EQ(site.unit->powerRegister(0x8D), 0u);
    EXPECT_EQ(site.device.getPowerUUID(back), KXResult::Failure);
    EXPECT_EQ(back, id);
}

TEST(PMUSync, NetworkKeyIsTheStoredKeyReversedAndNeverLoggedInTheClear)
{
    TestKeys keys;
    fwtest::DevicePauses pauses;
    fwtest::DevicePauses::clear();
    struct Case
    {
        const char* what;
        quint64 panid;
        QString key;
    };
    const quint64 a05 = RVNetwork::panidFromNwid("A05");
    const quint64 a05e = RVNetwork::panidFromNwid("A05E");
    const Case cases[] = {
        {"encrypted", a05e, reversedBytes(RVNetwork::s_EncryptionKeys.at(5))},
        {"unencrypted", a05, QString(32, QLatin1Char('0'))},
        {"factory default", 0xDECAFBAD, QString(32, QLatin1Char('0'))},
    };
    ASSERT_NE(cases[0].key, RVNetwork::s_EncryptionKeys.at(5));
    for (bool cable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (cable ? " on the cable" : " through a gateway"));
            fwtest::LogCapture log(1000);
            fwpeer::FixtureUnit* unit = nullptr;
            std::unique_ptr<fwpeer::FixtureUnitPty> pty;
            std::unique_ptr<PMUCommandSet> record;
            fwpeer::FakeGateway gw;
            if (cable) {
                pty = std::make_unique<fwpeer::FixtureUnitPty>(s_serial);
                unit = &pty->unit();
                auto usb = std::make_unique<PMU_USB>(pty->slavePath());
                unsigned long sn = 0;
                usb->getRegister(2, sn);  // the unawaited first command
                ASSERT_TRUE(pty->waitForRequests(1, 5000));
                QThread::msleep(30);
                record = std::move(usb);
            } else {
                unit = &gw.addUnit(s_serial);
                auto remote = std::make_unique<PMU_Remote>(s_serial, 0x3456);
                remote->setGateway(&gw);
                record = std::move(remote);
            }
            record->m_EEsn = s_serial;
            record->m_EEfwRevDate = 0x02011E000000ull;
            ASSERT_EQ(record->changeNetwork(1, c.panid, 0x80000, 0, false), KXResult::Success);
            EXPECT_EQ(unit->networkChanges(), 1);
            EXPECT_EQ(unit->lastNetworkChange().key, c.key);
            EXPECT_EQ(unit->lastNetworkChange().request, "!N1");
            const QString stored = RVNetwork::s_EncryptionKeys.at(5);
            for (const QString& line : log.lines()) {
                EXPECT_FALSE(line.contains(c.key, Qt::CaseInsensitive) && c.key != QString(32, '0')) << line.toStdString();
                EXPECT_FALSE(line.contains(stored, Qt::CaseInsensitive)) << line.toStdString();
            }
            EXPECT_FALSE(log.matching("S0073").isEmpty());
            record.reset();
        }
    }
}
