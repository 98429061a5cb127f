#include <gtest/gtest.h>

#include <QCoreApplication>

#include "elementio.h"
#include "logcapture.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"

using fwtest::parseElement;
using fwtest::writeRecord;

namespace {

class ZoneRecord : public ::testing::Test
{
protected:
    void SetUp() override { m.purge(); }
    void TearDown() override
    {
        m.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RVOpenStatus read(RVZone& z, const QString& xml, int version = 13, bool merge = false)
    {
        fwtest::Element e = parseElement(xml);
        return z.fromDomElement(e.el, &m, version, merge);
    }

    // A zone element with every attribute but the ones the case names.
    static QString element(const QString& extra, const QString& zoneId = "0007")
    {
        return "<RVZone zone_id='" + zoneId + "' name='Hall' networkid='A01' expanded='0' " + extra + "/>";
    }

    RVModel m;
};

TEST_F(ZoneRecord, NewZoneWrittenForms)
{
    RVZone z;
    fwtest::Element e = writeRecord(z);
    EXPECT_EQ(e.el.attribute("uuid"), z.m_uuid.toString());
    EXPECT_EQ(e.el.attribute("zone_id"), "0000");
    EXPECT_EQ(e.el.attribute("networkid"), "A01");
    EXPECT_EQ(e.el.attribute("flags"), "16");
    EXPECT_EQ(e.el.attribute("temp"), "65535");
    EXPECT_EQ(e.el.attribute("expanded"), "0");
    EXPECT_EQ(e.el.attribute("rampUpSpeed"), "0");
    EXPECT_EQ(e.el.attribute("rampDownSpeed"), "0");
    EXPECT_EQ(e.el.attribute("rule_uuid"), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_FALSE(e.el.hasAttribute("room_uuid"));
}

TEST_F(ZoneRecord, RoundTripKeepsEveryField)
{
    RVZone z;
    z.m_zoneId = 0x7FFF;
    z.m_name = "Loading dock";
    z.m_description = "door 4";
    z.m_ruleUuid = QUuid::createUuid();
    z.m_roomUuid = QUuid::createUuid();
    z.m_expanded = true;
    z.m_flags = 1 | 4;
    z.m_networkId = "Z12E";
    z.m_rampUpSpeed = 3;
    z.m_rampDownSpeed = 4000000000u;
    z.setTemperature(2);
    fwtest::Element e = writeRecord(z);
    EXPECT_EQ(e.el.attribute("zone_id"), "7FFF");
    EXPECT_EQ(e.el.attribute("expanded"), "1");

    RVZone back;
    ASSERT_EQ(back.fromDomElement(e.el, &m, 13, false), kxopenstatus::Success);
    EXPECT_EQ(back.m_uuid, z.m_uuid);
    EXPECT_EQ(back.m_zoneId, z.m_zoneId);
    EXPECT_EQ(back.m_name, z.m_name);
    EXPECT_EQ(back.m_description, z.m_description);
    EXPECT_EQ(back.m_ruleUuid, z.m_ruleUuid);
    EXPECT_EQ(back.m_roomUuid, z.m_roomUuid);
    EXPECT_TRUE(back.m_expanded);
    EXPECT_EQ(back.m_flags, 5u);
    EXPECT_EQ(back.m_networkId, "Z12E");
    EXPECT_EQ(back.m_rampUpSpeed, 3u);
    EXPECT_EQ(back.m_rampDownSpeed, 4000000000u);
    EXPECT_EQ(back.m_temperature, 2);
    EXPECT_EQ(back.numUnknownAttributes(), 0);
    // Its network came into the map with it.
    EXPECT_NE(m.getRVNetworkByNwid("Z12E"), nullptr);
}

TEST_F(ZoneRecord, AttributeRulesByVersion)
{
    struct Case
    {
        QString xml;
        int version;
        RVOpenStatus status;
        quint16 zoneId;
        quint32 flags;
        bool expanded;
    } cases[] = {
        {element("", "a"), 13, kxopenstatus::Success, 10, 16, false},
        {element("", "12345"), 13, kxopenstatus::Success, 0x2345, 16, false},
        {"<RVZone name='x' networkid='A01' expanded='0'/>", 13, kxopenstatus::ContentError, 0, 0, false},
        {element("", "xyz"), 13, kxopenstatus::ContentError, 0, 0, false},
        {element("flags='0'"), 7, kxopenstatus::Success, 7, 16, false},
        {element("flags='0'"), 8, kxopenstatus::Success, 7, 0, false},
        {element("flags='2'"), 7, kxopenstatus::Success, 7, 18, false},
        {element("flags='2.5'"), 13, kxopenstatus::ContentError, 0, 0, false},
        {"<RVZone zone_id='1' networkid='A01' expanded='5'/>", 13, kxopenstatus::Success, 1, 16, true},
        {"<RVZone zone_id='1' networkid='A01'/>", 13, kxopenstatus::ContentError, 0, 0, false},
        {"<RVZone zone_id='1' pan_id='0050C2BDAF000001' chmask='4000000'/>", 3, kxopenstatus::ContentError, 0, 0,
         false},
        {"<RVZone zone_id='1' pan_id='0050C2BDAF000001' chmask='4000000'/>", 2, kxopenstatus::Success, 1, 16, false},
        {element("rampUpSpeed='-1'"), 13, kxopenstatus::ContentError, 0, 0, false},
        {element("rampDownSpeed='4294967296'"), 13, kxopenstatus::ContentError, 0, 0, false},
        {element("temp='x'"), 13, kxopenstatus::ContentError, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString() + " v" + std::to_string(c.version));
        RVZone z;
        ASSERT_EQ(read(z, c.xml, c.version), c.status);
        if (c.status != kxopenstatus::Success)
            continue;
        EXPECT_EQ(z.m_zoneId, c.zoneId);
        EXPECT_EQ(z.m_flags, c.flags);
        EXPECT_EQ(z.m_expanded, c.expanded);
    }
}

TEST_F(ZoneRecord, NetworkOfTheZone)
{
    // Version 6: the network comes from the PAN id and channel mask.
    const quint64 panid = RVNetwork::panidFromNwid("C09E");
    const quint64 chmask = RVNetwork::chmaskFromNwid("C09E");
    RVZone old;
    ASSERT_EQ(read(old,
                   QStringLiteral("<RVZone zone_id='2' expanded='0' pan_id='%1' chmask='%2' networkid='B01'/>")
                       .arg(panid, 0, 16)
                       .arg(chmask, 0, 16),
                   6),
              kxopenstatus::Success);
    EXPECT_EQ(old.m_networkId, "C09E");
    EXPECT_NE(m.getRVNetworkByNwid("C09E"), nullptr);

    struct Case
    {
        QString xml;
        int version;
        RVOpenStatus status;
        QString nwid;
    } cases[] = {
        {"<RVZone zone_id='3' expanded='0' pan_id='DECAFBAD' chmask='100000'/>", 6, kxopenstatus::Success,
         "Factory Default Network"},
        {"<RVZone zone_id='3' expanded='0' pan_id='1234' chmask='100000'/>", 6, kxopenstatus::ContentError, ""},
        {"<RVZone zone_id='3' expanded='0' chmask='100000'/>", 6, kxopenstatus::ContentError, ""},
        {"<RVZone zone_id='3' expanded='0' networkid='5'/>", 7, kxopenstatus::Success, "A05"},
        {"<RVZone zone_id='3' expanded='0' networkid='0'/>", 7, kxopenstatus::Success, "Factory Default Network"},
        {"<RVZone zone_id='3' expanded='0' networkid='Q05'/>", 7, kxopenstatus::ContentError, ""},
        {"<RVZone zone_id='3' expanded='0'/>", 7, kxopenstatus::ContentError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        RVZone z;
        ASSERT_EQ(read(z, c.xml, c.version), c.status);
        if (c.status == kxopenstatus::Success) {
            EXPECT_EQ(z.m_networkId, c.nwid);
        }
    }
}

TEST_F(ZoneRecord, NamesAreCutAndMadeUnique)
{
    QUuid uuid;
    ASSERT_TRUE(m.createRVZone(uuid));
    m.getRVZonebyUUID(uuid)->m_name = "Hall";
    RVZone z;
    ASSERT_EQ(read(z, element("")), kxopenstatus::Success);
    EXPECT_EQ(z.m_name, "Hall #2");

    RVZone longName;
    ASSERT_EQ(read(longName, "<RVZone zone_id='9' expanded='0' networkid='A01' name='" + QString(40, 'n') + "'/>"),
              kxopenstatus::Success);
    EXPECT_EQ(longName.m_name, QString(32, 'n'));
}

TEST_F(ZoneRecord, ReadingRenamesTheZonesRule)
{
    QUuid uuid;
    ASSERT_TRUE(m.createRVZone(uuid));
    RVRule* rule = m.getRVRulebyUUID(m.getRVZonebyUUID(uuid)->m_ruleUuid);
    ASSERT_NE(rule, nullptr);
    RVZone z;
    ASSERT_EQ(read(z, element("rule_uuid='" + rule->m_uuid.toString() + "'")), kxopenstatus::Success);
    EXPECT_EQ(rule->m_name, "Default rule for Hall");
}

TEST_F(ZoneRecord, ExistingUuidIsSkippedAndItsIdNoted)
{
    QUuid uuid;
    ASSERT_TRUE(m.createRVZone(uuid));
    fwtest::LogCapture log(300);
    for (bool merge : {false, true}) {
        RVZone z;
        EXPECT_EQ(read(z, element("uuid='" + uuid.toString() + "'", "10005"), 13, merge), kxopenstatus::MergeExists);
    }
    EXPECT_EQ(m.m_mergeSkippedZoneIds, (QList<quint64>{0x10005, 0x10005}));
    EXPECT_EQ(log.matching("Skipping merge of existing zone").size(), 2);
}

TEST_F(ZoneRecord, MergeRenumbersAClashingZone)
{
    // The open map holds zones 1 and 2; the merged file brings its own zone 2.
    QUuid a, b;
    ASSERT_TRUE(m.createRVZone(a));
    ASSERT_TRUE(m.createRVZone(b));
    ASSERT_EQ(m.getRVZonebyUUID(b)->m_zoneId, 2);

    fwtest::LogCapture log(100);
    auto* incoming = new RVZone();
    ASSERT_EQ(read(*incoming, element("", "0002"), 13, true), kxopenstatus::Success);
    EXPECT_EQ(incoming->m_incomingZoneId, 2);
    EXPECT_EQ(incoming->m_zoneId, 3);
    EXPECT_EQ(log.matching("Merging changed incoming zone from id").size(), 1);
    m.m_zones.append(incoming);

    // Opened rather than merged, the same id is kept as it stands.
    const QString fresh = "uuid='" + QUuid::createUuid().toString() + "'";
    RVZone opened;
    ASSERT_EQ(read(opened, element(fresh, "0002"), 13, false), kxopenstatus::Success);
    EXPECT_EQ(opened.m_zoneId, 2);
    EXPECT_EQ(opened.m_incomingZoneId, 0);
    // A free id is not renumbered in a merge either.
    RVZone free;
    ASSERT_EQ(read(free, element(fresh, "0009"), 13, true), kxopenstatus::Success);
    EXPECT_EQ(free.m_zoneId, 9);
    EXPECT_EQ(free.m_incomingZoneId, 0);
}

TEST_F(ZoneRecord, TemperatureTakesOnlyItsThreeValues)
{
    fwtest::LogCapture log(900);
    RVZone z;
    ASSERT_EQ(read(z, element("temp='3'")), kxopenstatus::Success);
    EXPECT_EQ(z.m_temperature, 65535);
    EXPECT_EQ(log.matching("Illegal temp for zone").size(), 1);
    RVZone w;
    ASSERT_EQ(read(w, element("temp='2'")), kxopenstatus::Success);
    EXPECT_EQ(w.m_temperature, 2);
    EXPECT_EQ(log.matching("New temp for zone").size(), 1);
}

}  // namespace
