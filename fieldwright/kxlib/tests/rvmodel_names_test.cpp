#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtGlobal>

#include "gateway_ether.h"
#include "group.h"
#include "rvmodel.h"
#include "rvroom.h"
#include "rvzone.h"
#include "testpmu.h"

namespace {

QStringList g_log;

void capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_log << msg;
}

class RVModelNames : public ::testing::Test
{
protected:
    void SetUp() override { m.purge(); }
    void TearDown() override
    {
        m.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RVZone* zoneWithId(quint16 id, const QString& name = QString())
    {
        auto* z = new RVZone();
        z->m_zoneId = id;
        z->m_name = name;
        m.m_zones.append(z);
        return z;
    }

    RVModel m;
};

}  // namespace

TEST_F(RVModelNames, UniqueZoneId)
{
    bool ok = false;
    EXPECT_EQ(m.getUniqueZoneId(ok), 1);
    EXPECT_TRUE(ok);

    RVZone* one = zoneWithId(1);
    zoneWithId(2);
    zoneWithId(4);
    EXPECT_EQ(m.getUniqueZoneId(ok), 3);
    EXPECT_TRUE(ok);
    m.m_zones.removeAll(one);
    delete one;
    EXPECT_EQ(m.getUniqueZoneId(ok), 1);
    EXPECT_TRUE(ok);

    m.purge();
    for (quint32 id = 1; id <= 32767; ++id)
        zoneWithId(quint16(id));
    g_log.clear();
    const auto prev = qInstallMessageHandler(capture);
    const int level = g_kxlibDebugLevel;
    g_kxlibDebugLevel = 700;
    const quint16 id = m.getUniqueZoneId(ok);
    g_kxlibDebugLevel = level;
    qInstallMessageHandler(prev);
    EXPECT_EQ(id, 32768);
    EXPECT_FALSE(ok);
    ASSERT_EQ(g_log.size(), 1);
    EXPECT_TRUE(g_log[0].contains("Bug! Somehow the id got as high as HIGHEST_VALID_ZONE_ID (32768)"));
}

TEST_F(RVModelNames, UniquePMUName)
{
    QUuid zone;
    m.createRVZone(zone);
    EXPECT_EQ(m.uniquePMUName(), "KX 0001");
    struct Case
    {
        QStringList names;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {{"KX 0003", "KX 17", "Hall"}, "", "KX 0018"},
        {{"KX 0003"}, "12345678", "KX 12345678"},
        {{"KX 12344"}, "", "KX 12345"},
        {{"kx 0009", "KX 0009a", "KX 0002"}, "", "KX 0003"},
        {{"KX 99999999999"}, "", "KX 0001"},
        {{"KX 2147483647"}, "", "KX 2147483648"},
    };
    quint64 sn = 1;
    for (const Case& c : cases) {
        m.purge();
        m.createRVZone(zone);
        for (const QString& n : c.names)
            m.addPMU(new TestPMU(sn++, n), zone);
        EXPECT_EQ(m.uniquePMUName(c.text), c.expected) << c.names.join(",").toStdString();
    }
}

TEST_F(RVModelNames, DuplicateNames)
{
    RVZone* lobby = zoneWithId(1, "Lobby");
    QUuid zone = lobby->m_uuid;
    auto* a = new TestPMU(0x10, "Desk");
    m.addPMU(a, zone);
    auto* g2 = new Gateway_Ether("127.0.0.1");
    g2->m_name = "North";
    g2->m_sn = 1;
    m.m_gateways.append(g2);
    auto* g2b = new Gateway_Ether("127.0.0.2");
    g2b->m_sn = 2;
    m.m_gateways.append(g2b);
    auto* usb = new Gateway_Ether("COM1");
    usb->m_type = Gateway::TypeUSBEmber;
    m.m_gateways.append(usb);
    QUuid roomUuid;
    m.createRVRoom(roomUuid);
    RVRoom* room = m.getRVRoombyUUID(roomUuid);
    room->m_name = "Office";
    m.createSensorGroup("Meters", 1);
    m.createGroup(1, "Floor");

    struct Case
    {
        const char* what;
        QString name;
        const void* self;
        quint64 sn;
        int kind;
        bool expected;
    };
    const Case cases[] = {
        {"zone other case", "LOBBY", nullptr, 0, 1, true},
        {"zone itself", "LOBBY", lobby, 0, 1, false},
        {"zone trailing blank", "Lobby ", nullptr, 0, 1, false},
        {"fixture name", "desk", nullptr, 0, 0, true},
        {"fixture same sn", "Desk", nullptr, 0x10, 0, false},
        {"fixture itself", "Desk", a, 0, 0, false},
        {"gateway address", "127.0.0.1", nullptr, 0, 3, true},
        {"gateway name is not compared", "North", nullptr, 0, 3, false},
        {"gateway same sn", "127.0.0.1", nullptr, 1, 3, false},
        {"gateway usb kind never clashes", "COM1", nullptr, 0, 3, false},
        {"room", "OFFICE", nullptr, 0, 4, true},
        {"room itself", "Office", room, 0, 4, false},
        {"sensor group", "meters", nullptr, 0, 9, true},
        {"group", "FLOOR", nullptr, 0, 10, true},
        {"root group", "root group", nullptr, 0, 10, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.isDuplicateName(c.name, c.self, c.sn, c.kind), c.expected) << c.what;
    for (int kind : {2, 5, 6, 7, 8, 11})
        EXPECT_FALSE(m.isDuplicateName("Lobby", nullptr, 0, kind)) << kind;
}

// Names count on until free: never a name that is taken.
TEST_F(RVModelNames, DisambiguateName)
{
    struct Case
    {
        QStringList zones;
        QString name;
        bool ok;
        QString expected;
    };
    const Case cases[] = {
        {{"Lobby"}, "Lobby", true, "Lobby #2"},
        {{"Lobby", "Lobby #2"}, "Lobby", true, "Lobby #3"},
        {{"Lobby", "Lobby #2", "lobby #3"}, "Lobby", true, "Lobby #4"},
        {{"Lobby #2"}, "Lobby #2", true, "Lobby #3"},
        {{"Lobby #2", "Lobby #3", "Lobby #4"}, "Lobby #2", true, "Lobby #5"},
        {{"Room#7"}, "Room#7", true, "Room#8"},
        {{"Hall"}, "Office", true, "Office"},
        {{"Lobby #99999999999"}, "Lobby #99999999999", false, "Lobby #99999999999"},
    };
    quint16 id = 1;
    for (const Case& c : cases) {
        m.purge();
        for (const QString& z : c.zones)
            zoneWithId(id++, z);
        QString name = c.name;
        EXPECT_EQ(m.disambiguateName(name, nullptr, 1), c.ok) << c.name.toStdString();
        EXPECT_EQ(name, c.expected) << c.name.toStdString();
        if (c.ok) {
            EXPECT_FALSE(m.isDuplicateName(name, nullptr, 0, 1)) << name.toStdString();
        }
    }
}

TEST_F(RVModelNames, Colours)
{
    QColor c;
    RVZone z;
    z.m_zoneId = 10;
    m.getColorForZone(&z, c);
    EXPECT_EQ(c.rgba(), 0xFFCCD7FCu);
    z.m_zoneId = 9;
    m.getColorForZone(&z, c);
    EXPECT_EQ(c.rgba(), 0xFFCBFBF7u);
    const QRgb table[9] = {0xFFCBFBF7, 0xFFCCD7FC, 0xFFE9CBFC, 0xFFEFFCCA, 0xFFCBFCCF,
                           0xFFFCE0CB, 0xFFCBECFC, 0xFFD4CBFD, 0xFFFCCCCB};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(RVModel::s_colorArray[i].rgba(), table[i]) << i;

    TestPMU lost;
    lost.m_zoneId = 65535;
    QColor keep(1, 2, 3);
    EXPECT_FALSE(m.getColorForPMU(&lost, keep));
    EXPECT_EQ(keep, QColor(1, 2, 3));
    zoneWithId(4);
    lost.m_zoneId = 4;
    EXPECT_TRUE(m.getColorForPMU(&lost, keep));
    EXPECT_EQ(keep.rgba(), 0xFFCBFCCFu);
}

TEST_F(RVModelNames, ChildrenOfGroups)
{
    // 0 root; 1, 2 under root; 3 under 1; 4 under 3; 5 and 6 point at each other.
    m.createGroup(1, "A");
    m.createGroup(2, "B");
    m.createGroup(3, "C");
    m.createGroup(4, "D");
    m.createGroup(5, "E");
    m.createGroup(6, "F");
    m.getGroupByID(3)->m_parentId = 1;
    m.getGroupByID(4)->m_parentId = 3;
    m.getGroupByID(5)->m_parentId = 6;
    m.getGroupByID(6)->m_parentId = 5;

    struct Case
    {
        quint16 id;
        QList<quint16> before;
        int result;
        QList<quint16> after;
    };
    const Case cases[] = {
        {0, {}, 5, {0, 1, 3, 4, 2}},
        {1, {}, 2, {3, 4}},
        {4, {9}, 1, {9}},
        {5, {}, 2, {6, 5}},
        {42, {7}, -1, {7}},
    };
    for (const Case& c : cases) {
        QList<quint16> list = c.before;
        EXPECT_EQ(m.getAllChildrenOfGroup(c.id, list), c.result) << c.id;
        EXPECT_EQ(list, c.after) << c.id;
    }
}

TEST_F(RVModelNames, OpenStatusTexts)
{
    const QString texts[] = {"Success", "Cannot Open", "Invalid XML", "Future Version", "Content Error",
                             "Merge Conflict", "Ignore Item", "Merge: Exists", "Unknown Content", "Bad Reference",
                             "Encryption not supported", "Encryption mismatch"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(RVModel::convertOpenStatusToErrStr(i), texts[i]);
    EXPECT_EQ(RVModel::convertOpenStatusToErrStr(-1), "Unknown");
    EXPECT_EQ(RVModel::convertOpenStatusToErrStr(12), "Unknown");
}
