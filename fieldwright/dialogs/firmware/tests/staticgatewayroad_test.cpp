// The firmware update's and the push wizard's road over the map's static Ethernet gateways, the
// gateway module slow to answer: the window goes on while the gateway connects, a close is taken
// at once, and the gateway connected is then used as before.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTableWidget>
#include <QTextEdit>

#include <bit>
#include <memory>

#include "dialogdriver.h"
#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "fakegateway.h"
#include "firmwaresite.h"
#include "gapmeter.h"
#include "kxgn.h"
#include "kxworker.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "pushwizard.h"
#include "pushwizardglobals.h"
#include "pushwupdatepage.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "updatedlg.h"
#include "updatedlg_form.h"
#include "updatekit.h"
#include "workerkit.h"

namespace {

constexpr quint32 kGatewaySn = 0x00ABCDEF;
constexpr quint32 kFixtureSn = 0x0A4400C1;

class StaticGatewayRoadTest : public fwtest::FirmwareSite
{
protected:
    void SetUp() override
    {
        FirmwareSite::SetUp();
        clock.setFastPause(true);
        clock.setStepPerPause(100);
        KXGN::setPortForTests(module.udpPort());
        DiscoveryAgent::setGatewayMaker({});  // the map's gateway asked its port, a real module
        DiscoveryAgent::setPortLister([] { return QList<DiscoveryAgent::UsbPort> {}; });
        module.setSerialNumber(kGatewaySn);
        module.core().addNetwork({RVNetwork::panidFromNwid(QStringLiteral("A01")), 0x0100,
                                  quint8(std::countr_zero(RVNetwork::chmaskFromNwid(QStringLiteral("A01")))), -50});
        fwpeer::FixtureUnit& unit = module.core().addFixture(kFixtureSn, quint16(kFixtureSn & 0xFFFF));
        unit.setRegister(0x1D, "00");
        unit.setRegister(0x41, QStringLiteral("00000010"));
        unit.setVersionAfterBootload(0x020205);

        auto* rule = new RVRule();
        rule->m_activeLevel = 100;
        rule->m_inactiveLevel = 1;
        model.m_rules.append(rule);
        auto* n = new RVNetwork();
        RVNetwork::groupAndFreqFromNwid(QStringLiteral("A01"), &n->m_groupNumber, &n->m_freqIndex, &n->m_encrypted);
        auto* record = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, QStringLiteral("A01"));
        record->m_sn = kGatewaySn;
        record->m_address = fwpeer::EtherModulePeer::address();
        record->m_dhcp = false;
        model.m_gateways.append(record);
        n->m_gatewayUuid = record->m_uuid;
        model.m_networks.append(n);
        RVZone* z = model.createNewZone();
        z->m_ruleUuid = rule->m_uuid;
        z->m_networkId = QStringLiteral("A01");
        z->m_name = QStringLiteral("Zone A01");
        auto* p = new PMU_Remote(kFixtureSn, kFixtureSn & 0xFFFF);
        p->m_zoneId = z->m_zoneId;
        p->m_networkId = z->m_networkId;
        p->m_mapName = QStringLiteral("Fixture c1");
        p->m_EEpicFwCode = 0x10;
        p->m_EEfwRevDate = 0x02011E000000ull;
        p->m_EEprodCode = 0x00030107;
        p->prodCodeWasUpdated();
        model.m_pmus.append(p);
    }
    void TearDown() override
    {
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        DiscoveryAgent::setPortLister({});
        KXGN::setPortForTests(KXGN::s_port);
        g_pushw_pmuList.clear();
        g_pushw_failedPmuList.clear();
        FirmwareSite::TearDown();
    }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    fwpeer::EtherModulePeer module;
    RVModel model;
};

// One road through one dialog: how it starts, whether its workers run, its log, its end.
struct Road
{
    std::function<QWidget*()> open;  // shown, the static connection under way or about to be
    std::function<bool()> working;   // a worker of the run is out on the gateway
    std::function<QString()> log;
    std::function<bool()> finished;
};

}  // namespace

// The module acknowledges the gateway's wireless reset only at its second try. Open: the window's
// 50 ms timer never more than 250 ms late until the run's worker is out, the gateway then carrying
// the run to its end as before. Closed while the gateway connects: the window goes at once, no
// worker starts, and the connection made ends (the module keeps no client).
TEST_F(StaticGatewayRoadTest, ASlowStaticGatewayLeavesTheWindowFreeAndACloseIsTakenAtOnce)
{
    std::unique_ptr<UpdateDlg> update;
    std::unique_ptr<PushWizard> push;
    const Road updateRoad {[&]() -> QWidget* {
                               QList<QUuid> none;
                               update = std::make_unique<UpdateDlg>(&model, none);
                               update->show();
                               updatetest::updateEveryNode(*update, prompts, true, false);
                               fwtest::moveClock(clock, 0);
                               return update.get();
                           },
                           [&] { return !update->m_threads.isEmpty(); },
                           [&] { return update->ui()->update_log_textEdit->toPlainText(); },
                           [&] { return update->ui()->update_done_pushButton->isEnabled() && update->m_threads.isEmpty(); }};
    const Road pushRoad {[&]() -> QWidget* {
                             push = std::make_unique<PushWizard>(&model, PushWizard::SYNC);
                             push->show();
                             fwtest::DialogDriver(push.get()).find<QTableWidget>("light_tableWidget")->selectAll();
                             EXPECT_EQ(g_pushw_pmuList.size(), 1);
                             QAbstractButton* next = push->button(QWizard::NextButton);
                             EXPECT_TRUE(next && next->isEnabled());
                             if (next)
                                 next->click();
                             return push.get();
                         },
                         [&] { return !push->updatePage()->workers().isEmpty(); },
                         [&] { return fwtest::DialogDriver(push.get()).find<QTextEdit>("update_log_textEdit")->toPlainText(); },
                         [&] { return push->updatePage()->isComplete() && push->updatePage()->workers().isEmpty(); }};
    const struct
    {
        const char* name;
        const Road& road;
        bool closed;
        const char* used;  // the log's line of the run over the gateway
    } cases[] = {
        // Closed first: a sync that ran leaves its fixture off the wizard's list.
        {"update firmware, closed", updateRoad, true, nullptr},
        {"update firmware", updateRoad, false, "Ethernet Gateway 00abcdef at 127.0.0.1 on A01"},
        {"push wizard, closed", pushRoad, true, nullptr},
        {"push wizard", pushRoad, false, "Connecting to static gateways"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module.ignoreWirelessResets(1);
        const int resets = module.wirelessResets();
        // The clock moves on only while the module leaves the first reset unanswered: its wait
        // runs out at its bound, and what the module answers is awaited as it stands.
        const auto pumpMovingWhileUnanswered = [&](const std::function<bool()>& done, int ms) {
            return fwtest::pumpUntil(
                [&] {
                    if (!done() && module.wirelessResets() == resets + 1)
                        clock.advance(25);
                    return done();
                },
                ms);
        };
        fwtest::GapMeter gaps;
        QWidget* window = c.road.open();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return module.wirelessResets() > resets; }, 20000));
        EXPECT_FALSE(c.road.working());
        if (c.closed) {
            window->close();
            EXPECT_FALSE(window->isVisible());
            gaps.stop();
            EXPECT_LE(gaps.longestMissMs(), 250);
            ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
            fwtest::moveClock(clock, 1000);
            EXPECT_FALSE(c.road.working());
            EXPECT_FALSE(c.road.log().contains(QStringLiteral("Ethernet Gateway"))) << qPrintable(c.road.log());
            EXPECT_TRUE(fwtest::pumpUntil([&] { return !module.hasClient(); }, 20000));
        } else {
            ASSERT_TRUE(pumpMovingWhileUnanswered([&] { return c.road.working(); }, 30000)) << qPrintable(c.road.log());
            gaps.stop();
            EXPECT_LE(gaps.longestMissMs(), 250);
            ASSERT_TRUE(fwtest::moveClockUntil(clock, c.road.finished, 100, 60000)) << qPrintable(c.road.log());
            EXPECT_TRUE(c.road.log().contains(QString::fromLatin1(c.used))) << qPrintable(c.road.log());
            EXPECT_TRUE(c.road.log().contains(QStringLiteral("Finished"))) << qPrintable(c.road.log());
        }
        update.reset();
        push.reset();
        g_pushw_pmuList.clear();
        g_pushw_failedPmuList.clear();
        ASSERT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
    }
}
