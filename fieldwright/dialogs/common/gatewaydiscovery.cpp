/*
 * Collects the needed gateways in the agent's list by one of two routes. neededGateways lists the
 * serial numbers and tells whether the map's fixed addresses suffice. connectStaticThen copies the
 * map's data, opens the connections on a worker and adds the results back on this object's thread.
 * start instead arms a single-shot timer whose runRound broadcasts, then re-arms itself until
 * everything is found or the rounds run out. Callers learn the outcome from signals.
 */
#include "gatewaydiscovery.h"

#include <QHostAddress>
#include <QPointer>
#include <QThread>

#include <mutex>

#include "closework.h"
#include "discoveryagent.h"
#include "gateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxgn.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"

namespace {

constexpr const char* s_fn = "GatewayDiscovery";

QString hex8(quint64 sn)
{
    // Pads to at least eight digits, so 0x1a2b reads 00001a2b; a longer number is not cut.
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

}  // namespace

GatewayDiscovery::Needs GatewayDiscovery::neededGateways(RVModel* model, const QList<PMU*>& pmus)
{
    Needs needs;
    for (PMU* p : pmus) {
        RVZone* zone = model->getRVZonebyID(p->m_zoneId);
        RVNetwork* network = zone ? model->getRVNetworkByNwid(zone->m_networkId) : nullptr;
        if (!network || network->m_gatewayUuid.isNull())
            continue;
        Gateway* record = model->getGatewaybyUUID(network->m_gatewayUuid);
        if (!record) {
            // No serial number can be listed for a gateway without a record, so clearing this flag
            // is the only trace it leaves in the result.
            needs.allStatic = false;
            continue;
        }
        if (record->m_dhcp)
            needs.allStatic = false;
        if (!needs.serials.contains(record->m_sn))
            needs.serials.append(record->m_sn);
    }
    if (needs.serials.isEmpty())
        needs.allStatic = false;
    return needs;
}

GatewayDiscovery::GatewayDiscovery(DiscoveryAgent* agent, QObject* parent) : QObject(parent), m_agent(agent)
{
    m_timer = KXClock::current()->createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &KXClockTimer::timeout, this, &GatewayDiscovery::runRound);
}

GatewayDiscovery::~GatewayDiscovery() = default;

namespace {

// What connectStaticThen reads of a map's record, and what its worker made of it.
struct StaticCopy
{
    quint64 sn = 0;
    QString address;
    QString networkId;
    QString name;
    quint64 fwVersion = 0;
    quint64 prodCode = 0;
    QString netmask;
    QString router;
};

// Shared between the worker and the closing step. The copies are complete before the worker starts
// and only read afterwards, so the lock guards just the list of gateways made.
struct StaticRun
{
    QList<StaticCopy> copies;
    std::mutex lock;
    QList<Gateway*> made;  // living on the window's thread once the work ended
    // Those never taken (a close) end on a worker: the window's thread converses with none.
    ~StaticRun() { DiscoveryAgent::endGateways(std::move(made)); }
};

}  // namespace

void GatewayDiscovery::connectStaticThen(QWidget* owner, RVModel* model, const QList<quint64>& serials)
{
    auto run = std::make_shared<StaticRun>();
    for (quint64 sn : serials) {
        Gateway* record = model->getGatewayBySN(sn);
        if (!record)
            continue;
        if (record->m_type != Gateway::TypeTCPEmber) {
            KXDebug(1, s_fn) << "Bug? All gateways static, but this one is not a TCPEmberGateway (SN, Addr):" << sn
                             << record->m_address;
            continue;
        }
        run->copies.append({sn, record->m_address, record->m_networkId, record->m_name, record->m_fwVersion,
                            record->m_prodCode, record->m_netmask, record->m_router});
    }
    QThread* home = thread();
    StaticRun* r = run.get();  // lives while the worker does (keep)
    const auto work = [r, home] {
        for (const StaticCopy& c : std::as_const(r->copies)) {
            // Checked between gateways; those already made stay in the run, whose destructor ends
            // them if nobody takes them.
            if (KXWorker::currentCancelled())
                return;
            Gateway* gw = DiscoveryAgent::makeEthernetGateway(QHostAddress(c.address), quint32(c.sn), KXGN::ProtocolEzsp);
            if (!gw) {
                KXDebug(100, s_fn) << QStringLiteral("Failed isRealGateway(): %1 (%2)").arg(hex8(c.sn), c.address);
                continue;
            }
            gw->m_networkId = c.networkId;
            gw->setSN(c.sn);
            gw->setName(c.name);
            gw->m_fwVersion = c.fwVersion;
            gw->m_prodCode = c.prodCode;
            gw->m_netmask = c.netmask;
            gw->m_router = c.router;
            if (gw->openConnection() != KXResult::Success) {
                KXDebug(100, s_fn) << QStringLiteral("Failed isRealGateway(): %1 (%2)").arg(hex8(c.sn), c.address);
                delete gw;
                continue;
            }
            // Qt lets an object be pushed to another thread only from the one it lives on, hence
            // the test. The move comes before the gateway is published in the list, after which
            // the worker no longer touches it.
            if (gw->thread() == QThread::currentThread())
                gw->moveToThread(home);
            const std::lock_guard<std::mutex> locked(r->lock);
            r->made.append(gw);
        }
    };
    const auto then = [self = QPointer<GatewayDiscovery>(this), run] {
        if (!self)
            return;  // what was made ends with the run
        QList<Gateway*> made;
        {
            const std::lock_guard<std::mutex> locked(run->lock);
            // Empties the run's list as it takes it, so that the run's destructor does not end
            // gateways the agent now keeps.
            made = std::exchange(run->made, {});
        }
        for (Gateway* gw : std::as_const(made)) {
            KXDebug(900, s_fn) << QStringLiteral("Adding %1 (%2) to m_da->m_gatewayList").arg(hex8(gw->getSN()), gw->getAddress());
            self->m_agent->addGateway(gw);
        }
        emit self->sigStaticConnected(int(made.size()));
    };
    // An earlier static connection is given up first, so at most one is tracked at a time.
    PressWork::drop(m_static);
    m_static = PressWork::startThen(owner, QStringLiteral("static gateways"), work, then, run);
}

void GatewayDiscovery::start(const QList<quint64>& serials, int roundMs, int maxRounds)
{
    m_serials = serials;
    m_roundMs = roundMs;
    m_maxRounds = maxRounds;
    m_round = 0;
    // A zero delay runs the first round from the timer rather than inside this call, so sigRound
    // and sigFinished come after start has returned.
    m_timer->start(0);
}

void GatewayDiscovery::stop()
{
    // Stopping the timer ends the rounds without a sigFinished.
    m_timer->stop();
    PressWork::drop(std::exchange(m_static, {}));
}

bool GatewayDiscovery::isRunning() const
{
    // Tells of discovery rounds only; a static connection under way does not count.
    return m_timer->isActive();
}

int GatewayDiscovery::foundCount() const
{
    int found = 0;
    // Counts needed serial numbers, not gateways, so the total can be compared with the size of
    // the list: two agent entries with the same number count once.
    for (quint64 sn : m_serials)
        if (gatewayBySerial(sn))
            ++found;
    return found;
}

Gateway* GatewayDiscovery::gatewayBySerial(quint64 sn) const
{
    for (Gateway* g : std::as_const(m_agent->m_gateways))
        if (g->getSN() == sn)
            return g;
    return nullptr;
}

void GatewayDiscovery::runRound()
{
    // Tested before broadcasting, so the last round still gets its full wait for answers. With a
    // limit of 3, rounds 0, 1 and 2 run and the fourth call finishes. An empty list finishes at
    // once as all found, with no broadcast.
    const bool allFound = foundCount() == m_serials.size();
    if (allFound || (m_maxRounds > 0 && m_round >= m_maxRounds)) {
        emit sigFinished(allFound);
        return;
    }
    emit sigRound(m_round);
    for (const EthernetInterface* i : std::as_const(m_agent->m_interfaces)) {
        KXDebug(100, s_fn) << "interface" << i->humanReadableName << i->name << i->hardwareAddress << i->ip.toString()
                           << i->broadcast.toString();
        // The agent's target is set anew before each broadcast, so that every interface's own
        // network is addressed.
        m_agent->setDiscoveryTarget(i->broadcast);
        m_agent->discoverEtherDevices(true);
    }
    // Raised after the broadcasts, so during sigRound round() still equals the number the signal
    // carries.
    ++m_round;
    m_timer->start(m_roundMs);
}
