#include <gtest/gtest.h>

#include <QDomDocument>
#include <QSet>

#include <thread>

#include "fakegateway.h"
#include "gateway_ether.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"

namespace {

// Extended PAN id and channel mask of a network, from the identifier rules.
quint64 panidOf(int group, int freq, bool encrypted)
{
    return 0x0050C2BDAF000000ull + quint64(group - 1) * 256 + quint64(freq) + (encrypted ? 0x8000 : 0);
}

QString hexText(quint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper();
}

QDomElement written(Gateway& g, int version, bool* ok = nullptr)
{
    static QDomDocument doc;
    QDomElement e = doc.createElement(Gateway::getXmlTag());
    const bool result = g.toDomElement(e, version);
    if (ok)
        *ok = result;
    return e;
}

}  // namespace

TEST(GatewayRecord, NetworkAttributesOfEachFormat)
{
    struct Case {
        const char* nwid;
        int version;
        bool ok;
        QString networkid;
        QString panid;   // empty: not written
        QString chmask;
    };
    const Case cases[] = {
        {"A05", 13, true, "A05", "", ""},
        {"C03E", 13, true, "C03E", "", ""},
        {"A05", 7, true, "A05", "", ""},
        {"A05", 6, true, "5", hexText(panidOf(1, 5, false), 16), hexText(1ull << (27 - 5), 8)},
        {"A16", 6, true, "16", hexText(panidOf(1, 16, false), 16), hexText(1ull << (27 - 16), 8)},
        {"Factory Default Network", 6, true, "0", "00000000DECAFBAD", hexText(1ull << (27 - 7), 8)},
        {"C03", 6, false, "", "", ""},
        {"A05", 5, true, "A05", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nwid) + " v" + std::to_string(c.version));
        Gateway_Ether g("10.1.2.3");
        g.m_networkId = c.nwid;
        bool ok = false;
        const QDomElement e = written(g, c.version, &ok);
        EXPECT_EQ(ok, c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(e.attribute("networkid"), c.networkid);
        EXPECT_EQ(e.hasAttribute("panid"), !c.panid.isEmpty());
        EXPECT_EQ(e.attribute("panid"), c.panid);
        EXPECT_EQ(e.attribute("chmask"), c.chmask);
        EXPECT_EQ(e.attribute("type"), "2");
    }
}

TEST(GatewayRecord, FormatSixElementKeepsItsUnknownAttributes)
{
    RVModel model;
    QDomDocument doc;
    QDomElement e = doc.createElement(Gateway::getXmlTag());
    const QString panid = hexText(panidOf(1, 5, false), 16);
    const QString chmask = hexText(1ull << 22, 8);
    e.setAttribute("type", "2");
    e.setAttribute("uuid", QUuid::createUuid().toString());
    e.setAttribute("sn", "00001A2B");
    e.setAttribute("name", "Old");
    e.setAttribute("address", "10.0.0.9");
    e.setAttribute("networkid", "5");
    e.setAttribute("panid", panid);
    e.setAttribute("chmask", chmask);
    e.setAttribute("site_note", "kept");
    e.setAttribute("fwver", "7FFFFFFF");

    Gateway_Ether g("0.0.0.0");
    ASSERT_EQ(g.fromDomElement(e, &model, 6, false), RVOpenStatus::Success);
    EXPECT_EQ(g.m_networkId, "A05");
    EXPECT_EQ(g.m_fwVersion, 0x7FFFFFFFu);
    EXPECT_FALSE(g.m_dhcp);
    ASSERT_NE(model.getRVNetworkByNwid("A05"), nullptr);
    EXPECT_EQ(model.getRVNetworkByNwid("A05")->m_gatewayUuid, g.m_uuid);

    const QDomElement again = written(g, 13);
    EXPECT_EQ(again.attribute("networkid"), "A05");
    EXPECT_EQ(again.attribute("panid"), panid);
    EXPECT_EQ(again.attribute("chmask"), chmask);
    EXPECT_EQ(again.attribute("site_note"), "kept");
    EXPECT_EQ(again.attribute("address"), "10.0.0.9");
    model.purge();
}

TEST(GatewayRecord, EmptyNetworkIdComesFromPanidAndChmask)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        RVModel model;
        QDomDocument doc;
        QDomElement e = doc.createElement(Gateway::getXmlTag());
        e.setAttribute("uuid", QUuid::createUuid().toString());
        e.setAttribute("sn", "1");
        e.setAttribute("networkid", "");
        e.setAttribute("panid", hexText(panidOf(2, 9, encrypted), 16));
        e.setAttribute("chmask", hexText(1ull << (27 - 9), 8));
        Gateway_Ether g("0.0.0.0");
        ASSERT_EQ(g.fromDomElement(e, &model, 13, false), RVOpenStatus::Success);
        EXPECT_EQ(g.m_networkId, encrypted ? "B09E" : "B09");
        model.purge();
    }
}

// Commands of two threads carry their own time-outs; the gateway's default is never touched.
TEST(GatewayTimeout, ThreadsWithDifferentTimeoutsLeaveTheDefault)
{
    fwpeer::FakeGateway gw;
    gw.addUnit(0x71000001);
    gw.script().delay("G", 1, -1);  // keep the two threads' commands overlapping
    ASSERT_EQ(gw.deviceCommandTimeout(), 10000);

    constexpr int rounds = 40;
    auto worker = [&gw](int timeoutMs) {
        const Gateway::DeviceTimeoutScope scope(&gw, timeoutMs);
        for (int i = 0; i < rounds; ++i) {
            QString reply;
            EXPECT_EQ(gw.issuePMUCommand(0x71000001, "G0002", reply, 5, false, true), KXResult::Success);
        }
    };
    std::thread a(worker, 80000);
    std::thread b(worker, 20000);
    a.join();
    b.join();

    EXPECT_EQ(gw.m_deviceCommandTimeout, 10000);
    EXPECT_EQ(gw.deviceCommandTimeout(), 10000);
    QMap<Qt::HANDLE, QSet<int>> byThread;
    for (const auto& c : gw.commands())
        byThread[c.thread].insert(c.timeoutMs);
    ASSERT_EQ(byThread.size(), 2);
    QSet<int> seen;
    for (const QSet<int>& set : byThread) {
        EXPECT_EQ(set.size(), 1);
        seen += set;
    }
    EXPECT_EQ(seen, (QSet<int> {80000, 20000}));
}

TEST(GatewayTimeout, ScopesNestAndIgnoreNoGateway)
{
    fwpeer::FakeGateway gw;
    fwpeer::FakeGateway other;
    {
        const Gateway::DeviceTimeoutScope outer(&gw, 20000);
        {
            const Gateway::DeviceTimeoutScope inner(&gw, 80000);
            const Gateway::DeviceTimeoutScope none(nullptr, 1);
            EXPECT_EQ(gw.deviceCommandTimeout(), 80000);
            EXPECT_EQ(other.deviceCommandTimeout(), 10000);
        }
        EXPECT_EQ(gw.deviceCommandTimeout(), 20000);
    }
    EXPECT_EQ(gw.deviceCommandTimeout(), 10000);
}

TEST(GatewayRecordForm, RefusesSerialZeroAndRecordsTheOutcome)
{
    fwpeer::FakeGateway gw;
    gw.addUnit(0x71000001);
    PMU_Remote zero(0, 0);
    zero.setGateway(&gw);
    QString reply = "untouched";
    EXPECT_EQ(gw.issuePMUCommand(&zero, "G0002", reply, 5, false), KXResult::IllegalSerialNumber);
    EXPECT_TRUE(gw.commands().isEmpty());
    EXPECT_EQ(reply, "untouched");

    PMU_Remote known(0x71000001, 1);
    EXPECT_EQ(gw.issuePMUCommand(&known, "G0002", reply, 5, false), KXResult::Success);
    EXPECT_EQ(reply, "71000001");
    EXPECT_TRUE(known.lastCommandSucceeded());
    ASSERT_EQ(gw.commands().size(), 1);
    EXPECT_TRUE(gw.commands().first().isEmber);  // a serial above 0x3FFFFFF with no version read

    PMU_Remote unknown(0x71000002, 2);
    EXPECT_EQ(gw.issuePMUCommand(&unknown, "G0002", reply, 5, false), KXResult::NoAddressForSerial);
    EXPECT_FALSE(unknown.lastCommandSucceeded());
}
