/*
 * Runs a keypad's remote object against a fake gateway that plays the unit and records the
 * commands sent, so the checks cover both the command texts and the state left behind. Failures
 * are made by silencing one command in the gateway's script. The short-address cache is shared by
 * the whole process, so the test that fills it also empties it.
 */
#include <gtest/gtest.h>

#include "devicepauses.h"
#include "fakegateway.h"
#include "levkeypad_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "shortaddresscache.h"

namespace {

constexpr quint32 s_serial = 0x71000077;

}  // namespace

TEST(LevKeypadRemote, WithoutGatewayNothingIsSent)
{
    // The address is cut to its low 16 bits: 0x13456 is kept as 0x3456.
    LevKeypad_Remote k(s_serial, 0x13456);
    EXPECT_EQ(k.m_wsrc, 0x3456);
    QString text;
    EXPECT_EQ(k.getRegister(0, text), KXResult::Unexpected);
    EXPECT_EQ(k.setRegister(0, "1"), KXResult::Unexpected);
    EXPECT_EQ(k.setText("x"), KXResult::Unexpected);
    EXPECT_EQ(k.setBlinking(true), KXResult::Unexpected);
    EXPECT_EQ(k.changeNetwork(0, 0, 0, 0, false), KXResult::Unexpected);
}

TEST(LevKeypadRemote, BlinkingSavesAndRestoresTheLedState)
{
    fwpeer::FakeGateway gw;
    fwpeer::FixtureUnit& unit = gw.addUnit(s_serial);
    // Registers are numbered in decimal here but go out as four hex digits: 24 is 0018 in the
    // commands below.
    unit.setRegister(24, "00001111");
    LevKeypad_Remote k(s_serial, 1);
    k.setGateway(&gw);

    ASSERT_EQ(k.setBlinking(true), KXResult::Success);
    EXPECT_EQ(k.m_savedLedState, 0x1111u);
    EXPECT_EQ(unit.registerValue(24), "00002222");
    ASSERT_EQ(k.setBlinking(false), KXResult::Success);
    EXPECT_EQ(unit.registerValue(24), "00001111");
    // One read serves both calls: switching off writes back the value saved when blinking began,
    // without asking the unit again.
    EXPECT_EQ(gw.commandTexts(s_serial), (QStringList {"G0018", "S0018 00002222", "S0018 00001111"}));
    for (const auto& c : gw.commands()) {
        // Five characters cover the letter and the register, as in S0018, but not the value after
        // them.
        EXPECT_EQ(c.prefixLength, 5);
        EXPECT_FALSE(c.isRetry);
        EXPECT_TRUE(c.isEmber);
    }

    // A read that fails writes nothing.
    gw.clearCommands();
    gw.script().silence("G0018");
    EXPECT_EQ(k.setBlinking(true), KXResult::Unexpected);
    EXPECT_EQ(gw.commandTexts(s_serial), QStringList {"G0018"});
}

TEST(LevKeypadRemote, NetworkChangeDropsTheCachedAddress)
{
    fwtest::DevicePauses pauses;
    fwpeer::FakeGateway gw;
    gw.addUnit(s_serial);
    // The entry is there before the remote is made, and its 0x4444 wins over the 1 given to the
    // constructor.
    ShortAddressCache::Instance()->setSNAddress(s_serial, 0x4444, false);
    LevKeypad_Remote k(s_serial, 1);
    k.setGateway(&gw);
    EXPECT_EQ(k.m_wsrc, 0x4444);
    ASSERT_EQ(k.changeNetwork(0, RVNetwork::panidFromNwid("A02"), RVNetwork::chmaskFromNwid("A02"), 0, false),
              KXResult::Success);
    EXPECT_EQ(gw.commandTexts(s_serial).last(), "!N1");
    EXPECT_EQ(gw.commands().last().prefixLength, 3);
    EXPECT_FALSE(ShortAddressCache::Instance()->contains(s_serial));
    EXPECT_EQ(pauses.taken(), QList<int> {1000});

    // A failed change keeps the entry, and still waits.
    ShortAddressCache::Instance()->setSNAddress(s_serial, 0x4444, false);
    gw.script().silence("!N1");
    EXPECT_EQ(k.changeNetwork(0, RVNetwork::panidFromNwid("A02"), RVNetwork::chmaskFromNwid("A02"), 0, false),
              KXResult::Failure);
    EXPECT_TRUE(ShortAddressCache::Instance()->contains(s_serial));
    // The pauses add up over both calls: one from the change that worked, one from the change that
    // failed.
    EXPECT_EQ(pauses.taken().size(), 2);
    // The failed change left its entry behind, and other tests use the same serial.
    ShortAddressCache::Instance()->removeAddressForSN(s_serial);
}

TEST(LevKeypadRemote, ProgrammingFromTheMapRecord)
{
    fwtest::DevicePauses pauses;
    RVModel model;
    RVZone* zone = model.createNewZone();
    zone->m_networkId = "C05";
    LevKeypad mapRecord;
    mapRecord.m_zoneId = zone->m_zoneId;

    fwpeer::FakeGateway gw(Gateway::TypeUSBEmber);
    fwpeer::FixtureUnit& unit = gw.addUnit(s_serial);
    unit.setRegister(0, "0102030C0A1B");
    unit.setRegister(1, "00001234");
    unit.setRegister(58, "00000002");
    LevKeypad_Remote k(s_serial, 1);
    k.setGateway(&gw);

    // The zone's network is not in the map: values read stay, no network change.
    EXPECT_EQ(k.toPhysicalLevKeypad(&model, &mapRecord), KXResult::Failure);
    // The failed call has already written to the unit: register 32, 0020 in hex.
    EXPECT_TRUE(gw.commandTexts(s_serial).contains("S0020 FFFF"));
    EXPECT_FALSE(gw.commandTexts(s_serial).contains("!N1"));
    // Register texts are read as hex. The twelve digits of register 0 need more than 32 bits.
    EXPECT_EQ(mapRecord.m_EEfwRevDate, 0x0102030C0A1Bull);
    EXPECT_EQ(mapRecord.m_EEprodCode, 0x1234u);
    EXPECT_EQ(mapRecord.m_EEsn, s_serial);
    EXPECT_EQ(mapRecord.m_EEhwRev, 2u);
    EXPECT_EQ(gw.deviceCommandTimeout(), 10000);

    model.createRVNetwork("C05");
    gw.clearCommands();
    ASSERT_EQ(k.toPhysicalLevKeypad(&model, &mapRecord), KXResult::Success);
    EXPECT_EQ(mapRecord.m_networkId, "C05");
    EXPECT_EQ(gw.commandTexts(s_serial).last(), "!N1");
    // Commands go out with 20000 while the gateway's own setting reads 10000 afterwards, so the
    // longer time-out lasts only as long as the programming.
    for (const auto& c : gw.commands())
        EXPECT_EQ(c.timeoutMs, 20000);
    EXPECT_EQ(gw.deviceCommandTimeout(), 10000);
    model.purge();
}
