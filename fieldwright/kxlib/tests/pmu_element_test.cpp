#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <QProcess>

#include <cstring>

#include "logcapture.h"
#include "mapnumber.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "testhome.h"
#include "testpmu.h"

namespace {

QDomElement writeElement(QDomDocument& doc, PMU& pmu)
{
    QDomElement e = doc.createElement(PMU::getXmlTag());
    EXPECT_TRUE(pmu.toDomElement(e, 13));
    doc.documentElement().appendChild(e);
    return e;
}

QString xpath(const QString& file, const QString& expr)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expr, file});
    EXPECT_TRUE(p.waitForFinished(10000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QDomElement parseElement(QDomDocument& doc, const QString& attrs)
{
    EXPECT_TRUE(doc.setContent(QStringLiteral("<PMU %1/>").arg(attrs)));
    return doc.documentElement();
}

RVOpenStatus readElement(PMU& pmu, const QString& attrs, int version, RVModel* model = nullptr, bool merge = false)
{
    QDomDocument doc;
    return pmu.fromDomElement(parseElement(doc, attrs), model, version, merge);
}

bool hasUnknown(const PMU& pmu, const QString& name)
{
    for (const auto& a : pmu.unknownAttributes())
        if (a.name == name)
            return true;
    return false;
}

class PMUElement : public ::testing::Test
{
};

} // namespace

TEST_F(PMUElement, WrittenFormsCheckedByXPath)
{
    QDomDocument doc;
    doc.appendChild(doc.createElement(QStringLiteral("Map")));

    TestPMU plain(0xAB12, QStringLiteral("Plain"));
    plain.m_zoneId = 0xAB;
    plain.m_groupId = 0xAB;
    plain.m_EEprodCode = 0xAB;
    plain.m_expectedDaliChildCount = 2;
    plain.m_numLightBars = 3;
    plain.m_flags = 0x20;
    plain.m_powerAt100 = 0x1234;
    plain.setX(123.4);
    plain.setY(-7.005);
    writeElement(doc, plain);

    TestPMU adapter(0x0600CAFE);
    adapter.m_isKXA = true;
    adapter.m_expectedDaliChildCount = 2;
    writeElement(doc, adapter);

    TestPMU kxav(0x0C000001);
    kxav.m_isKXAV = true;
    kxav.m_daliChildCount = 16;
    for (int i = 0; i < 16; ++i) {
        kxav.m_daliChildSN[i] = 0xabc0 + i;
        kxav.m_daliChildProdCode[i] = 0x860000000001ull;
    }
    kxav.m_EEDaliMinDim = 26;
    kxav.m_EEDaliDimCurve = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    writeElement(doc, kxav);

    const QString file = QString::fromStdString((fwtest::freshDir("pmuel") / "map.xml").string());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(doc.toByteArray(1));
    f.close();

    const struct
    {
        const char* expr;
        const char* want;
    } cases[] = {
        {"string(/Map/PMU[1]/@sn)", "0000AB12"},
        {"string(/Map/PMU[3]/@sn)", "0C000001"},
        {"string(/Map/PMU[1]/@map_zone_id)", "00ab"},
        {"string(/Map/PMU[1]/@zone_id)", "00ab"},
        {"string(/Map/PMU[1]/@group_id)", "00ab"},
        {"string(/Map/PMU[1]/@prodcode)", "000000AB"},
        {"string(/Map/PMU[1]/@x)", "123.40"},
        {"string(/Map/PMU[1]/@y)", "-7.00"},
        {"string(/Map/PMU[1]/@mindim)", "FFFFFFFF"},
        {"string(/Map/PMU[1]/@fwrevdate)", "000000000000"},
        {"string(/Map/PMU[1]/@power_meter_method)", "FF"},
        {"string(/Map/PMU[1]/@lcr)", "2"},
        {"string(/Map/PMU[1]/@ee_gen_time)", "ffff"},
        {"string(/Map/PMU[1]/@map_amb_off_hyst)", "007FFF"},
        {"string(/Map/PMU[1]/@power_at_100)", "1234"},
        {"count(/Map/PMU[1]/@power_at_0)", "0"},
        {"count(/Map/PMU[1]/@*[starts-with(name(),'lbfw')])", "6"},
        {"string(/Map/PMU[1]/@lbfwcode2)", "00000000"},
        {"count(/Map/PMU[1]/@lbfw3)", "0"},
        // Non-DALI: no DALI block, no characterization block.
        {"count(/Map/PMU[1]/@*[contains(name(),'dali')])", "0"},
        {"count(/Map/PMU[1]/@fixture_characterization_uuid)", "0"},
        // Adapter without children: only the expected count.
        {"count(/Map/PMU[2]/@*[contains(name(),'dali')])", "1"},
        {"string(/Map/PMU[2]/@expected_dali_child_ct)", "02"},
        {"count(/Map/PMU[2]/@fixture_characterization_uuid)", "0"},
        // Characterization and DALI blocks of a KXA-V with sixteen children.
        {"string(/Map/PMU[3]/@fixture_characterization_uuid)", "{00000000-0000-0000-0000-000000000000}"},
        {"string(/Map/PMU[3]/@ee_dali_mindim)", "1a"},
        {"string(/Map/PMU[3]/@ee_dali_dim_curve)", "1,2,3,4,5,6,7,8,9,45"},
        {"string(/Map/PMU[3]/@dali_child_ct)", "10"},
        {"substring-before(/Map/PMU[3]/@dali_sns, ',')", "0000ABC0"},
        {"substring-before(/Map/PMU[3]/@dali_prod_codes, ',')", "860000000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xpath(file, QString::fromLatin1(c.expr)), QString::fromLatin1(c.want)) << c.expr;
    // Every sn in the file is eight upper-case hex digits.
    EXPECT_EQ(xpath(file, "count(/Map/PMU[string-length(@sn)=8 and translate(@sn,'0123456789ABCDEF','')=''])"),
              "3");
}

TEST_F(PMUElement, CurveOfWrongSizeIsLeftOutWithLog)
{
    fwtest::LogCapture log(1000);
    TestPMU kxav(1);
    kxav.m_isKXAV = true;
    kxav.m_EEDaliDimCurve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QDomDocument doc;
    QDomElement e = doc.createElement("PMU");
    kxav.toDomElement(e, 13);
    EXPECT_FALSE(e.hasAttribute("ee_dali_dim_curve"));
    EXPECT_EQ(log.matching("\"Didn't write EE dali dim curve; wrong size:\" 10").size(), 1);
}

TEST_F(PMUElement, WriteReadRoundTripKeepsEveryField)
{
    TestPMU a(0x0600ABCD, QStringLiteral("Lobby"));
    a.m_EEname = "Lobby";
    a.m_zoneId = 0x12;
    a.m_groupId = 7;
    a.m_networkId = "A07";
    a.m_EEminDim = 0x6C00;
    a.m_EEactive = 0x117;
    a.m_EEinactive = 0x8001;
    a.m_EErampUpSpeed = 640;
    a.m_EEprodCode = 0x00030107;
    a.m_EEfwRevDate = 0x0201190A0C15ull;
    a.m_flags = 0x20 | 0x80 | 0x2;
    a.m_powerAt0 = 1;
    a.m_powerAt1 = 2;
    a.m_powerAt100 = 300;
    a.m_batteryBackupLightLevel = 50;
    a.m_powerMeterMethod = 3;
    a.m_lastCommandState = 3;
    a.m_EEgenTime = 0;
    a.m_numLightBars = 2;
    a.m_EELightBarFWVer[1] = 0x01020300;
    a.m_mapAmbOnHyst = 150;
    a.m_mapAmbOffHyst = 150 + 4 * 0x7FFF;
    a.m_isKXA = true;
    a.m_daliChildCount = 2;
    a.m_daliChildSN[1] = 0x55;
    a.m_daliChildProdCode[1] = 0x123456789ABCull;
    a.setX(10.25);
    a.setY(20.5);
    QDomDocument doc;
    QDomElement e = doc.createElement("PMU");
    a.toDomElement(e, 13);

    TestPMU b;
    ASSERT_EQ(b.fromDomElement(e, nullptr, 13, false), RVOpenStatus::Success);
    EXPECT_EQ(b.m_uuid, a.m_uuid);
    EXPECT_EQ(b.m_EEsn, a.m_EEsn);
    EXPECT_EQ(b.m_zoneId, a.m_zoneId);
    EXPECT_EQ(b.m_groupId, a.m_groupId);
    EXPECT_EQ(b.m_networkId, a.m_networkId);
    EXPECT_EQ(b.m_EEactive, a.m_EEactive);
    EXPECT_EQ(b.m_EEinactive, a.m_EEinactive);
    EXPECT_EQ(b.m_EErampUpSpeed, a.m_EErampUpSpeed);
    EXPECT_EQ(b.m_EEfwRevDate, a.m_EEfwRevDate);
    EXPECT_EQ(b.m_flags, a.m_flags);
    EXPECT_EQ(b.m_powerAt100, 300u);
    EXPECT_EQ(b.m_batteryBackupLightLevel, 50u);
    EXPECT_EQ(b.m_powerMeterMethod, 3);
    EXPECT_EQ(b.m_lastCommandState, 3);
    EXPECT_EQ(b.m_numLightBars, 2u);
    EXPECT_EQ(b.m_EELightBarFWVer[1], 0x01020300u);
    EXPECT_EQ(b.m_mapAmbOffHyst, a.m_mapAmbOffHyst);
    EXPECT_EQ(b.m_daliChildCount, 2);
    EXPECT_EQ(b.m_daliChildSN[1], 0x55u);
    EXPECT_EQ(b.m_daliChildProdCode[1], 0x123456789ABCull);
    EXPECT_DOUBLE_EQ(b.x(), 10.25);
    EXPECT_DOUBLE_EQ(b.y(), 20.5);
    EXPECT_EQ(b.numUnknownAttributes(), 0);
}

TEST_F(PMUElement, FixtureMovedToAnotherZoneIsWrittenWithItsNewZone)
{
    TestPMU pmu;
    ASSERT_EQ(readElement(pmu, "uuid='{11111111-2222-3333-4444-555555555555}' sn='1' map_zone_id='0005' "
                               "zone_id='0005' active='0' inactive='0' delay='0' prodcode='0' other='kept'",
                          13),
              RVOpenStatus::Success);
    EXPECT_FALSE(hasUnknown(pmu, "zone_id"));
    EXPECT_TRUE(hasUnknown(pmu, "other"));
    pmu.m_zoneId = 9;
    QDomDocument doc;
    QDomElement e = doc.createElement("PMU");
    pmu.toDomElement(e, 13);
    EXPECT_EQ(e.attribute("zone_id"), "0009");
    EXPECT_EQ(e.attribute("map_zone_id"), "0009");
    EXPECT_EQ(e.attribute("other"), "kept");
}

TEST_F(PMUElement, OlderVersionsReadIntoCurrentValues)
{
    const QString base = "uuid='{11111111-2222-3333-4444-555555555555}' sn='0A000010' name='Old' delay='0010' ";
    const struct
    {
        int version;
        QString attrs;
        quint16 zone, active, inactive;
        quint64 minDim, prodCode;
        QString mapName, networkId;
        bool tbv;
        qint32 lcr;
    } cases[] = {
        // Version 1: no zone, the map name is the device name, old level scale without mindim.
        {1, "active='0' inactive='8001' tbv='1' panid='0' chmask='0'", 0xFFFF, 0, 0x8001, 0x6C00, 0x526C01, "Old", "",
         false, 2},
        {1, "active='FFFF' inactive='0' panid='0' chmask='0'", 0xFFFF, 0, 0, 0x6C00, 0x526C01, "Old", "", false, 2},
        // Version 3: fixed scale 0x6C00, 99 % gives 0x117.
        {3, "map_name='M' map_zone_id='0002' active='0001' inactive='0' tbv='1' panid='0' chmask='0' mindim='10'",
         2, 0x117, 0, 0x6C00, 0x526C01, "M", "", true, 2},
        // Version 4 without mindim: unknown scale, unknown levels.
        {4, "map_name='M' map_zone_id='0002' active='0001' inactive='0' panid='0' chmask='0'", 2, 0xFFFF, 0xFFFF,
         0xFFFFFFFF, 0x526C01, "M", "", false, 2},
        // Version 4 with mindim 1: no span to divide by, levels unknown.
        {4, "map_name='M' map_zone_id='0002' active='0005' inactive='0' mindim='1' panid='0' chmask='0'", 2, 0xFFFF,
         0, 1, 0x526C01, "M", "", false, 2},
        // Version 6: product fields read, levels unchanged, network from panid and chmask.
        {6, "map_name='M' map_zone_id='0003' active='0100' inactive='8001' mindim='6C00' panid='0' chmask='0' "
            "prodcode='00030107' lcr='3'",
         3, 0x100, 0x8001, 0x6C00, 0x30107, "M", "", false, 3},
        // Version 7: network id text.
        {7, "map_name='M' map_zone_id='0003' active='0100' inactive='0' networkid='A07' prodcode='0' lcr='4'", 3,
         0x100, 0, 0xFFFFFFFF, 0, "M", "A07", false, 2},
        // Current version.
        {13, "map_name='M' map_zone_id='00ab' active='0100' inactive='0' networkid='Z01' prodcode='AB' lcr='1' "
             "mindim='6C00'",
         0xAB, 0x100, 0, 0x6C00, 0xAB, "M", "Z01", false, 2},
    };
    for (const auto& c : cases) {
        TestPMU pmu;
        ASSERT_EQ(readElement(pmu, base + c.attrs, c.version), RVOpenStatus::Success) << c.version;
        EXPECT_EQ(pmu.m_zoneId, c.zone) << c.version << c.attrs.toStdString();
        EXPECT_EQ(pmu.m_EEactive, c.active) << c.version << c.attrs.toStdString();
        EXPECT_EQ(pmu.m_EEinactive, c.inactive) << c.version << c.attrs.toStdString();
        EXPECT_EQ(pmu.m_EEminDim, c.minDim) << c.version;
        EXPECT_EQ(pmu.m_EEprodCode, c.prodCode) << c.version;
        EXPECT_EQ(pmu.m_mapName, c.mapName) << c.version;
        EXPECT_EQ(pmu.m_networkId, c.networkId) << c.version;
        EXPECT_EQ(pmu.m_tbv, c.tbv) << c.version;
        EXPECT_EQ(pmu.m_lastCommandState, c.lcr) << c.version;
        EXPECT_EQ(pmu.m_EEdelay, 0x10) << c.version;
        EXPECT_EQ(pmu.m_minDelay, 30u) << c.version;
    }
}

TEST_F(PMUElement, ReadFailuresEndTheElement)
{
    fwtest::LogCapture log(1000);
    const QString base = "uuid='{11111111-2222-3333-4444-555555555555}' sn='1' active='0' inactive='0' delay='0' "
                         "prodcode='0' ";
    const struct
    {
        QString attrs;
        const char* message;
    } cases[] = {
        {"", "\"Couldn't convert map_zone_id from\" \"\""},
        {"map_zone_id='10000'", "\"Couldn't convert map_zone_id from\" \"10000\""},
        {"map_zone_id='1' lcr='zz'", "\"Couldn't convert lcr from\" \"zz\""},
        {"map_zone_id='1' ee_dali_dim_curve='1,2,3,4,5,6,7,8,9,46'", "Checksum failed"},
        {"map_zone_id='1' ee_dali_dim_curve='1,2,3,4,5,6,7,8,9'", "ee_dali_dim_curve did not contain 10 elements"},
        {"map_zone_id='1' lbfw0='x' lbfwcode0='1'", "\"Couldn't convert\" \"lbfw0\" \"x\""},
    };
    for (const auto& c : cases) {
        log.clear();
        TestPMU pmu;
        EXPECT_EQ(readElement(pmu, base + c.attrs, 13), RVOpenStatus::ContentError) << c.attrs.toStdString();
        EXPECT_EQ(log.matching(QString::fromUtf8(c.message)).size(), 1) << c.message << log.lines().join("\n").toStdString();
    }
    // A pair that names no network ends without a log line.
    TestPMU pmu;
    EXPECT_EQ(readElement(pmu, base + "map_zone_id='1' panid='1' chmask='1'", 6), RVOpenStatus::ContentError);
}

// Numbers are read as Qt's parser reads them: the plain forms the writer
// writes on the quick path, every other text as before.
TEST_F(PMUElement, NumbersReadAsQtReadsThem)
{
    const char* decimals[] = {"0", "-0", "0.00", "-0.00", "100.50", "-32.00", "16.25", "0.1", "123456789.123456",
                              "999999999999999", "9999999999999999", "1234567.891", "00012.50", "-007", "5.", ".5",
                              "-.5", "1e3", "1.5e-2", " 7", "7 ", "+3", "1,5", "inf", "nan", "-", "", "1.2.3",
                              "3.4028236e38", "1e-50", "0x10", "\u0661"};
    for (const char* text : decimals) {
        SCOPED_TRACE(text);
        const QString t = QString::fromUtf8(text);
        bool okQt = false;
        bool ok = false;
        const float expected = t.toFloat(&okQt);
        const float got = MapNumber::toFloat(t, &ok);
        EXPECT_EQ(ok, okQt);
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " " << expected;
    }

    // Hex fields of every width: the value Qt reads, or the element fails as before.
    const char* hex[] = {"0", "6C00", "6c00", "FFFFFFFF", "7FFFFFFF", "80000000", "FFFFFFFFFFFFFFFF",
                         "10000000000000000", "0x1F", " 1F", "1F ", "+1F", "-1", "G1", "", "00000000000000001"};
    for (const char* text : hex) {
        SCOPED_TRACE(text);
        const QString t = QString::fromUtf8(text);
        TestPMU pmu;
        const RVOpenStatus status = readElement(
            pmu,
            QStringLiteral("uuid='{11111111-2222-3333-4444-555555555555}' sn='1' map_zone_id='1' active='0' "
                           "inactive='0' delay='0' prodcode='0' mindim='%1' lcr='%1' rampUpSpeed='%1'")
                .arg(t),
            13);
        bool okHex = false;
        const quint64 value = t.toULongLong(&okHex, 16);
        bool okSigned = false;
        const qint32 signedValue = t.toInt(&okSigned, 16);
        bool okDecimal = false;
        const quint32 decimal = t.toUInt(&okDecimal, 10);
        // mindim is read first, then rampUpSpeed, then lcr; an empty or bad one ends the element.
        const bool readable = okHex && okDecimal && okSigned;
        EXPECT_EQ(status, readable ? RVOpenStatus::Success : RVOpenStatus::ContentError);
        if (okHex) {
            EXPECT_EQ(pmu.m_EEminDim, value);
        }
        if (okHex && okDecimal) {
            EXPECT_EQ(pmu.m_EErampUpSpeed, decimal);
        }
        if (readable) {
            EXPECT_EQ(pmu.m_lastCommandState,
                      signedValue == 0 || signedValue == 1 || signedValue == 4 ? 2 : signedValue);
        }
    }
}

TEST_F(PMUElement, Version7ValuesAndTheirRules)
{
    TestPMU pmu;
    ASSERT_EQ(readElement(pmu,
                          "uuid='{11111111-2222-3333-4444-555555555555}' sn='06000001' map_zone_id='1' active='0' "
                          "inactive='0' delay='0' prodcode='0' flags='2' dh_amb_0='A' dh_amb_1='1F4' "
                          "map_amb_on_hyst='FFFFFF' map_amb_env_gain='5' map_amb_off_hyst='0' power_at_0='ffffffff' "
                          "power_at_1='FFFFFFFF' dali_child_ct='20' dali_sns=',5,' lbfw0='1FFFFFFFF' lbfwcode0='1' "
                          "lbfwcode1='2' ee_dali_dim_curve='1,2,3,4,5,6,7,8,9,45'",
                          13),
              RVOpenStatus::Success);
    EXPECT_EQ(pmu.m_mapAmbOnHyst, 490u);
    EXPECT_EQ(pmu.m_mapAmbOffHyst, 490u + 4 * 5);
    EXPECT_EQ(pmu.m_powerAt0, 0xFFFFFFFFu);
    EXPECT_EQ(pmu.m_powerAt1, 0xFFFFFFu);
    EXPECT_TRUE(pmu.m_flags & 0x20);
    EXPECT_EQ(pmu.m_daliChildCount, 16);
    EXPECT_EQ(pmu.m_daliChildSN[1], 5u);
    EXPECT_EQ(pmu.m_numLightBars, 1u);
    EXPECT_EQ(pmu.m_EELightBarFWVer[0], 0xFFFFFFFFu);
    EXPECT_EQ(pmu.m_EEDaliDimCurve, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(PMUElement, ModelChecksMergeAndEncryption)
{
    RVModel model;
    RVZone* zone = model.createNewZone();
    ASSERT_NE(zone, nullptr);
    const quint16 zid = zone->m_zoneId;
    zone->m_networkId = "A07";

    auto* first = new TestPMU();
    ASSERT_EQ(readElement(*first, QStringLiteral("uuid='{11111111-2222-3333-4444-555555555555}' sn='5' "
                                                 "map_zone_id='%1' active='0' inactive='0' delay='0' prodcode='0'")
                                      .arg(zid, 4, 16, QLatin1Char('0')),
                          13, &model),
              RVOpenStatus::Success);
    ASSERT_TRUE(model.addPMU(first, zone->m_uuid, true));

    const QString rest = " active='0' inactive='0' delay='0' prodcode='0' map_zone_id='0001'";
    TestPMU sameUuid, sameSn, snZero;
    EXPECT_EQ(readElement(sameUuid, "uuid='{11111111-2222-3333-4444-555555555555}' sn='6'" + rest, 13, &model),
              RVOpenStatus::MergeConflict);
    EXPECT_EQ(readElement(sameSn, "uuid='{21111111-2222-3333-4444-555555555555}' sn='5'" + rest, 13, &model),
              RVOpenStatus::MergeConflict);
    EXPECT_EQ(readElement(snZero, "uuid='{31111111-2222-3333-4444-555555555555}' sn='0'" + rest, 13, &model),
              RVOpenStatus::Success);

    // Merge: incoming zone 0x77 was renumbered to this zone's id.
    fwtest::LogCapture log(1000);
    zone->m_incomingZoneId = 0x77;
    TestPMU merged;
    EXPECT_EQ(readElement(merged, "uuid='{41111111-2222-3333-4444-555555555555}' sn='7' active='0' inactive='0' "
                                  "delay='0' prodcode='0' map_zone_id='0077'",
                          13, &model, true),
              RVOpenStatus::Success);
    EXPECT_EQ(merged.m_zoneId, zid);
    EXPECT_EQ(log.matching("Merging changed pmu zoneId from").size(), 1);
    TestPMU lost;
    EXPECT_EQ(readElement(lost, "uuid='{51111111-2222-3333-4444-555555555555}' sn='8' active='0' inactive='0' "
                                "delay='0' prodcode='0' map_zone_id='0999'",
                          13, &model, true),
              RVOpenStatus::MergeConflict);

    // Encrypted map: an unencrypted zone network is a mismatch; old firmware cannot encrypt.
    model.m_encryptionEnabled = true;
    TestPMU mismatch, noCrypto;
    EXPECT_EQ(readElement(mismatch, "uuid='{61111111-2222-3333-4444-555555555555}' sn='0A000009'" + rest, 13, &model),
              RVOpenStatus::EncryptionMismatch);
    EXPECT_EQ(readElement(noCrypto, "uuid='{71111111-2222-3333-4444-555555555555}' sn='00000009' "
                                    "fwrevdate='010900000000'" + rest,
                          13, &model),
              RVOpenStatus::EncryptionNotSupported);
}
