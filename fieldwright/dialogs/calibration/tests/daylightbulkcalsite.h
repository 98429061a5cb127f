#pragma once
// A site for the automatic daylight calibration: one rule, networks with
// fixed-address gateway records, fixtures placed on a floor-plan scene. The
// gateway objects the run makes are fake gateways over units shared between
// them, so a unit keeps its registers from one gateway object to the next.
// Each unit answers its sensor by its temporary level.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QSettings>

#include <map>
#include <memory>
#include <vector>

#include "canvasservices.h"
#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "fakegateway.h"
#include "kxgn.h"
#include "kxworker.h"
#include "kxservices.h"
#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "offsetclock.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "workerkit.h"
#include "rvrule.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "workerkit.h"

namespace fwtest {

inline CanvasServices& bulkCalCanvas()
{
    static CanvasServices services;
    return services;
}

class BulkCalSite : public ::testing::Test
{
protected:
    static constexpr quint64 s_fw = 0x020200170C01ull;  // 2.2.0: dim ramps, divisor register

    // A unit's sensor: dark at off, a line from at1 (1 %) to at100 (100 %).
    struct Sensor
    {
        quint32 at100 = 1320;
        quint32 at1 = 300;
        quint32 at0 = 100;
    };

    void SetUp() override
    {
        QSettings().clear();
        clock.setFastPause(true);
        clock.setStepPerPause(1000);
        KXGN::setPortForTests(module.udpPort());
        DiscoveryAgent::setInterfaceLister([] {
            return QList<EthernetInterface> {{QStringLiteral("Ethernet"), QStringLiteral("en0"),
                                              QStringLiteral("00:11:22:33:44:55"),
                                              QHostAddress(QStringLiteral("127.0.0.2")),
                                              QHostAddress(QStringLiteral("127.0.0.1"))}};
        });
        DiscoveryAgent::setGatewayMaker([this](const QHostAddress& address, quint32 sn, bool&) -> Gateway* {
            if (!gatewayNetworks.contains(sn))
                return nullptr;
            const QString nwid = gatewayNetworks.value(sn);
            auto* gw = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, nwid);
            gw->setClock(&clock);
            gw->setSN(sn);
            gw->m_address = address.toString();
            for (const auto& [fsn, u] : units)
                if (unitNetworks.value(fsn) == nwid) {
                    gw->addUnit(u);
                    if (unitScripts.contains(fsn))
                        gw->setUnitScript(fsn, unitScripts.at(fsn));
                }
            if (!silenced.value(nwid).isEmpty())
                gw->script().silence(silenced.value(nwid), -1);
            gw->setCommandHook([this](quint64 fsn, const QString& command) {
                if (commandHook)
                    commandHook(quint32(fsn), command);
            });
            gw->setLeaveHook([this, nwid] {
                if (leaveHook)
                    leaveHook(nwid);
            });
            made[sn].push_back(gw);
            return gw;
        });
        rule->m_activeLevel = 80;
        rule->m_inactiveLevel = 30;
        model.m_rules.append(rule);
    }
    void TearDown() override
    {
        // Workers handed off by a dialog end before the gateways they talk through go.
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000))
            << "a worker handed off is still running";
        for (PMU* p : std::as_const(model.m_pmus))
            p->setGateway(nullptr);
        DiscoveryAgent::setInterfaceLister({});
        DiscoveryAgent::setGatewayMaker({});
        KXGN::setPortForTests(KXGN::s_port);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSettings().clear();
    }

    // A network with its zone and a fixed-address gateway record.
    RVZone* network(const QString& nwid, quint32 gatewaySn, bool dhcp = false)
    {
        auto* n = new RVNetwork();
        RVNetwork::groupAndFreqFromNwid(nwid, &n->m_groupNumber, &n->m_freqIndex, &n->m_encrypted);
        auto* record = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, nwid);
        record->m_sn = gatewaySn;
        record->m_address = fwpeer::EtherModulePeer::address();
        record->m_dhcp = dhcp;
        model.m_gateways.append(record);
        n->m_gatewayUuid = record->m_uuid;
        model.m_networks.append(n);
        gatewayNetworks.insert(gatewaySn, nwid);
        RVZone* z = model.createNewZone();
        z->m_ruleUuid = rule->m_uuid;
        z->m_networkId = nwid;
        z->m_name = QStringLiteral("Zone ") + nwid;
        return z;
    }
    PMU_Remote* fixture(RVZone* zone, quint32 sn, double x, double y, const char* dimming = "05")
    {
        auto* p = new PMU_Remote(sn, sn & 0xFFFF);
        p->m_EEsn = sn;
        p->m_zoneId = zone->m_zoneId;
        p->m_networkId = zone->m_networkId;
        p->m_mapName = QStringLiteral("F%1").arg(sn, 0, 16);
        p->m_EEfwRevDate = s_fw;
        p->m_EEminDim = 0x7000;
        p->m_EErampUpSpeed = 0x100;
        p->m_EErampDownSpeed = 0x80;
        p->m_supportsDaylightHarvesting = true;
        p->setPosition(QPointF(x, y));
        if (MapItem* item = p->mapItem())
            scene.addItem(item);
        model.m_pmus.append(p);
        auto u = std::make_shared<fwpeer::FixtureUnit>(sn);
        u->setFirmwareVersion(s_fw);
        for (const auto& [reg, value] : std::initializer_list<std::pair<quint32, const char*>> {
                 {0x2D, "7000"}, {0x48, dimming}, {0x69, "00FE"}, {0x71, "0100"}, {0x72, "0080"}})
            u->setRegister(reg, QString::fromLatin1(value));
        u->setAmbientByTemporaryLevel([this, sn](quint16 level) { return sensorAt(sn, level); });
        units.emplace_back(sn, u);
        unitNetworks.insert(sn, zone->m_networkId);
        return p;
    }
    quint32 sensorAt(quint32 sn, quint16 level)
    {
        if (hook)
            hook(sn, level);
        const Sensor s = sensors.value(sn);
        if (level >= 0x8000)
            return s.at0;
        if (level >= 0x7000)
            return s.at1;
        return quint32(s.at1 + quint64(s.at100 - s.at1) * (0x7000u - level) / 0x7000u);
    }
    fwpeer::FixtureUnit& unit(quint32 sn)
    {
        for (auto& [s, u] : units)
            if (s == sn)
                return *u;
        throw std::runtime_error("no unit");
    }
    // Device commands sent to one unit over every gateway object made, in order.
    QStringList commandsTo(quint32 sn) const
    {
        std::vector<fwpeer::FakeGateway::Command> all;
        for (const auto& [gsn, list] : made)
            for (const auto& g : list)
                if (g)
                    for (const auto& c : g->commands())
                        if (c.kind == fwpeer::FakeGateway::Command::Device && c.sn == sn)
                            all.push_back(c);
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
        QStringList out;
        for (const auto& c : all)
            out << c.text;
        return out;
    }

    OffsetClock clock;
    CurrentClockScope clockScope {&clock};
    KXServicesScope services {bulkCalCanvas()};
    ScriptedPrompts prompts;
    fwpeer::EtherModulePeer module;
    MapGraphicsScene scene;
    RVModel model;
    RVRule* rule = new RVRule;
    QMap<quint32, QString> gatewayNetworks;
    QMap<quint32, QString> unitNetworks;
    QMap<QString, QString> silenced;  // network id to a command prefix its gateways ignore
    // One unit's misbehaviour over every gateway object made; set before the run starts.
    std::map<quint32, std::shared_ptr<fwpeer::FixtureUnitScript>> unitScripts;
    QMap<quint32, Sensor> sensors;
    std::function<void(quint32 sn, quint16 level)> hook;
    // On the worker's thread before a unit answers; set before the run starts.
    std::function<void(quint32 sn, const QString& command)> commandHook;
    // On the leaving thread before a gateway answers its leave; set before the run starts.
    std::function<void(const QString& nwid)> leaveHook;
    std::vector<std::pair<quint32, std::shared_ptr<fwpeer::FixtureUnit>>> units;
    std::map<quint32, std::vector<QPointer<fwpeer::FakeGateway>>> made;
};

}  // namespace fwtest
