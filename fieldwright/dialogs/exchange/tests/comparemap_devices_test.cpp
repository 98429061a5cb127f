#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "comparemapdialog.h"
#include "comparemapkit.h"
#include "dialogdriver.h"
#include "gateway_ether.h"
#include "keypad.h"
#include "mbgateway.h"
#include "meter.h"
#include "offsetclock.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "scriptedprompts.h"
#include "sensorgroup.h"
#include "workerkit.h"

using comparekit::box;
using comparekit::cell;
using comparekit::command;
using comparekit::rowOf;
using comparekit::rowsOf;
using comparekit::table;

namespace {

Gateway* gateway(RVModel& model, quint64 sn, const QString& nwid, const QString& address = QString(), bool dhcp = true)
{
    auto* g = new Gateway_Ether(address);
    g->m_sn = sn;
    g->m_networkId = nwid;
    g->m_dhcp = dhcp;
    g->m_prodCode = 48610;  // what the reader gives a gateway without one
    if (!model.addGateway(g)) {
        delete g;
        return nullptr;
    }
    return g;
}

Keypad* keypad(RVModel& model, quint32 id, quint32 sn, const QString& name)
{
    model.createKeypad(id, name, sn, QStringLiteral("10.0.0.40"), QStringLiteral("by the door"));
    return model.m_keypads.last();
}

const QUuid kPowerGateway = QUuid::fromString(QStringLiteral("{0e5e0000-0000-4000-8000-00000000a001}"));

MBGateway* powerGateway(RVModel& model, const QUuid& uuid)
{
    if (!model.getMBGatewayByUUID(uuid))
        model.createMBGateway(uuid);
    return model.getMBGatewayByUUID(uuid);
}

// A meter with what a map needs of it: a meter group and the power gateway it is read through.
Meter* meter(RVModel& model, const QUuid& uuid)
{
    const QString group = QStringLiteral("Meters");
    if (!model.getSensorGroupByName(group))
        model.createSensorGroup(group, 1);
    powerGateway(model, kPowerGateway);
    model.createMeter(uuid);
    Meter* m = model.getMeterByUUID(uuid);
    m->m_groupId = model.getSensorGroupByName(group)->m_id;
    m->m_mbGatewayUuid = kPowerGateway;
    return m;
}

class CompareDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override { open = std::make_unique<RVModel>(); }

    // The dialog over the comparison model as written to a file, after its first run.
    std::unique_ptr<CompareMapDialog> compare()
    {
        const QString path = dir.filePath(QStringLiteral("comparison.map"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(comparekit::mapText(cmp).toUtf8());
        file.close();
        auto dialog = std::make_unique<CompareMapDialog>(path, open.get(), host);
        dialog->show();
        clock.advance(10);
        return dialog;
    }

    void apply(CompareMapDialog& d) { fwtest::DialogDriver(&d).click(QStringLiteral("applyFd_pushButton")); }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    RVModel cmp;
    std::unique_ptr<RVModel> open;
};

}  // namespace

TEST_F(CompareDevicesTest, SerialNumbersAndCodesAreWrittenInTheirOwnForms)
{
    keypad(cmp, 7, 255, QStringLiteral("Entry"));
    Gateway* g = gateway(cmp, 255, QStringLiteral("A01"));
    g->m_prodCode = 255;
    gateway(*open, 255, QStringLiteral("A01"));
    MBGateway* mb = powerGateway(cmp, kPowerGateway);
    mb->m_mapName = QStringLiteral("Power GW");
    mb->m_macAddress = 0x0A0B0C0D0E0Full;
    powerGateway(*open, kPowerGateway)->m_mapName = QStringLiteral("Power GW");
    Meter* m = meter(cmp, QUuid::createUuid());
    m->m_mapName = QStringLiteral("Main feed");
    m->m_EEsn = 1234;
    meter(*open, m->m_uuid)->copy(m);
    open->getMeterByUUID(m->m_uuid)->m_EEsn = 0;

    auto d = compare();
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Keypad")),
              QStringList {QStringLiteral("000000ff|Exists|Does not exist|FdCreateKeypad 000000ff")});
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Gateway")),
              QStringList {QStringLiteral("000000FF|ProdCode=000000ff|ProdCode=0000bde2|PatchGateway 000000FF")});
    EXPECT_EQ(rowsOf(*d, QStringLiteral("MBGateway")),
              QStringList {QStringLiteral("Power GW|MACAddress=0A:0B:0C:0D:0E:0F|MACAddress=00:00:00:00:00:00|"
                                          "PatchMBGateway ") +
                           kPowerGateway.toString(QUuid::WithBraces)});
    EXPECT_EQ(cell(*d, rowOf(*d, QStringLiteral("Meter"), QStringLiteral("Main feed")), 3), QStringLiteral("SN=1234"));
    EXPECT_EQ(cell(*d, rowOf(*d, QStringLiteral("Meter"), QStringLiteral("Main feed")), 4), QStringLiteral("SN=0"));
    // Keypad rows come last.
    EXPECT_EQ(cell(*d, table(*d)->rowCount() - 1, 1), QStringLiteral("Keypad"));
    EXPECT_FALSE(fwtest::saveScreenshot(d.get(), QStringLiteral("comparemap_devices")).isEmpty());
}

TEST_F(CompareDevicesTest, AddressLineFollowsEachSidesDhcpState)
{
    struct Case
    {
        const char* name;
        QString theirAddress;
        bool theirDhcp;
        QString myAddress;
        bool myDhcp;
        QString row;  // empty: no gateway row
    };
    const Case cases[] = {
        {"both DHCP, stored texts differ", QStringLiteral("10.0.0.7"), true, QStringLiteral("10.0.0.9"), true,
         QStringLiteral("IP Addr.=DHCP|IP Addr.=DHCP")},
        {"DHCP against static", QString(), true, QStringLiteral("10.1.1.5"), false,
         QStringLiteral("IP Addr.=DHCP|IP Addr.=10.1.1.5")},
        {"both static, other address", QStringLiteral("10.1.1.6"), false, QStringLiteral("10.1.1.5"), false,
         QStringLiteral("IP Addr.=10.1.1.6|IP Addr.=10.1.1.5")},
        {"both static, same address", QStringLiteral("10.1.1.5"), false, QStringLiteral("10.1.1.5"), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cmp.purge();
        open = std::make_unique<RVModel>();
        gateway(cmp, 0x41, QStringLiteral("A01"), c.theirAddress, c.theirDhcp);
        gateway(*open, 0x41, QStringLiteral("A01"), c.myAddress, c.myDhcp);
        auto d = compare();
        const QStringList rows = rowsOf(*d, QStringLiteral("Gateway"));
        if (c.row.isEmpty()) {
            EXPECT_TRUE(rows.isEmpty()) << rows.join(QLatin1Char(';')).toStdString();
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0], QStringLiteral("00000041|") + c.row + QStringLiteral("|PatchGateway 00000041"));
    }
}

TEST_F(CompareDevicesTest, SecondGatewayOnANewNetworkIsRefusedNamingTheFirst)
{
    gateway(cmp, 0x51, QStringLiteral("C07"));
    ASSERT_EQ(open->getRVNetworkByNwid(QStringLiteral("C07")), nullptr);
    auto d = compare();
    // A map file holds one gateway a network (the reader refuses a second), so
    // the second joins the comparison model directly and the step runs again.
    ASSERT_NE(gateway(*d->comparisonModel(), 0x52, QStringLiteral("C07")), nullptr);
    d->populateGatewayItems();
    ASSERT_EQ(rowsOf(*d, QStringLiteral("Gateway")),
              (QStringList {QStringLiteral("00000051|Exists|Does not exist|FdCreateGateway 00000051"),
                            QStringLiteral("00000051|Exists|Does not exist|FdCreateGateway 00000051"),
                            QStringLiteral("00000052|Exists|Does not exist|FdCreateGateway 00000052")}));
    box(*d, 1)->setChecked(false);
    apply(*d);

    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].title, QStringLiteral("Error"));
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("The current map already has a gateway (00000051) on network C07, so "
                                                    "we are skipping creating a gateway (00000052)"));
    EXPECT_NE(open->getRVNetworkByNwid(QStringLiteral("C07")), nullptr);
    EXPECT_NE(open->getGatewayBySN(0x51), nullptr);
    EXPECT_EQ(open->getGatewayBySN(0x52), nullptr);
    EXPECT_EQ(open->m_gateways.size(), 1);
}

TEST_F(CompareDevicesTest, MetersKeepTheirOwnPhasesAndCreatedOnesHaveOne)
{
    Meter* same = meter(cmp, QUuid::createUuid());
    same->m_mapName = QStringLiteral("Same");
    same->m_phases = 3;
    meter(*open, same->m_uuid)->copy(same);  // copy leaves the phases at 1
    Meter* created = meter(cmp, QUuid::createUuid());
    created->m_mapName = QStringLiteral("Three phase");
    created->m_phases = 3;
    created->m_EEsn = 77;
    auto d = compare();
    ASSERT_EQ(d->comparisonModel()->getMeterByUUID(same->m_uuid)->m_phases, 3);
    EXPECT_EQ(rowsOf(*d, QStringLiteral("Meter")),
              QStringList {QStringLiteral("Three phase|Exists|Does not exist|FdCreateMeter ") +
                           created->m_uuid.toString(QUuid::WithBraces)});
    apply(*d);

    // Read back from the saved map.
    RVModel saved;
    const QString path = dir.filePath(QStringLiteral("saved.map"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(comparekit::mapText(*open).toUtf8());
    file.close();
    ASSERT_EQ(int(saved.open(path, false)), 0);
    Meter* back = saved.getMeterByUUID(created->m_uuid);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_phases, 1);
    EXPECT_EQ(back->m_EEsn, 77u);
    EXPECT_NE(open->getMeterByUUID(created->m_uuid), d->comparisonModel()->getMeterByUUID(created->m_uuid));
}

TEST_F(CompareDevicesTest, CreatedKeypadCarriesItsIdAndAnOpenOnlyKeypadIsLeftAlone)
{
    keypad(cmp, 9, 0x1001, QStringLiteral("New"));
    keypad(*open, 9, 0x2002, QStringLiteral("Old"));  // holds the id the created one brings
    keypad(*open, 3, 0x3003, QStringLiteral("Only here"));
    Keypad* moved = keypad(cmp, 4, 0x4004, QStringLiteral("Moved"));
    moved->setX(12.5);
    keypad(*open, 5, 0x4004, QStringLiteral("Moved"))->setX(3);
    auto d = compare();
    const int absent = rowOf(*d, QStringLiteral("Keypad"), QStringLiteral("00003003"));
    ASSERT_GE(absent, 0);
    EXPECT_EQ(box(*d, absent), nullptr);
    EXPECT_EQ(cell(*d, absent, 3), QStringLiteral("Does not exist"));
    EXPECT_EQ(cell(*d, rowOf(*d, QStringLiteral("Keypad"), QStringLiteral("00004004")), 3), QStringLiteral("X=12.5"));
    apply(*d);

    Keypad* created = open->getKeypadBySN(0x1001);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_id, 9u);
    EXPECT_EQ(created->m_name, QStringLiteral("New"));
    EXPECT_NE(created, d->comparisonModel()->getKeypadBySN(0x1001));
    Keypad* kept = open->getKeypadBySN(0x3003);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_name, QStringLiteral("Only here"));
    EXPECT_EQ(open->getKeypadBySN(0x4004)->x(), 12.5);
    EXPECT_EQ(open->getKeypadBySN(0x4004)->m_id, 4u);
}

TEST_F(CompareDevicesTest, CreatedGatewayBelongsToTheOpenMapThroughReloadsAndTheDialogsEnd)
{
    gateway(cmp, 0x61, QStringLiteral("B02"));
    keypad(*open, 1, 0x71, QStringLiteral("Only here"));  // a row that stays, so Filter stays enabled
    auto d = compare();
    apply(*d);
    Gateway* g = open->getGatewayBySN(0x61);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(d->comparisonModel()->getGatewayBySN(0x61), nullptr);
    int destroyed = 0;
    QObject::connect(g, &QObject::destroyed, [&destroyed] { ++destroyed; });

    for (int i = 0; i < 2; ++i) {
        comparekit::answerFilter(true);
        fwtest::DialogDriver(d.get()).click(QStringLiteral("filter_pushButton"));
    }
    // The reloaded comparison model holds a record of its own again.
    EXPECT_NE(d->comparisonModel()->getGatewayBySN(0x61), g);
    d.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(open->getGatewayBySN(0x61), g);
    open->purge();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(open->m_gateways.isEmpty());
}
