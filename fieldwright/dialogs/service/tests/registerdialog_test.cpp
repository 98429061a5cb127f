#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "dialogdriver.h"
#include "fixtureregisters.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "registerdialog.h"

namespace {

constexpr quint32 s_sn = 0x0A5B1234;
constexpr quint64 s_fw = 0x020200170C01ull;

QString hex(quint64 v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

class ReadInfo : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        gwClock.paceAtOnce();  // the joins run on workers
        fwpeer::FixtureUnit& u = addFixture(s_sn, s_fw);
        for (quint32 r = 0x03; r <= 0x15; ++r)
            u.setRegister(r, QStringLiteral("0000"));
        u.setRegister(PMU_TEMPERATURE, QStringLiteral("14C0"));
        u.setRegister(PMU_USAGE_ACTIVE_SECONDS, hex(300, 8));
        u.setRegister(PMU_USAGE_INACTIVE_SECONDS, hex(100, 8));
        u.setRegister(PMU_USAGE_WH, hex(12345, 8));
        u.setRegister(PMU_USAGE_SENSOR_EVENTS, hex(42, 8));
        u.setRegister(PMU_LIGHT_OVERRIDE_ACTIVE_LEVEL, QStringLiteral("0000"));
        u.setRegister(PMU_LIGHT_OVERRIDE_INACTIVE_LEVEL, QStringLiteral("0000"));
        u.setRegister(PMU_CURRENT_LIGHT_LEVEL, QStringLiteral("0000"));
        u.setRegister(PMU_MINIMUM_DIMMING_VALUE, QStringLiteral("7000"));
        u.setRegister(PMU_AMBIENT_SENSOR_VALUE, QStringLiteral("0123"));
        map.m_networkId = QStringLiteral("B07");
        map.m_mapName = QStringLiteral("Hall 3");
        pmus << &map;
    }
    // Presses Read and lets the 10 ms steps run to the end.
    void read(fwtest::DialogDriver& drive)
    {
        ASSERT_TRUE(drive.click("readRegisters_pushButton"));
        ASSERT_TRUE(fwtest::moveClockUntil(dlgClock, [&] { return drive.isEnabled("readRegisters_pushButton"); }, 10, 20000));
    }
    fwpeer::FixtureUnit& unit() { return *peer->core().unitOf(s_sn); }

    PMU_Remote map {s_sn, s_sn & 0xFFFF};
    QList<PMU*> pmus;
};

TEST(ReadInfoTexts, ValueFormats)
{
    const QList<std::pair<unsigned long, const char*>> temps = {{0x14C0, "41.5"}, {0xFF80, "-1.0"}, {0, "0.0"}};
    for (const auto& [reg, text] : temps)
        EXPECT_EQ(RegisterDialog::temperatureText(reg), QString::fromLatin1(text) + QChar(0x00B0) + 'C') << reg;
    EXPECT_EQ(RegisterDialog::kWhText(12345), QStringLiteral("12.345 kWh"));
    EXPECT_EQ(RegisterDialog::usageText(300, 300, 100), QStringLiteral("300 sec. (75.00%)"));
    EXPECT_EQ(RegisterDialog::usageText(100, 300, 100), QStringLiteral("100 sec. (25.00%)"));
    EXPECT_EQ(RegisterDialog::usageText(0, 0, 0), QStringLiteral("N/A"));
}

// The whole chain over the air: every value in its format; a second Read
// neither joins nor connects again.
TEST_F(ReadInfo, ReadsTheChainAndReadsAgainWithoutJoining)
{
    unit().setRegister(PMU_TEMPERATURE, QStringLiteral("FF80"));
    RegisterDialog d(&pmus);
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Read Fixture Info"));
    EXPECT_EQ(drive.text("lightName_label"), QStringLiteral("Hall 3"));
    EXPECT_EQ(drive.text("pmuTemp_label"), QStringLiteral("-"));
    read(drive);
    const QList<std::pair<const char*, QString>> shown = {
        {"lightSerial_label", QStringLiteral("0A5B1234")},
        {"pmuTemp_label", QStringLiteral("-1.0") + QChar(0x00B0) + 'C'},
        {"eventCount_label", QStringLiteral("42")},
        {"kWhUsed_label", QStringLiteral("12.345 kWh")},
        {"activeTime_label", QStringLiteral("300 sec. (75.00%)")},
        {"inactiveTime_label", QStringLiteral("100 sec. (25.00%)")},
        {"activeLevel_label", QStringLiteral("100%")},
        {"inactiveLevel_label", QStringLiteral("N/A")},  // register 0
        {"currentLightLevel_label", QStringLiteral("100%")},
        {"ambientSensorValue_label", QStringLiteral("291")},
        {"status_label", QString()},
        {"readRegisters_pushButton", QStringLiteral("Read")},
    };
    for (const auto& [name, text] : shown)
        EXPECT_EQ(drive.text(QString::fromLatin1(name)), text) << name;
    EXPECT_EQ(frames(s_joinFrame), 1);
    const int firstRead = int(requests(s_sn, QStringLiteral("G0002")).size());
    drive.screenshot(QStringLiteral("registerdialog"));

    unit().setRegister(PMU_USAGE_ACTIVE_SECONDS, hex(0, 8));
    unit().setRegister(PMU_USAGE_INACTIVE_SECONDS, hex(0, 8));
    read(drive);
    EXPECT_EQ(frames(s_joinFrame), 1);
    // The first read had the connection probe besides its own reads.
    EXPECT_EQ(requests(s_sn, QStringLiteral("G0002")).size(), 2 * firstRead - 1);
    EXPECT_EQ(drive.text("activeTime_label"), QStringLiteral("N/A"));
    EXPECT_EQ(drive.text("inactiveTime_label"), QStringLiteral("N/A"));
}

TEST_F(ReadInfo, SerialNumberIsEightHexDigits)
{
    fwpeer::FixtureUnit& ten = addFixture(10, s_fw);
    for (quint32 r = 0x03; r <= 0x15; ++r)
        ten.setRegister(r, QStringLiteral("0000"));
    map.m_EEsn = 10;
    RegisterDialog d(&pmus);
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(drive.click("readRegisters_pushButton"));
    ASSERT_TRUE(fwtest::moveClockUntil(dlgClock, [&] { return drive.text("lightSerial_label") != "-"; }, 10, 20000));
    EXPECT_EQ(drive.text("lightSerial_label"), QStringLiteral("0000000A"));
}

// A failed temperature read keeps the serial number, leaves the rest "-"
// and its text in the status line.
TEST_F(ReadInfo, FailedTemperatureStopsTheChain)
{
    scriptFor(s_sn)->reply(QStringLiteral("G0004"), {QStringLiteral("ERROR: 02")}, -1);
    RegisterDialog d(&pmus);
    fwtest::DialogDriver drive(&d);
    d.show();
    read(drive);
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Get PMU Temp failed."));
    EXPECT_EQ(drive.text("readRegisters_pushButton"), QStringLiteral("Read"));
    EXPECT_EQ(drive.text("lightSerial_label"), QStringLiteral("0A5B1234"));
    for (const char* name : {"pmuTemp_label", "eventCount_label", "kWhUsed_label", "activeTime_label",
                             "activeLevel_label", "currentLightLevel_label", "daylightHarvesting_label"})
        EXPECT_EQ(drive.text(QString::fromLatin1(name)), QStringLiteral("-")) << name;
    EXPECT_EQ(log.matching(QStringLiteral("getRegister PMU_TEMPERATURE failed")).size(), 1);
}

}  // namespace

namespace {

// A connection that fails offers "Retry"; the retry connects without joining again.
TEST_F(ReadInfo, FailedConnectionOffersRetry)
{
    scriptFor(s_sn)->reply(QStringLiteral("G0002"), {QStringLiteral("ERROR: 02")}, 1);
    RegisterDialog d(&pmus);
    fwtest::DialogDriver drive(&d);
    d.show();
    read(drive);
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Unable to connect to fixture."));
    EXPECT_EQ(drive.text("readRegisters_pushButton"), QStringLiteral("Retry"));
    EXPECT_EQ(drive.text("lightSerial_label"), QStringLiteral("-"));
    EXPECT_TRUE(d.isJoined());
    read(drive);
    EXPECT_TRUE(d.isConnected());
    EXPECT_EQ(drive.text("lightSerial_label"), QStringLiteral("0A5B1234"));
    EXPECT_EQ(drive.text("readRegisters_pushButton"), QStringLiteral("Read"));
    EXPECT_EQ(frames(s_joinFrame), 1);
}

}  // namespace
