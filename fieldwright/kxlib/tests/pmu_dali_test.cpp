#include <gtest/gtest.h>

#include "devicepauses.h"
#include "fakegateway.h"
#include "fixturecharacterization.h"
#include "fixtureunitpty.h"
#include "logcapture.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "rvmodel.h"

namespace {

constexpr quint32 s_serial = 0x0C000042;  // an adapter (KXA-V family by serial)

struct Adapter
{
    explicit Adapter(int children = 0) : record(s_serial, 1)
    {
        unit = &gw.addUnit(s_serial);
        for (int i = 0; i < children; ++i)
            unit->addDaliChild();
        record.setGateway(&gw);
        record.m_EEfwRevDate = 0x02011E000000ull;
        record.m_isKXA = true;
        record.setDaliChildCount(quint8(children));
        for (int i = 0; i < children; ++i)
            record.m_daliChildProdCode[i] = 0x86000000ull + quint64(i);
    }
    QStringList requests() const { return gw.commandTexts(s_serial); }

    fwpeer::FakeGateway gw;
    fwpeer::FixtureUnit* unit = nullptr;
    PMU_Remote record;
    fwtest::DevicePauses pauses;
};

// IEC 62386-102 address byte of a command: 0AAAAAA1 for short address A, 100GGGG1 for group G,
// 11111111 for broadcast.
quint8 iecAddressByte(int shortAddress, int group = -1)
{
    if (group >= 0)
        return quint8(0x80 | (group << 1) | 1);
    if (shortAddress < 0)
        return 0xFF;
    return quint8((shortAddress << 1) | 1);
}

QString lowerHex(int v)
{
    return QString("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0'));
}

}  // namespace

TEST(PMUDali, RequestsFollowTheStandardsAddressing)
{
    Adapter a(1);
    QString reply;
    struct Case
    {
        const char* what;
        std::function<KXResult()> op;
        QString request;
    };
    const int addresses[] = {0, 1, 5, 63};
    QList<Case> cases;
    for (int sa : addresses)
        cases.append({"short address", [&a, &reply, sa] { return a.record.dali_command(quint8(sa), 0x2E, 2, reply); },
                      "Y" + lowerHex(iecAddressByte(sa)) + "2e02"});
    for (int g : {0, 7, 15})
        cases.append({"group", [&a, &reply, g] { return a.record.dali_command(quint8(64 + g), 0xA0, 0, reply); },
                      "Y" + lowerHex(iecAddressByte(-1, g)) + "a000"});
    cases.append({"broadcast", [&] { return a.record.dali_command(127, 0x91, 0, reply); },
                  "Y" + lowerHex(iecAddressByte(-1)) + "9100"});
    cases.append({"DTR0", [&] { return a.record.setup_set_dtr(200, reply); }, "YA3c8"});
    cases.append({"DTR1", [&] { return a.record.setup_set_dtr1(1, reply); }, "YC301"});
    cases.append({"memory bank read", [&] { return a.record.readDaliMemoryBank(3, 0, 11, 4, reply); },
                  "YFF03000b04"});
    const quint8 bytes[] = {0x0A, 0xFF};
    cases.append({"memory bank write", [&] { return a.record.writeDaliMemoryBank(1, 2, 13, 2, bytes, reply); },
                  "YFE01020d0aff"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.request.toStdString());
        a.gw.clearCommands();
        c.op();
        EXPECT_EQ(a.requests(), QStringList {c.request});
        EXPECT_EQ(a.gw.commands().first().prefixLength, c.request.size());
    }

    // Bank-2 curve writes of child 4: values 1-5 as two bytes high first at 3, 6-9 at 13.
    Adapter five(5);
    QList<int> curve {1000, 2000, 3000, 4000, 5000, 10, 20, 30, 40};
    ASSERT_EQ(five.record.writeDaliDimCurve(4, curve, reply), KXResult::Success);
    EXPECT_EQ(five.requests(), (QStringList {"YFE040203" "03e807d00bb80fa01388", "YFE04020d" "0a141e28"}));
    EXPECT_EQ(five.unit->daliChild(4).curve(), curve);
    QList<int> got;
    five.record.getEEDaliDimCurve(got);
    EXPECT_EQ(got, curve);
    QList<int> eight {1, 2, 3, 4, 5, 6, 7, 8};
    five.gw.clearCommands();
    EXPECT_EQ(five.record.writeDaliDimCurve(0, eight, reply), KXResult::Failure);
    EXPECT_TRUE(five.requests().isEmpty());

    // Not an adapter: bank reads and enumeration are refused without traffic.
    Adapter plain;
    plain.record.m_isKXA = false;
    EXPECT_EQ(plain.record.readDaliMemoryBank(3, 0, 11, 4, reply), KXResult::Unexpected);
    EXPECT_EQ(plain.record.enumerateKXA(), KXResult::Unexpected);
    EXPECT_TRUE(plain.requests().isEmpty());
    // Through a gateway a bank write is sent all the same.
    EXPECT_EQ(plain.record.writeDaliMemoryBank(1, 2, 13, 2, bytes, reply), KXResult::Success);
}

TEST(PMUDali, MinimumDimRegisterAndItsInverse)
{
    struct Case { quint16 dali; quint16 reg; };
    const Case forward[] = {{0, 0x8000}, {1, 0x7F7F}, {127, 0x4001}, {254, 0x0002}};
    for (const Case& c : forward) {
        EXPECT_EQ(PMU::convertFromDaliMinDimToRegisterMinDim(c.dali), c.reg) << c.dali;
        EXPECT_EQ(PMU::convertFromRegisterMinDimToDaliMinDim(c.reg), c.dali) << c.reg;
    }
    const Case inverse[] = {{254, 0}, {254, 1}, {0, 0x8001}, {65282, 0xFFFF}};
    for (const Case& c : inverse)
        EXPECT_EQ(PMU::convertFromRegisterMinDimToDaliMinDim(c.reg), c.dali) << c.reg;
    for (quint16 d = 0; d <= 254; ++d)
        EXPECT_EQ(PMU::convertFromRegisterMinDimToDaliMinDim(PMU::convertFromDaliMinDimToRegisterMinDim(d)), d);

    Adapter a;
    EXPECT_EQ(a.record.writeDaliMinDimForKXAV(254), KXResult::Success);
    EXPECT_EQ(a.record.writeDaliMinDimForKXAV(0), KXResult::Success);
    EXPECT_EQ(a.requests(), (QStringList {"S002D 0002", "S002D 8000"}));
}

TEST(PMUDali, BankTwoCurveDecoding)
{
    struct Case { QString value; KXResult result; QList<int> curve; const char* log; };
    const QList<int> none;
    const Case cases[] = {
        {"000102030405060708090A0B0C0D01", KXResult::Success, {1, 515, 1029, 1543, 2057, 10, 11, 12, 13}, nullptr},
        {"000102030405060708090A0B0C0D00", KXResult::Failure, none, "with BAD length:"},
        {"000102030405060708090A0B0C0D", KXResult::Failure, none, "with BAD length:"},
        {"00010203040506070809ZZ0B0C0D01", KXResult::Failure, none, "with BAD chars:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        Adapter a(1);
        a.gw.script().reply("YFF", {"YFF0002030e: " + c.value});
        fwtest::LogCapture log(700);
        QString reply;
        EXPECT_EQ(a.record.readDaliDimCurve(0, reply), c.result);
        QList<int> got;
        a.record.getEEDaliDimCurve(got);
        EXPECT_EQ(got, c.curve);
        if (c.log) {
            EXPECT_EQ(log.matching(c.log).size(), 1);
        }
    }
    // The same curve kept in KXA-V registers 0x83 to 0x8B.
    Adapter kxav;
    const QList<int> curve {1, 43981, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(kxav.record.writeFixtureCharacterizationCurveForKXAV(curve), KXResult::Success);
    EXPECT_EQ(kxav.requests(), (QStringList {"S0083 0001", "S0084 abcd", "S0085 0003", "S0086 0004", "S0087 0005",
                                             "S0088 06", "S0089 07", "S008A 08", "S008B 09"}));
    ASSERT_EQ(kxav.record.getDimCurveFromRegisters(), KXResult::Success);
    QList<int> got;
    kxav.record.getEEDaliDimCurve(got);
    EXPECT_EQ(got, curve);
}

TEST(PMUDali, MinimumLevelFadeTimeLevelAndPower)
{
    Adapter a(3);
    QString reply;
    // Child 2's minimum level is verified on child 2 (short address 2), not on child 0.
    ASSERT_EQ(a.record.writeDaliMinDim(2, 42, reply), KXResult::Success);
    EXPECT_EQ(a.requests(), (QStringList {"YA32a", "Y052b02", "Y05A2", "Y05A2"}));
    EXPECT_EQ(a.record.m_EEDaliMinDim, 42);
    EXPECT_EQ(a.unit->daliChild(2).minLevel, 42);
    EXPECT_EQ(a.unit->daliChild(0).minLevel, 1);
    EXPECT_EQ(fwtest::DevicePauses::taken(), QList<int> {200});

    a.gw.clearCommands();
    ASSERT_EQ(a.record.writeDaliFadeTime(1, 2, reply), KXResult::Success);
    ASSERT_EQ(a.record.writeDaliHardwareLevel(1, 0x3FF, reply), KXResult::Success);
    EXPECT_EQ(a.requests(), (QStringList {"YA302", "Y032e02", "YA3ff", "YC303", "Y03fc00"}));
    EXPECT_EQ(a.unit->daliChild(1).fadeTime, 2);
    EXPECT_EQ(a.unit->daliChild(1).level, 0x3FF);

    fwpeer::DaliBus bus = a.unit->dali();
    bus.childRef(0).powerDeciW = 0x1234;
    bus.childRef(1).answers = false;
    a.unit->setDali(bus);
    float watts = -1;
    EXPECT_EQ(a.record.dali_get_power_meter(0, watts, reply), KXResult::Success);
    EXPECT_FLOAT_EQ(watts, 466.0f);
    EXPECT_EQ(a.record.dali_get_power_meter(1, watts, reply), KXResult::Failure);
    EXPECT_EQ(watts, 0.0f);

    // The minimum-level read back: bad replies fail and leave the level.
    const struct { QString second; KXResult result; const char* log; } replies[] = {
        {"2A00", KXResult::Failure, "with BAD length:"},
        {"2A", KXResult::Failure, "with BAD length:"},
        {"ZZ01", KXResult::Failure, "with BAD chars:"},
        {"1501", KXResult::Success, "read m_EEDaliMinDim as"},
    };
    for (const auto& r : replies) {
        a.record.m_EEDaliMinDim = 5;
        a.gw.script().reply("Y01A2", {"Y01A2: 0101"});
        a.gw.script().reply("Y01A2", {"Y01A2: " + r.second});
        fwtest::LogCapture log(700);
        EXPECT_EQ(a.record.readDaliMinDim(reply), r.result) << r.second.toStdString();
        EXPECT_EQ(a.record.m_EEDaliMinDim, r.result.isSuccess() ? 0x15 : 5);
        EXPECT_EQ(log.matching(r.log).size(), 1) << r.second.toStdString();
    }
}

TEST(PMUDali, AllChildrenOperations)
{
    {
        Adapter a;
        fwtest::LogCapture log(1);
        EXPECT_FALSE(a.record.allChildrenAreKXAFACA());
        EXPECT_FALSE(a.record.writeAllDaliChildrenMinDim(10, false));
        EXPECT_FALSE(a.record.writeAllDaliChildrenCurve({1, 2, 3, 4, 5, 6, 7, 8, 9}, false));
        EXPECT_TRUE(a.requests().isEmpty());
        EXPECT_EQ(log.matchingUnquoted("Error (supportsKXACalibration, daliChildCt): true 0").size(), 1);
        // Forced: child 0 alone, whatever the record says.
        a.record.m_isKXA = false;
        a.unit->addDaliChild();
        EXPECT_TRUE(a.record.writeAllDaliChildrenCurve({1, 2, 3, 4, 5, 6, 7, 8, 9}, true));
        EXPECT_EQ(a.requests().size(), 2);
        EXPECT_TRUE(a.requests().first().startsWith("YFE000203"));
    }
    {
        // Three children, the second refusing the curve.
        Adapter a(3);
        EXPECT_TRUE(a.record.allChildrenAreKXAFACA());
        a.gw.script().reply("YFE0102", {"ERROR: 07"});
        fwtest::LogCapture log(1);
        const QList<int> curve {10, 20, 30, 40, 50, 1, 2, 3, 4};
        EXPECT_FALSE(a.record.writeAllDaliChildrenCurve(curve, false));
        EXPECT_EQ(a.unit->daliChild(0).curve(), curve);
        EXPECT_NE(a.unit->daliChild(2).curve(), curve);
        EXPECT_FALSE(a.requests().join(',').contains("YFE02"));
        EXPECT_EQ(log.matchingUnquoted("Error from writeAllDaliChildrenCurve (child, result): 1").size(), 1);
    }
    {
        Adapter a(2);
        ASSERT_TRUE(a.record.writeAllDaliChildrenMinDim(30, false));
        EXPECT_EQ(a.unit->daliChild(1).minLevel, 30);
        EXPECT_EQ(a.unit->daliChild(1).fadeTime, 2);
        a.record.m_daliChildProdCode[1] = 0x12000000;
        EXPECT_FALSE(a.record.allChildrenAreKXAFACA());
    }
    RVModel model;
    Adapter a;
    EXPECT_TRUE(a.record.daliDimCurveNeedsSync(&model));
    auto* fc = new FixtureCharacterization();
    fc->m_curve = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    model.addFixtureCharacterization(fc);
    a.record.m_fixtureCharacterizationUuid = fc->m_uuid;
    EXPECT_TRUE(a.record.daliDimCurveNeedsSync(&model));
    QList<int> same = fc->m_curve;
    a.record.setEEDaliDimCurve(same);
    EXPECT_FALSE(a.record.daliDimCurveNeedsSync(&model));
}

// The "Y" requests hand back the reply after an error reply as well, on both
// roads; on the cable issueCommand adds its own result line.
TEST(PMUDali, YRequestsHandBackTheErrorTextOnBothRoads)
{
    fwtest::DevicePauses pauses;
    fwpeer::FixtureUnitPty pty(s_serial);
    PMU_USB cable(pty.slavePath());
    cable.setTimeoutMs(3000);
    ASSERT_TRUE(cable.isRealPMUAtPort());
    Adapter remote;
    struct Case
    {
        const char* what;
        PMU* record;
        QStringList replyLines;
        KXResult result;
        QString reply;
        QStringList logged;
    };
    const Case cases[] = {
        {"cable, value", &cable, {"YA3c8: 00ff01"}, KXResult::Success, "00ff01",
         {"pmuCommand returned success with 00ff01", "returned success with 00ff01"}},
        {"cable, error reply", &cable, {"ERROR: 07"}, KXResult::Failure, "ERROR: 07",
         {"pmuCommand returned failure", "returned failure with ERROR: 07"}},
        {"gateway, value", &remote.record, {"YA3c8: 00ff01"}, KXResult::Success, "00ff01",
         {"returned success with 00ff01"}},
        {"gateway, error reply", &remote.record, {"ERROR: 07"}, KXResult::PmuError, "07",
         {"returned error from PMU with 07"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.record == &cable)
            pty.script().reply("YA3c8", c.replyLines);
        else
            remote.gw.script().reply("YA3c8", c.replyLines);
        fwtest::LogCapture log(200);
        QString reply = "before";
        EXPECT_EQ(c.record->setup_set_dtr(200, reply), c.result);
        EXPECT_EQ(reply, c.reply);
        // The lines as read, without the quotes and the doubled blanks of their items.
        const auto count = [&log](const QString& text) {
            int n = 0;
            for (const QString& l : log.lines())
                n += QString(l).remove('"').simplified().endsWith(": " + text);
            return n;
        };
        for (const QString& line : c.logged)
            EXPECT_EQ(count(line), 1) << line.toStdString();
        EXPECT_EQ(log.matchingUnquoted("pmuCommand returned").size(), c.record == &cable ? 1 : 0);
    }
    // No reply at all: the caller's text stays.
    cable.setTimeoutMs(200);
    pty.script().silence("YC301");
    QString reply = "before";
    EXPECT_EQ(cable.setup_set_dtr1(1, reply), KXResult::Timeout);
    EXPECT_EQ(reply, "before");
}
