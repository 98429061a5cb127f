#include "discoverjoin.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "embergateway.h"
#include "globalgateway.h"
#include "networklocker.h"

DiscoverJoin::DiscoverJoin(quint64 panid, quint64 chmask, const QString& nwid, bool lock, unsigned int hops,
                           std::shared_ptr<AdapterMark> mark, bool reuse)
    : m_panid(panid), m_chmask(chmask), m_nwid(nwid), m_lock(lock), m_hops(hops), m_reuse(reuse),
      m_mark(std::move(mark)), m_adapter(GlobalGateway::Instance()->holdGateway())
{
    setObjectName(QStringLiteral("discover join"));
}

DiscoverJoin::~DiscoverJoin() = default;

void DiscoverJoin::run()
{
    NetworkLocker* locker = NetworkLocker::Instance();
    // Every wait of the run is said on the page: for the network's lock, and in the join for the
    // adapter while another run converses with it.
    const NetworkLocker::WaitReport waits([this](const QString& text) { emit sigStatus(text); });
    if (m_lock) {
        const bool got = locker->waitToJoin(m_nwid);
        if (!got && isCancelled())
            return;
        // No lock for a network outside the table: the join goes on without one.
        std::lock_guard hold(m_lockState);
        m_locked = got;
        if (got)
            emit sigStatus(tr("Joining network as a router"));
    }
    if (!isCancelled()) {
        // The page's earlier join stands while no other run moved the adapter since.
        if (m_reuse && m_adapter && m_mark->isUnmoved(m_adapter)) {
            KXDebug(100, Q_FUNC_INFO) << "Already joined to" << m_nwid;
            m_result = KXResult::Success;
        } else {
            m_result = join();
        }
    }
    endLock(m_result.isSuccess());
}

KXResult DiscoverJoin::join()
{
    if (!m_adapter)
        return KXResult::Failure;
    GlobalGateway* gg = GlobalGateway::Instance();
    // Each move is marked as this run's own: a join another thread made after it is not taken.
    quint64 before = AdapterMark::movesHere();
    KXResult r = gg->joinNetwork(m_panid, m_chmask, false, false, false, m_hops, false);
    m_mark->setOwn(m_adapter, before);
    if (r == KXResult::Failure && !isCancelled()) {
        if (ask([this] { emit sigAskCoordination(m_nwid); }, {QMessageBox::Yes, QMessageBox::No}) != QMessageBox::Yes)
            return KXResult::Failure;
        before = AdapterMark::movesHere();
        r = gg->joinNetwork(m_panid, m_chmask, false, true, false, m_hops, true);
        m_mark->setOwn(m_adapter, before);
    } else if (r == KXResult::BifurcatedNetwork && !isCancelled()) {
        // Its own join's copy: the adapter's list is any later scan's.
        m_split = EmberGateway::lastSplitOfThisThread();
        if (ask([this] { emit sigAskBifurcation(); }, {QMessageBox::Ok, QMessageBox::Cancel}) != QMessageBox::Ok)
            return KXResult::BifurcatedNetwork;
        before = AdapterMark::movesHere();
        r = GlobalGateway::tryBifurcatedJoin(m_adapter.get(), m_panid, m_chmask, m_shortPanId.load(), m_hops);
        m_mark->setOwn(m_adapter, before);
    }
    return r;
}

void DiscoverJoin::endLock(bool joined)
{
    std::lock_guard hold(m_lockState);
    if (!m_locked)
        return;
    // A joined run's lock is the page's from here, unless the page let the run go.
    if (joined && !m_abandoned && NetworkLocker::Instance()->handOver(m_nwid, QCoreApplication::instance()->thread())) {
        m_handedOver = true;
        return;
    }
    NetworkLocker::Instance()->releaseNetworkLock(m_nwid);
    m_locked = false;
}

bool DiscoverJoin::takeLock()
{
    std::lock_guard hold(m_lockState);
    const bool taken = m_handedOver;
    m_handedOver = m_locked = false;
    return taken;
}

void DiscoverJoin::abandon()
{
    std::lock_guard hold(m_lockState);
    m_abandoned = true;
    // Handed over already: the lock is the GUI thread's, and goes back here; else the run
    // gives it back at its end.
    if (m_handedOver) {
        NetworkLocker::Instance()->releaseNetworkLock(m_nwid);
        m_handedOver = m_locked = false;
    }
}
