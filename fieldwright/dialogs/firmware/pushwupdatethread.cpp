#include "pushwupdatethread.h"

#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>

#include "dialoganswer.h"
#include "embergateway.h"
#include "fixturecharacterization.h"
#include "fixtureorder.h"
#include "gateway.h"
#include "gateway_ether.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "networklocker.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "tcpembergateway.h"
#include "workerrelay.h"

namespace {

constexpr const char* s_fn = "PushWUpdateThread";

// The page's relay slots by the signal they take, connected when the page has them.
const WorkerRelay s_relays[] = {
    {SIGNAL(sigPrintToLogBlack(QString, bool)), SLOT(printToLogBlack(QString, bool))},
    {SIGNAL(sigPrintToLogGreen(QString, bool)), SLOT(printToLogGreen(QString, bool))},
    {SIGNAL(sigPrintToLogRed(QString, bool)), SLOT(printToLogRed(QString, bool))},
    {SIGNAL(sigPrintToLogMagenta(QString, bool)), SLOT(printToLogMagenta(QString, bool))},
    {SIGNAL(sigQLabelSetText(QLabel*, QString)), SLOT(qLabelSetText(QLabel*, QString))},
    {SIGNAL(sigQProgressBarSetMaximum(QProgressBar*, int)), SLOT(qProgressBarSetMaximum(QProgressBar*, int))},
    {SIGNAL(sigQProgressBarSetValue(QProgressBar*, int)), SLOT(qProgressBarSetValue(QProgressBar*, int))},
    {SIGNAL(sigFixtureSucceeded(RecordKey)), SLOT(fixtureSucceeded(RecordKey))},
    {SIGNAL(sigFixtureFailed(RecordKey)), SLOT(fixtureFailed(RecordKey))},
    {SIGNAL(sigShowHappyHolidaysDialog(QDateTime)), SLOT(slotShowHappyHolidaysDialog(QDateTime))},
    {SIGNAL(sigShowNeedCoordinationDialog(QString)), SLOT(slotShowNeedCoordinationDialog(QString))},
    {SIGNAL(sigShowBifurcatedNetworkDialog()), SLOT(slotShowBifurcatedNetworkDialog())},
    {SIGNAL(sigFoundBadLightBar(unsigned long)), SLOT(slotFoundBadLightBar(unsigned long))},
    {SIGNAL(finished()), SLOT(slotUpdateThreadFinished())},
};

KXResult defaultWirelessJoin(quint64 panid, quint64 chmask, bool coordinate)
{
    // Router only, no question, a bifurcated network handed back; or form the network at once.
    return coordinate ? GlobalGateway::Instance()->joinNetwork(panid, chmask, false, true, false, 0, true)
                      : GlobalGateway::Instance()->joinNetwork(panid, chmask, false, false, false, 0, false);
}

KXResult defaultSegmentJoin(Gateway* radio, quint64 panid, quint64 chmask, quint16 shortPanId)
{
    auto* ember = qobject_cast<EmberGateway*>(radio);
    if (!ember)
        return KXResult::Failure;
    return GlobalGateway::tryBifurcatedJoin(ember, panid, chmask, shortPanId, 0);
}

// The worker's own copies of what a step reads of a zone and a rule.
std::unique_ptr<RVZone> copyOfZone(const RVZone& zone)
{
    auto copy = std::make_unique<RVZone>();
    copy->m_uuid = zone.m_uuid;
    copy->m_zoneId = zone.m_zoneId;
    copy->m_name = zone.m_name;
    copy->m_temperature = zone.m_temperature;
    copy->m_ruleUuid = zone.m_ruleUuid;
    copy->m_roomUuid = zone.m_roomUuid;
    copy->m_flags = zone.m_flags;
    copy->m_networkId = zone.m_networkId;
    copy->m_rampUpSpeed = zone.m_rampUpSpeed;
    copy->m_rampDownSpeed = zone.m_rampDownSpeed;
    return copy;
}

std::unique_ptr<RVRule> copyOfRule(const RVRule& rule)
{
    auto copy = std::make_unique<RVRule>();
    copy->m_uuid = rule.m_uuid;
    copy->m_name = rule.m_name;
    copy->m_activeLevel = rule.m_activeLevel;
    copy->m_inactiveLevel = rule.m_inactiveLevel;
    copy->m_delay = rule.m_delay;
    return copy;
}

}  // namespace

PushWUpdateThread::Item::Item() = default;
PushWUpdateThread::Item::Item(Item&&) noexcept = default;
PushWUpdateThread::Item::~Item() = default;

PushWUpdateThread::PushWUpdateThread(const QString& name, Gateway* gateway, QLabel* label, QProgressBar* progressBar,
                                     RVModel* model, PUSHWIZARDOP op, const QList<PMU*>& pmuList, QObject* parent)
    : KXWorker(parent),
      m_gateway(gateway),
      m_label(label),
      m_progressBar(progressBar),
      m_name(name),
      m_op(op),
      m_copies(model),
      m_mark(std::make_shared<AdapterMark>())
{
    qRegisterMetaType<RecordKey>("RecordKey");
    setWirelessJoiner(nullptr);
    setSegmentJoiner(nullptr);
    setNow(nullptr);
    if (std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
        held && static_cast<Gateway*>(held.get()) == gateway)
        m_heldAdapter = std::move(held);
    // The map's records are read, written, freed and pared by the window's thread while the
    // run goes on: all the run reads of them is taken here, on that thread.
    QList<PMU*> visits = pmuList;
    if (model) {
        QMutexLocker locked(&model->recordLock());
        m_generatorModeLevel = model->m_generatorModeLevel;
        m_generatorModeTime = model->m_generatorModeTime;
        // The order of the visits, from where the fixtures stand on the map.
        if (m_name != QLatin1String("USB")) {
            bool mustMove = false;
            for (PMU* p : std::as_const(visits)) {
                RVZone* zone = model->getRVZonebyID(p->m_zoneId);
                if (zone && zone->m_networkId != p->m_networkId) {
                    mustMove = true;
                    break;
                }
            }
            sortByDistance(model, gateway, visits, !mustMove, name);
        }
        for (PMU* p : std::as_const(visits)) {
            Item item;
            item.key = recordKey(p);
            item.pmu = static_cast<PMU_Remote*>(m_copies.add(p));
            if (const RVZone* zone = model->getRVZonebyID(p->m_zoneId)) {
                item.zone = copyOfZone(*zone);
                if (const RVRule* rule = model->getRVRulebyUUID(zone->m_ruleUuid))
                    item.rule = copyOfRule(*rule);
            }
            if (const FixtureCharacterization* fc =
                    model->getFixtureCharacterizationByUUID(p->m_fixtureCharacterizationUuid)) {
                item.characterization = std::make_unique<FixtureCharacterization>();
                item.characterization->copy(*fc);
            }
            m_items.push_back(std::move(item));
        }
    } else {
        for (PMU* p : std::as_const(visits)) {
            Item item;
            item.key = recordKey(p);
            item.pmu = static_cast<PMU_Remote*>(m_copies.add(p));
            m_items.push_back(std::move(item));
        }
    }
    for (const Item& item : m_items)
        m_pmuList.append(item.key);
    if (parent)
        connectWorkerRelays(this, parent, s_relays);
}

PushWUpdateThread::~PushWUpdateThread()
{
    if (isRunning() && !stop(s_stopMs))
        wait();  // the run must not outlive the copies it talks through
    m_copies.deliver();
    if (m_ownsGateway)
        delete m_gateway;
}

void PushWUpdateThread::setWirelessJoiner(WirelessJoiner joiner)
{
    m_wirelessJoiner = joiner ? std::move(joiner) : WirelessJoiner(defaultWirelessJoin);
}

void PushWUpdateThread::setSegmentJoiner(SegmentJoiner joiner)
{
    m_segmentJoiner = joiner ? std::move(joiner) : SegmentJoiner(defaultSegmentJoin);
}

void PushWUpdateThread::setAdapterMark(std::shared_ptr<AdapterMark> mark)
{
    if (mark)
        m_mark = std::move(mark);
}

void PushWUpdateThread::leaveRadio()
{
    if (!m_heldAdapter) {
        m_gateway->leaveNetwork();
        return;
    }
    if (!m_mark->leave(m_heldAdapter) && m_networkLocked)
        printToLogBlack(AdapterMark::leftNothingText());
}

void PushWUpdateThread::setNow(std::function<QDateTime()> now)
{
    m_now = now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); });
}

void PushWUpdateThread::emitLabel()
{
    emit sigQLabelSetText(m_label, QStringLiteral("%1 [%2 remaining]").arg(m_name).arg(m_pmuList.size()));
}

bool PushWUpdateThread::sleepMs(int ms)
{
    return KXWorker::devicePause(clock(), ms);
}

void PushWUpdateThread::changeRecord(const std::function<void()>& change)
{
    change();
    publishRecord();
}

void PushWUpdateThread::publishRecord()
{
    if (m_pmu)
        m_copies.publish(m_pmu);
}

void PushWUpdateThread::run()
{
    const NetworkLocker::WaitReport waits([this](const QString& text) { printToLogBlack(text); });
    const bool usbWorker = m_name == QLatin1String("USB");
    emitLabel();

    bool radioGone = false;
    bool ended = false;
    for (const Item& item : m_items) {
        m_item = &item;
        m_pmu = item.pmu;
        if (!m_pmu) {
            // No copy to talk through: failed without a join.
            Step s;
            s.error = tr("Can't communicate with fixture. Skipping this fixture.");
            failStep(s);
            continue;
        }
        const QString target = m_pmu->m_networkId;
        if (m_joined && target == m_currentNetwork) {
            if (m_needRouteDiscovery && m_gateway->isEmberGateway())
                if (auto* ember = qobject_cast<EmberGateway*>(m_gateway))
                    ember->setForceRouteDiscovery(true);
        } else {
            leaveRadio();
            m_joined = false;
            if (m_networkLocked) {
                // The network this worker locked, by the name it took it with.
                if (!NetworkLocker::Instance()->releaseNetworkLock(m_currentNetwork))
                    printToLogRed(tr("Encountered a problem unlocking a network. Please keep this log for Support [1]."),
                                  false);
                m_networkLocked = false;
            }
            // A gateway of the run's own joins its record's network; the shared adapter's record
            // is written by its joins alone.
            if (!m_heldAdapter)
                m_gateway->m_networkId = target;
            m_coordinated = false;
            m_currentNetwork = target;
            m_joined = usbWorker ? joinNetworkWireless() : joinNetworkWired();
            if (!m_joined) {
                radioGone = m_radioGone;
                // A join that fails ends the run of this radio; a cancel leaves the rest untouched.
                if (!isCancelled())
                    reportRemainingFailed();
                ended = true;
                break;
            }
            if (m_coordinated) {
                printToLogBlack(tr("Waiting for 10 seconds for fixtures to establish connections"));
                KXDebug(700, s_fn) << "Broadcasting discover to " << m_currentNetwork;
                m_gateway->discoverPMUs(10, 10, 0);
                sleepMs(10000);
            }
        }
        emitLabel();
        if (m_joined && !isCancelled()) {
            updatePMU();
            if (qobject_cast<TCPEmberGateway*>(m_gateway) || qobject_cast<Gateway_Ether*>(m_gateway)) {
                int ping = 0;
                if (auto* tcp = qobject_cast<TCPEmberGateway*>(m_gateway))
                    ping = tcp->ping();
                else if (auto* ether = qobject_cast<Gateway_Ether*>(m_gateway))
                    ping = ether->ping();
                if (ping < 0)
                    m_gatewayUnreachable = true;
            }
        }
        if (isCancelled()) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        m_pmu = nullptr;
        m_item = nullptr;
        printToLogBlack(m_op == PushWizardOp::VERIFY ? tr("Verification complete") : tr("Syncing complete"));
    }

    m_secondsRemaining = 0;
    if (m_networkLocked) {
        if (!radioGone)
            leaveRadio();
        if (!NetworkLocker::Instance()->releaseNetworkLock(m_currentNetwork))
            printToLogRed(tr("Didn't unlock network. Can be due to canceling."), false);
        m_networkLocked = false;
        m_joined = false;
    }
}

void PushWUpdateThread::reportRemainingFailed()
{
    const QList<RecordKey> left = m_pmuList;
    for (const RecordKey key : left) {
        m_pmuList.removeAll(key);
        emit sigFixtureFailed(key);
    }
    emitLabel();
}

bool PushWUpdateThread::joinNetworkWireless()
{
    const QString nwid = m_currentNetwork;
    if (!m_networkLocked) {
        if (!NetworkLocker::Instance()->waitToJoin(nwid)) {
            if (!isCancelled())
                printToLogRed(tr("ERROR: Bogus network ID %1").arg(nwid), false);
            return false;
        }
        m_networkLocked = true;
    }
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    KXDebug(100, s_fn) << "Trying joining" << nwid;

    KXResult r = m_mark->markOwn(m_heldAdapter, [&] { return m_wirelessJoiner(panid, chmask, false); });
    if (r == KXResult::Success) {
        printToLogBlack(tr("Wireless Adapter joined network %1").arg(nwid));
        return true;
    }
    if (r == KXResult::Timeout)
        printToLogRed(GlobalGateway::silentAdapterText(), false);
    if (r == KXResult::Failure) {
        const int answer = ask([&] { emit sigShowNeedCoordinationDialog(nwid); },
                               {DialogAnswer::Yes, DialogAnswer::No});
        if (answer == DialogAnswer::None)
            return false;
        if (answer == DialogAnswer::No) {
            printToLogRed(tr("ERROR: User opted NOT to coordinate network %1 with USB Wireless Adapter").arg(nwid), false);
            return false;
        }
        r = m_mark->markOwn(m_heldAdapter, [&] { return m_wirelessJoiner(panid, chmask, true); });
        if (r == KXResult::Success) {
            m_coordinated = true;
            printToLogBlack(tr("Wireless Adapter coordinated network %1").arg(nwid));
            return true;
        }
    } else if (r == KXResult::BifurcatedNetwork) {
        // Its own join's copy: the adapter's list is any later scan's.
        m_split = EmberGateway::lastSplitOfThisThread();
        const int answer = ask([&] { emit sigShowBifurcatedNetworkDialog(); },
                               {DialogAnswer::Ok, DialogAnswer::Cancel});
        if (answer == DialogAnswer::None)
            return false;
        if (answer == DialogAnswer::Cancel) {
            printToLogRed(tr("ERROR: User opted NOT to join USB Wireless Adapter to a bifurcated network."), false);
            return false;
        }
        if (!m_gateway->isEmberGateway()) {
            printToLogRed(tr("Couldn't join: wrong type of gateway"), false);
            return false;
        }
        const auto segment = [&] { return m_segmentJoiner(m_gateway, panid, chmask, m_shortPanId.load()); };
        r = m_mark->markOwn(m_heldAdapter, segment);
        if (r == KXResult::Success) {
            printToLogBlack(tr("Wireless Adapter joined bifurcated network %1 (%2)")
                                .arg(nwid)
                                .arg(m_shortPanId.load(), 4, 16, QLatin1Char('0')));
            m_joined = true;
            return true;
        }
        m_radioGone = r == KXResult::UsbDisconnected;
        return false;
    }
    m_radioGone = r == KXResult::UsbDisconnected;
    printToLogRed(tr("ERROR: Unable to join USB Wireless Adapter to network %1").arg(nwid), false);
    return false;
}

bool PushWUpdateThread::joinNetworkWired()
{
    const QString nwid = m_currentNetwork;
    KXDebug(100, s_fn) << "Trying joining" << nwid;
    QString message;
    const KXResult r = m_gateway->joinNetworkWired(stopFlag(), m_networkLocked, message, m_coordinated);
    if (r == KXResult::Success) {
        m_joined = true;
        if (!message.isEmpty())
            printToLogBlack(message);
        return true;
    }
    if (r == KXResult::BifurcatedNetwork) {
        // Its own join's copy: the adapter's list is any later scan's.
        m_split = EmberGateway::lastSplitOfThisThread();
        const int answer = ask([&] { emit sigShowBifurcatedNetworkDialog(); },
                               {DialogAnswer::Ok, DialogAnswer::Cancel});
        if (answer == DialogAnswer::None)
            return false;
        if (answer == DialogAnswer::Cancel) {
            printToLogRed(tr("ERROR: User opted NOT to join a bifurcated network."), false);
            return false;
        }
        if (!m_gateway->isEmberGateway()) {
            printToLogRed(tr("Couldn't join: wrong type of gateway"), false);
            return false;
        }
        const KXResult s = m_segmentJoiner(m_gateway, RVNetwork::panidFromNwid(nwid), RVNetwork::chmaskFromNwid(nwid),
                                           m_shortPanId.load());
        if (s == KXResult::Success) {
            printToLogBlack(tr("Wireless Adapter joined bifurcated network %1 (%2)")
                                .arg(nwid)
                                .arg(m_shortPanId.load(), 4, 16, QLatin1Char('0')));
            m_joined = true;
            return true;
        }
        return false;
    }
    m_joined = false;
    if (!message.isEmpty())
        printToLogRed(message, false);
    return false;
}

KXResult PushWUpdateThread::changeNetwork(PMU_Remote* pmu, const QString& nwid)
{
    KXDebug(100, s_fn) << "Changing fixture network to" << nwid;
    if (!pmu || !pmu->m_gateway)
        return KXResult::Unexpected;
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    unsigned int shortAddress = pmu->m_wsrc;
    if (shortAddress == 0 && !pmu->isEmber()) {
        shortAddress = unsigned(pmu->m_EEsn & 0xFFFF);
        changeRecord([&] { pmu->m_wsrc = quint16(shortAddress); });
        KXDebug(100, s_fn) << QStringLiteral("Changed short addr from 0 to %1").arg(shortAddress, 4, 16, QLatin1Char('0'));
    } else if (pmu->isEmber()) {
        shortAddress = 0;
    }
    const KXResult r = pmu->changeNetwork(1, panid, chmask, shortAddress, false);
    if (r != KXResult::Success)
        KXDebug(3, s_fn) << QStringLiteral("Change fixture network reported an error:\npanid=%1\nchmask=%2\nwsrc=%3")
                                .arg(panid, 16, 16, QLatin1Char('0'))
                                .arg(chmask, 8, 16, QLatin1Char('0'))
                                .arg(shortAddress, 4, 16, QLatin1Char('0'));
    return r;
}

PushWUpdateThread::Move PushWUpdateThread::moveToNetwork(PMU_Remote* pmu, const QString& nwid)
{
    const int before = m_copies.networkChangeRequests(pmu);
    const KXResult r = changeNetwork(pmu, nwid);
    if (r == KXResult::Success)
        return Move::Done;
    // A unit silent before the request (at a register write) has not moved.
    if (m_copies.networkChangeRequests(pmu) == before)
        return Move::NotSent;
    return r == KXResult::Timeout ? Move::Unanswered : Move::Failed;
}

bool PushWUpdateThread::validateSNetBeforeChangingNetworks()
{
    if (!m_pmu)
        return false;
    m_pmu->rebootWireless();
    const QString sn = m_pmu->getEESNStr();
    for (int attempt = 1; attempt <= 7; ++attempt) {
        KXDebug(700, s_fn) << sn << "Waiting 10s to find fixture after !W";
        // The radio restart is waited out; a stop ends the wait and the check.
        if (!sleepMs(10000))
            return false;
        QString value;
        if (m_pmu->getRegister(2, value).isSuccess()) {
            KXDebug(700, s_fn) << "Found fixture after !W";
            return true;
        }
        if (attempt == 7)
            KXDebug(700, s_fn) << "Exit: Failed to find fixture after !W";
        else
            KXDebug(700, s_fn) << "Failed to find fixture after !W, trying again:" << attempt;
    }
    return false;
}

QString PushWUpdateThread::logPrefix() const
{
    QString prefix;
    if (m_pmu)
        prefix += m_pmu->getEESNStr();
    if (m_pmu && m_gateway)
        prefix += QLatin1Char('/');
    if (m_gateway)
        prefix += m_name == QLatin1String("USB") ? QStringLiteral("USB") : m_gateway->getNetworkID();
    if (!prefix.isEmpty())
        prefix += QLatin1Char(' ');
    return prefix;
}

void PushWUpdateThread::printToLogBlack(const QString& text)
{
    emit sigPrintToLogBlack(logPrefix() + text, false);
}

void PushWUpdateThread::printToLogGreen(const QString& text)
{
    emit sigPrintToLogGreen(logPrefix() + text, false);
}

void PushWUpdateThread::printToLogRed(const QString& text, bool alwaysShow)
{
    bool fileOnly = false;
    if (m_pmu && m_reportedPMUs.contains(m_pmu) && !alwaysShow)
        fileOnly = true;
    else if (m_pmu && !m_reportedPMUs.contains(m_pmu))
        m_reportedPMUs.append(m_pmu);
    emit sigPrintToLogRed(logPrefix() + text, fileOnly);
}

void PushWUpdateThread::printToLogMagenta(const QString& text)
{
    bool fileOnly = false;
    if (m_pmu && m_reportedPMUs.contains(m_pmu))
        fileOnly = true;
    else if (m_pmu)
        m_reportedPMUs.append(m_pmu);
    emit sigPrintToLogMagenta(logPrefix() + text, fileOnly);
}
