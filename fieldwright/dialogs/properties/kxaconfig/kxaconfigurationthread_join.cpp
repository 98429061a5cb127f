// Joining for the adapter configuration worker: a lighting gateway joins its
// own network once, under that network's lock; the USB adapter follows the
// current fixture's network, holding one network lock at a time.

#include "kxaconfigurationthread.h"

#include "embergateway.h"
#include "gateway.h"
#include "globalgateway.h"
#include "networklocker.h"
#include "kxafixture.h"
#include "rvnetwork.h"

namespace {

QString bifurcatedJoinedText(const QString& nwid, quint16 shortPanId)
{
    return QStringLiteral("%1 (%2)").arg(nwid).arg(shortPanId, 4, 16, QLatin1Char('0'));
}

}  // namespace

Gateway* KXAConfigurationThread::adapter() const
{
    if (isUsb() && m_heldAdapter)
        return m_heldAdapter.get();
    return m_gateway;
}

void KXAConfigurationThread::releaseLock()
{
    if (!m_networkLocked)
        return;
    if (!NetworkLocker::Instance()->releaseNetworkLock(m_lockedNetworkId))
        KXDebug(1, Q_FUNC_INFO) << "Bug: the lock of" << m_lockedNetworkId << "was not this worker's";
    m_networkLocked = false;
    m_lockedNetworkId.clear();
}

void KXAConfigurationThread::leaveOwnJoin()
{
    const std::shared_ptr<EmberGateway> held = heldAdapter();
    if (!isUsb() || !held) {
        if (m_gateway)
            m_gateway->leaveNetwork();
        return;
    }
    if (!m_mark->leave(held))
        printToLogBlack(AdapterMark::leftNothingText());
}

KXAConfigurationThread::WiredJoin KXAConfigurationThread::joinGatewayWired()
{
    if (!m_gateway)
        return WiredJoin::EndRun;
    m_gateway->m_networkId = m_name;
    for (bool first = true;; first = false) {
        // A failed attempt is tried again after a pause, not at once.
        if (!first && !pauseMs(s_joinRetryMs))
            return WiredJoin::EndRun;
        if (!m_gateway->closeConnection().isSuccess()) {
            KXDebug(100, Q_FUNC_INFO) << "Error closing GW connection";
            return WiredJoin::EndRun;
        }
        if (!m_gateway->openConnection().isSuccess()) {
            KXDebug(100, Q_FUNC_INFO) << "Error opening GW connection";
            return WiredJoin::EndRun;
        }
        m_gateway->m_networkId = m_name;
        QString message;
        bool coordinated = false;
        const bool wasLocked = m_networkLocked;
        const KXResult result = m_gateway->joinNetworkWired(stopFlag(), m_networkLocked, message, coordinated);
        if (m_networkLocked && !wasLocked)
            m_lockedNetworkId = m_name;
        if (result == KXResult::Success) {
            m_joined = true;
            if (!message.isEmpty())
                printToLogBlack(message);
        } else if (result == KXResult::BifurcatedNetwork) {
            // Its own join's copy: the adapter's list is any later scan's.
            m_split = EmberGateway::lastSplitOfThisThread();
            const int a = ask([this] { emit sigShowBifurcatedNetworkDialog(); }, {s_answerOk, s_answerCancel});
            if (isCancelled())
                return WiredJoin::EndRun;
            if (a != s_answerOk) {
                printToLogRed(tr("ERROR: User opted NOT to join a bifurcated network."));
                return WiredJoin::EndRun;
            }
            auto* ember = qobject_cast<EmberGateway*>(m_gateway);
            if (!ember || !m_gateway->isEmberGateway()) {
                printToLogRed(tr("Couldn't join: wrong type of gateway"));
                return WiredJoin::EndRun;
            }
            const quint16 shortPanId = m_shortPanId;
            // Joined only when the segment was joined; otherwise the loop tries again.
            m_joined = GlobalGateway::tryBifurcatedJoin(ember, RVNetwork::panidFromNwid(m_name),
                                                        RVNetwork::chmaskFromNwid(m_name), shortPanId, 0)
                       == KXResult::Success;
            if (m_joined)
                printToLogBlack(tr("Wireless Adapter joined bifurcated network %1")
                                    .arg(bifurcatedJoinedText(m_name, shortPanId)));
            else
                printToLogRed(tr("ERROR: Unable to join Gateway to bifurcated network %1").arg(m_name));
            if (!message.isEmpty())
                printToLogBlack(message);
        } else {
            m_joined = false;
            if (!message.isEmpty())
                printToLogRed(message);
            // The lock refuses this network id: no later attempt can take it.
            if (!m_networkLocked && !isCancelled() && message.startsWith(QLatin1String("ERROR: Bogus network ID")))
                return WiredJoin::BogusNetwork;
        }
        if (isCancelled())
            return WiredJoin::EndRun;
        if (m_joined)
            return WiredJoin::Joined;
    }
}

bool KXAConfigurationThread::joinIfNecessary()
{
    if (!isUsb() || !m_pmu)
        return true;
    Gateway* radio = adapter();
    if (!radio)
        return true;
    if (m_joined && m_pmu->m_networkId == m_lockedNetworkId)
        return true;
    m_joined = joinNetworkWireless(m_pmu->m_networkId);
    std::lock_guard lock(m_listLock);
    return m_remaining.contains(m_pmu);
}

bool KXAConfigurationThread::joinNetworkWireless(const QString& nwid)
{
    // Each join keeps the shared adapter alive for this worker, whatever happens to it.
    if (std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway()) {
        std::lock_guard lock(m_adapterLock);
        m_heldAdapter = held;
    }
    if (!adapter())
        return false;
    if (m_networkLocked && m_lockedNetworkId != nwid)
        releaseLock();
    if (!m_networkLocked) {
        if (!NetworkLocker::Instance()->waitToJoin(nwid)) {
            if (!isCancelled())
                printToLogRed(tr("ERROR: Bogus network ID %1").arg(nwid));
            return false;
        }
        m_networkLocked = true;
        m_lockedNetworkId = nwid;
    }
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    GlobalGateway* gg = GlobalGateway::Instance();
    // Each join is marked as this run's own: the run's leave takes no join made after it.
    const auto join = [&](bool coordinate) {
        return m_mark->markOwn(m_heldAdapter, [&] {
            return coordinate ? gg->joinNetwork(panid, chmask, false, true, false, 0, true)
                              : gg->joinNetwork(panid, chmask, false, false, false, 0, false);
        });
    };
    KXResult result = join(false);

    if (result == KXResult::Timeout)
        printToLogRed(GlobalGateway::silentAdapterText());
    if (result == KXResult::Failure) {
        if (m_declinedNetworks.contains(nwid)) {
            printToLogRed(tr("ERROR: Unable to join USB Wireless Adapter to network %1").arg(nwid));
            return false;
        }
        const int a = ask([this, nwid] { emit sigShowNeedCoordinationDialog(nwid); }, {s_answerYes, s_answerNo});
        if (isCancelled())
            return false;
        if (a != s_answerYes) {
            printToLogRed(tr("ERROR: User opted NOT to coordinate network %1 with USB Wireless Adapter").arg(nwid));
            m_declinedNetworks.insert(nwid);
            return false;
        }
        result = join(true);
        if (result == KXResult::Success) {
            printToLogBlack(tr("Wireless Adapter coordinated network %1").arg(nwid));
            return true;
        }
    }
    if (result == KXResult::Success) {
        printToLogBlack(tr("Wireless Adapter joined network %1").arg(nwid));
        return true;
    }
    if (result == KXResult::BifurcatedNetwork) {
        // Its own join's copy: the adapter's list is any later scan's.
        m_split = EmberGateway::lastSplitOfThisThread();
        const int a = ask([this] { emit sigShowBifurcatedNetworkDialog(); }, {s_answerOk, s_answerCancel});
        if (isCancelled())
            return false;
        if (a != s_answerOk) {
            printToLogRed(tr("ERROR: User opted NOT to join USB Wireless Adapter to a bifurcated network. "
                             "Skipping fixture: %1")
                              .arg(m_pmu ? m_pmu->getEESNStr() : QString()));
            return false;
        }
        EmberGateway* ember = m_heldAdapter ? m_heldAdapter.get() : gg->getGateway(nullptr, false);
        const quint16 shortPanId = m_shortPanId;
        const auto segment = [&] { return GlobalGateway::tryBifurcatedJoin(ember, panid, chmask, shortPanId, 0); };
        if (ember && m_mark->markOwn(m_heldAdapter, segment) == KXResult::Success) {
            printToLogBlack(
                tr("Wireless Adapter joined bifurcated network %1").arg(bifurcatedJoinedText(nwid, shortPanId)));
            return true;
        }
        // The segment was not joined: the fixture fails with this line, the next one joins afresh.
        printToLogRed(tr("ERROR: Unable to join USB Wireless Adapter to network %1").arg(nwid));
        if (m_pmu)
            failFixture(m_pmu);
        return false;
    }
    printToLogRed(tr("ERROR: Unable to join USB Wireless Adapter to network %1").arg(nwid));
    return false;
}
