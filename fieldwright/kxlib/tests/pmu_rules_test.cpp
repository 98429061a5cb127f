#include <gtest/gtest.h>

#include "fixturecharacterization.h"
#include "logcapture.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "smartcord.h"
#include "testpmu.h"

TEST(PMURules, DimConversions)
{
    TestPMU p;
    EXPECT_EQ(p.swDimFromHwDim(0), 0xFFFFFFFFul);
    EXPECT_EQ(p.hwDimFromSwDim(50), 0xFFFFFFFFul);
    p.m_EEminDim = 1000;
    const struct
    {
        unsigned long hw, percent;
    } sw[] = {{0, 100}, {1000, 1}, {0x8001, 0}, {2000, 0}, {505, 50}};
    for (const auto& c : sw)
        EXPECT_EQ(p.swDimFromHwDim(c.hw), c.percent) << c.hw;
    const struct
    {
        unsigned long percent, hw;
    } hw[] = {{100, 0}, {1, 1000}, {0, 0x8001}, {50, 505}, {150, 0}};
    for (const auto& c : hw)
        EXPECT_EQ(p.hwDimFromSwDim(c.percent), c.hw) << c.percent;
    p.m_EEminDim = 0; // no span: no light rather than a division by zero
    EXPECT_EQ(p.swDimFromHwDim(0), 0ul);
    EXPECT_EQ(p.swDimFromHwDim(5), 0ul);
}

TEST(PMURules, FirmwareRules)
{
    TestPMU p(0x04000000);
    EXPECT_TRUE(p.isEmber());
    EXPECT_TRUE(p.supportsEncryption());
    p.m_EEsn = 0x03FFFFFF;
    EXPECT_FALSE(p.isEmber());
    p.m_EEsn = 0x0A000000;
    p.m_EEfwRevDate = 0x010900000000ull;
    EXPECT_FALSE(p.isEmber());
    p.m_EEfwRevDate = 0x020105000000ull;
    EXPECT_TRUE(p.supportsEncryption());
    p.m_isKXA = true;
    EXPECT_FALSE(p.supportsEncryption());
    EXPECT_TRUE(p.supportsDimRamp());
    EXPECT_FALSE(p.supportsGeneratorMode());
    p.m_EEfwRevDate = 0x02011A000000ull;
    EXPECT_TRUE(p.supportsGeneratorMode());
}

TEST(PMURules, CommStateFollowsTheMap)
{
    RVModel model;
    RVZone* zone = model.createNewZone();
    auto* rule = new RVRule();
    rule->m_activeLevel = 100;
    rule->m_inactiveLevel = 0;
    rule->m_delay = 60;
    model.m_rules.append(rule);
    zone->m_ruleUuid = rule->m_uuid;
    zone->m_networkId = "A07";

    TestPMU p(0x0A000001, "F1");
    p.m_zoneId = zone->m_zoneId;
    p.m_EEname = "F1";
    p.m_networkId = "A07";
    p.m_EEminDim = 1000;
    p.m_EEactive = 0;
    p.m_EEinactive = 0x8001;
    p.m_EEdelay = 30;
    EXPECT_EQ(p.getCommState(&model), 1);
    EXPECT_EQ(p.getIcon(&model), 1);
    p.m_tbv = true;
    EXPECT_EQ(p.getIcon(&model), 2);

    const auto differs = [&](auto change) {
        TestPMU q(0x0A000001, "F1");
        q.m_zoneId = p.m_zoneId;
        q.m_EEname = "F1";
        q.m_networkId = "A07";
        q.m_EEminDim = 1000;
        q.m_EEinactive = 0x8001;
        q.m_EEdelay = 30;
        change(q);
        return q.getCommState(&model);
    };
    EXPECT_EQ(differs([](PMU& q) { q.m_EEname = "Other"; }), 2);
    EXPECT_EQ(differs([](PMU& q) { q.m_networkId = "A08"; }), 2);
    EXPECT_EQ(differs([](PMU& q) { q.m_EEactive = 500; }), 2);
    EXPECT_EQ(differs([](PMU& q) { q.m_EEdelay = 31; }), 2);
    EXPECT_EQ(differs([](PMU& q) { q.m_EEminDim = 0xFFFFFFFF; }), 2);
    EXPECT_EQ(differs([](PMU& q) { q.m_EEsn = 0; }), 0);
    EXPECT_EQ(differs([](PMU& q) { q.m_zoneId = 0x7777; }), 0);
    EXPECT_EQ(differs([](PMU& q) { q.m_lastCommandState = 3; }), 4);
    EXPECT_EQ(differs([](PMU& q) { q.m_lastCommandState = 1; }), 0);
    EXPECT_EQ(differs([](PMU& q) { q.m_isKXA = true; q.m_networkId = "Z01"; q.m_EEname = "x"; }), 1);
    // Adapter: calibration outstanding, then a missing metering method.
    EXPECT_EQ(differs([](PMU& q) { q.m_isKXA = true; }), 3);
    EXPECT_EQ(differs([](PMU& q) { q.m_isKXA = true; q.setSensorOnly(true); }), 1);
    EXPECT_EQ(differs([](PMU& q) {
                  q.m_isKXA = true;
                  q.m_daliChildCount = q.m_expectedDaliChildCount = 1;
                  q.m_powerAt0 = q.m_powerAt1 = q.m_powerAt100 = 1;
              }),
              3);
    EXPECT_EQ(differs([](PMU& q) {
                  q.m_isKXA = true;
                  q.m_daliChildCount = q.m_expectedDaliChildCount = 1;
                  q.m_powerAt0 = q.m_powerAt1 = q.m_powerAt100 = 1;
                  q.m_powerMeterMethod = 1;
              }),
              1);
    // Generator mode from 2.1.26 on.
    EXPECT_EQ(differs([](PMU& q) { q.m_EEfwRevDate = 0x02011A000000ull; }), 2);
    EXPECT_EQ(differs([](PMU& q) {
                  q.m_EEfwRevDate = 0x02011A000000ull;
                  q.m_EEgenTime = 0;
              }),
              1);
    // Characterization curve compared with the map's.
    auto* fc = new FixtureCharacterization(QUuid::createUuid(), "C", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 26);
    model.m_fixtureCharacterizations.append(fc);
    EXPECT_EQ(differs([&](PMU& q) {
                  q.m_isKXAV = true;
                  q.m_powerAt0 = q.m_powerAt1 = q.m_powerAt100 = 1;
                  q.m_powerMeterMethod = 1;
                  q.m_fixtureCharacterizationUuid = fc->m_uuid;
                  q.m_EEDaliMinDim = 26;
                  q.m_EEDaliDimCurve = {1, 2, 3, 4, 5, 6, 7, 8, 9};
              }),
              1);
    EXPECT_EQ(differs([&](PMU& q) {
                  q.m_isKXAV = true;
                  q.m_fixtureCharacterizationUuid = fc->m_uuid;
                  q.m_EEDaliMinDim = 25;
              }),
              2);
}

TEST(PMURules, ZoneCommStateGathersItsMembers)
{
    RVModel model;
    RVZone* zone = model.createNewZone();
    RVZone* other = model.createNewZone();
    auto* rule = new RVRule();
    rule->m_activeLevel = 100;
    rule->m_inactiveLevel = 0;
    rule->m_delay = 60;
    model.m_rules.append(rule);
    zone->m_ruleUuid = rule->m_uuid;
    other->m_ruleUuid = rule->m_uuid;
    zone->m_networkId = "A07";
    other->m_networkId = "A07";

    const auto fixture = [&](RVZone* z, quint64 sn, int lastCommand, const char* eeName) {
        auto* p = new TestPMU(sn, "F");
        p->m_zoneId = z->m_zoneId;
        p->m_EEname = eeName;
        p->m_networkId = "A07";
        p->m_EEminDim = 1000;
        p->m_EEinactive = 0x8001;
        p->m_EEdelay = 30;
        p->m_lastCommandState = lastCommand;
        model.m_pmus.append(p);
        return p;
    };

    EXPECT_EQ(zone->getCommState(&model), 0);      // no members
    EXPECT_EQ(zone->getCommState(nullptr), 0);
    PMU* failed = fixture(zone, 1, 3, "F");          // state 4 counts for neither
    EXPECT_EQ(failed->getCommState(&model), 4);
    EXPECT_EQ(zone->getCommState(&model), 0);
    fixture(zone, 2, 0, "F");                        // matches
    EXPECT_EQ(zone->getCommState(&model), 1);
    fixture(other, 3, 0, "Other");                   // another zone's difference is not ours
    EXPECT_EQ(zone->getCommState(&model), 1);
    EXPECT_EQ(other->getCommState(&model), 2);

    auto* sensor = new SmartCord();
    sensor->m_zoneId = zone->m_zoneId;
    sensor->m_networkId = "A08";                     // differs from its zone's network
    model.m_sensors.append(sensor);
    EXPECT_EQ(zone->getCommState(&model), 2);
}

TEST(PMURules, LastCommandState)
{
    TestPMU p(1);
    p.m_lastCommandState = 1;
    p.setLastCommandSucceeded(false);
    EXPECT_EQ(p.m_lastCommandState, 1);
    p.setLastCommandSucceeded(true);
    EXPECT_TRUE(p.lastCommandSucceeded());
    p.setLastCommandSucceeded(false);
    EXPECT_EQ(p.m_lastCommandState, 3);
}

TEST(PMURules, WqlSerialRepair)
{
    fwtest::LogCapture log(1000);
    EXPECT_TRUE(PMU::isBadWQLSerial(0x0A001234, 0x526C05));
    EXPECT_FALSE(PMU::isBadWQLSerial(0x0A002000, 0x526C05));
    EXPECT_FALSE(PMU::isBadWQLSerial(0x0A001234, 0x526C01));
    EXPECT_FALSE(PMU::isBadWQLSerial(0x0A001234, 0));
    EXPECT_EQ(log.matching("Error: prodcode is 0").size(), 1);
    EXPECT_TRUE(PMU::isConvertedFromBadWQLSerial(0x0B1E0001));
    EXPECT_EQ(PMU::convertOldWQLSerialToNew(0x0A001234, 0x526C05), 0x0B1E1234ul);
    EXPECT_EQ(PMU::convertOldWQLSerialToNew(0x0A001234, 0), 0x0A001234ul);
    EXPECT_EQ(PMU::convertOldWQLSerialToNew(0x0A001234, 0xFFFF05), 0x0A001234ul);
    EXPECT_EQ(log.matching("Bug: Unexpected product code!").size(), 1);
    // Every product code with a row converts there and back.
    int rows = 0;
    for (unsigned long high = 0; high <= 0xFFFF; ++high) {
        const unsigned long code = (high << 8) | 5;
        const unsigned long converted = PMU::convertOldWQLSerialToNew(0x0A001234, code);
        if (converted == 0x0A001234)
            continue;
        ++rows;
        EXPECT_TRUE(PMU::isConvertedFromBadWQLSerial(converted));
        EXPECT_EQ(PMU::convertNewWQLSerialToOld(converted), 0x0A001234ul);
    }
    EXPECT_EQ(rows, 30);
}

TEST(PMURecord, DefaultsBoundsAndTexts)
{
    TestPMU p;
    EXPECT_EQ(p.m_EEminDim, 0xFFFFFFFFu);
    EXPECT_EQ(p.m_EEgenOutput, 0xFFFFu);
    p.setDaliChildCount(200);
    EXPECT_EQ(p.m_daliChildCount, 16);
    p.setDaliChildCount(3);
    EXPECT_FALSE(p.setDaliChildSerialNumber(3, 5));
    EXPECT_EQ(p.getDaliChildProdCode(3), 0u);
    p.m_EEfwRevDate = 0x0201'1A13'0307ull;
    EXPECT_EQ(p.getEEfwRevDateStr(), "2.1.26 (2019-03-07)");
    p.m_EEfwRevDate = 0x0201'1A13'0007ull;
    EXPECT_EQ(p.getEEfwRevDateStr(), "2.1.26 ()");
    const struct
    {
        quint64 rev;
        const char* text;
    } revs[] = {{0x0201, "B1"}, {0x0801, "H1"}, {0x0005, "05"}, {0x1B00, "6912"}};
    for (const auto& r : revs) {
        p.m_EEhwRev = r.rev;
        EXPECT_EQ(p.getEEhwRevStr(), r.text);
    }
    p.setNumLightBars(2);
    p.m_EELightBarFWVer[0] = p.m_EELightBarFWVer[1] = 0x01020300;
    EXPECT_EQ(p.getEELightBarFWVersionStr(), "1.2.3");
    p.m_EELightBarFWVer[1] = 0xFFFFFFFF;
    EXPECT_EQ(p.getEELightBarFWVersionStr(), "1.2.3/Error");
}

TEST(PMURecord, PlatformFallbackBySerial)
{
    TestPMU p(0x0A000001);
    p.prodCodeWasUpdated();
    EXPECT_TRUE(p.m_isGen4);
    TestPMU g3(0x04000001);
    g3.prodCodeWasUpdated();
    EXPECT_TRUE(g3.m_isGen3);
    EXPECT_EQ(g3.m_catalogIsenseThreshold, 214);
}
