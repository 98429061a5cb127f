#include "globalgateway.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include "bifurcationdialog.h"
#include "closework.h"
#include "dialogfactory.h"
#include "discoveryagent.h"
#include "emberdialog.h"
#include "embergateway.h"
#include "gateway_usb_ember.h"
#include "kxclock.h"
#include "kxworker.h"
#include "promptasker.h"
#include "prompts.h"
#include "rvnetwork.h"

namespace {

// A formatted line as it stands, without the quotes of a text item.
void logLine(int level, const char* function, const QString& text)
{
    KXDebug d(level, function);
    if (d.isCollecting())
        d.writeRaw(text);
}

QString hex(quint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

}  // namespace

void AdapterMark::set(const std::shared_ptr<EmberGateway>& adapter)
{
    QMutexLocker locker(&m_lock);
    m_adapter = adapter;
    m_moves = adapter ? adapter->networkMoves() : 0;
}

quint64 AdapterMark::movesHere()
{
    return EmberGateway::lastMoveOfThisThread();
}

void AdapterMark::setOwn(const std::shared_ptr<EmberGateway>& adapter, quint64 before)
{
    const quint64 mine = EmberGateway::lastMoveOfThisThread();
    if (mine == before)
        return;
    QMutexLocker locker(&m_lock);
    // Move numbers are never shared between adapters: a move made on another one matches nothing.
    m_adapter = adapter;
    m_moves = mine;
}

KXResult AdapterMark::markOwn(const std::shared_ptr<EmberGateway>& adapter, const std::function<KXResult()>& move)
{
    const quint64 before = movesHere();
    const KXResult result = move();
    setOwn(adapter, before);
    return result;
}

QString AdapterMark::leftNothingText()
{
    return QCoreApplication::translate("AdapterMark",
                                       "USB Wireless Adapter not taken off its network: another run joined it since");
}

bool AdapterMark::isUnmoved(const std::shared_ptr<EmberGateway>& adapter) const
{
    QMutexLocker locker(&m_lock);
    return adapter && adapter == m_adapter.lock() && adapter->networkMoves() == m_moves;
}

bool AdapterMark::leave(const std::shared_ptr<EmberGateway>& adapter)
{
    if (!adapter)
        return false;
    quint64 moves = 0;
    {
        QMutexLocker locker(&m_lock);
        if (adapter != m_adapter.lock())
            return false;
        moves = m_moves;
    }
    const quint64 before = movesHere();
    // The check and the leave in one step of the adapter's: no join slips between them.
    if (!adapter->leaveIfUnmovedSince(moves)) {
        KXDebug(100, Q_FUNC_INFO) << "The adapter was moved since this run's last join or leave: it stays on its network";
        return false;
    }
    setOwn(adapter, before);
    return true;
}

bool AdapterMark::leaveIfUnmoved()
{
    return leave(GlobalGateway::Instance()->holdGateway());
}

void AdapterMark::leaveOffThread(const std::shared_ptr<AdapterMark>& mark, qint64 closedAtMs)
{
    std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway();
    if (!mark || !mark->isUnmoved(adapter))
        return;
    CloseWork::runHandedOff(
        QStringLiteral("adapter leave"),
        [mark, adapter = std::move(adapter)]() mutable {
            mark->leave(adapter);
            adapter.reset();
        },
        {}, closedAtMs);
}

void GlobalGateway::endAdapter(EmberGateway* g)
{
    // Its port stays open until its leave has ended: every search waits for it until then.
    auto* usb = qobject_cast<Gateway_USB_Ember*>(g);
    const bool leaving = g->m_joined && g->isTransportConnected();
    if (usb && leaving)
        usb->markLeaving();
    // Let go on the window's thread, which never converses with the adapter: the leave runs on a
    // worker handed off; the adapter is deleted on its own thread once that worker is.
    const auto leaveAndClose = [g, usb] {
        if (g->m_joined && g->isTransportConnected())
            g->leaveNetwork();
        g->m_joined = false;  // tried: its end does not leave again
        if (usb)
            usb->closePort();
    };
    const auto deleteAtHome = [](EmberGateway* gone) {
        if (QThread::currentThread() == gone->thread())
            delete gone;
        else
            gone->deleteLater();
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (leaving && app && QThread::currentThread() == app->thread()) {
        std::shared_ptr<const void> deleting(g, [deleteAtHome](const void* p) {
            deleteAtHome(static_cast<EmberGateway*>(const_cast<void*>(p)));
        });
        CloseWork::runHandedOff(QStringLiteral("adapter leave"), leaveAndClose, std::move(deleting));
        return;
    }
    // Let go on a worker (or with nothing to leave): the leave, a step a stop does not cut
    // (within the workers' finish bound), and the port's close run here, so that the window's
    // thread, deleting it later, does neither.
    if (leaving) {
        const KXWorker::StopDeadlineScope toItsEnd;
        leaveAndClose();
    } else if (usb && !(app && QThread::currentThread() == app->thread())) {
        usb->closePort();
    }
    deleteAtHome(g);
}

GlobalGateway* GlobalGateway::Instance()
{
    static GlobalGateway* instance = new GlobalGateway;
    return instance;
}

GlobalGateway::GlobalGateway()
{
    // Releases and the prompts belong to the GUI thread, whoever asks first.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

GlobalGateway::~GlobalGateway()
{
    releaseGateway();
    dismissEmberDialog();
}

void GlobalGateway::setClock(KXClock* clock)
{
    m_clock = clock;
}

EmberGateway* GlobalGateway::getGateway(QWidget* parent, bool wait)
{
    if (parent)
        m_promptParent = parent;
    {
        QMutexLocker locker(&m_lock);
        if (m_gateway)
            return m_gateway.get();
    }
    pollForEmberGateway(wait);
    QMutexLocker locker(&m_lock);
    return m_gateway.get();
}

std::shared_ptr<EmberGateway> GlobalGateway::holdGateway()
{
    QMutexLocker locker(&m_lock);
    return m_gateway;
}

Gateway* GlobalGateway::scanForGateway()
{
    // The agent probes only the ports whose USB ids name a wireless adapter, so
    // the user's other USB serial devices get no reset frames; it stops at the
    // first one found, and deletes whatever stays in its lists.
    DiscoveryAgent agent;
    agent.discoverGateway_usbs(false);
    return agent.m_gateways.isEmpty() ? nullptr : agent.m_gateways.takeFirst();
}

void GlobalGateway::pollForEmberGateway(bool wait)
{
    m_cancelled = false;
    if (holdGateway())
        return;
    const bool window = QThread::currentThread() == thread();
    // A search for a window ends when that window closes: its Cancel or close is not lost.
    const std::function<bool()> closed = window ? PressWork::closedSince(m_promptParent) : std::function<bool()>();
    const auto ended = [&] { return m_cancelled || (window ? closed() : KXWorker::currentCancelled()); };
    while (!ended()) {
        KXDebug(100, Q_FUNC_INFO);
        if (window)
            scanOffThread(ended);
        else
            scanOnce();
        if (holdGateway()) {
            dismissEmberDialog();
            return;
        }
        if (!wait || ended())
            break;
        showEmberDialog();
        msSleepWithEvents(750);
    }
    if (window && !m_cancelled)
        dismissEmberDialog();
}

bool GlobalGateway::scanOnce()
{
    // One scan at a time: two would open the same ports and probe them at once.
    while (!m_scanLock.tryLock()) {
        if (KXWorker::currentCancelled())
            return false;
        (m_clock ? m_clock : KXClock::system())->pause(10);
    }
    const auto unlock = qScopeGuard([this] { m_scanLock.unlock(); });
    // An adapter let go is still on its port until its leave has ended: opened again meanwhile,
    // the two would share the port. Its leave ends within the workers' finish bound.
    if (!Gateway_USB_Ember::waitForLeaves(m_clock ? m_clock : KXClock::system()))
        return false;
    for (;;) {
        if (holdGateway())
            return true;  // found by the scan before
        if (KXWorker::currentCancelled())
            return false;
        Gateway* any = scanForGateway();
        auto* found = qobject_cast<Gateway_USB_Ember*>(any);
        if (any && !found) {
            delete any;
            continue;
        }
        if (!found)
            return false;
        // Released on the instance's thread, and only once.
        if (found->thread() != thread())
            found->moveToThread(thread());
        std::shared_ptr<EmberGateway> owned(found, [](EmberGateway* g) { endAdapter(g); });
        QPointer<EmberGateway> watched(found);
        connect(
            found, &Gateway_USB_Ember::sigUsbDisconnected, this,
            [this, watched] {
                if (watched && watched == m_watch)
                    slot_gatewayDeleted();
            },
            Qt::QueuedConnection);
        {
            QMutexLocker locker(&m_lock);
            if (!m_gateway) {
                // Shared by every run: the window's thread never converses with it.
                if (QCoreApplication* app = QCoreApplication::instance())
                    found->setWindowThread(app->thread());
                m_gateway = std::move(owned);
                m_watch = found;
            }
        }
        // owned still set: another thread opened an adapter meanwhile; this one goes.
        owned.reset();
        return true;
    }
}

void GlobalGateway::scanOffThread(const std::function<bool()>& ended)
{
    if (!m_scan) {
        auto* scan = new PressWork(QStringLiteral("adapter search"), [] { Instance()->scanOnce(); });
        m_scan = scan;
        scan->start();
    }
    const QPointer<QObject> scan = m_scan;
    ++m_scanWaiters;
    const bool done = PressWork::waitFor(qobject_cast<KXWorker*>(scan.data()), ended);
    --m_scanWaiters;
    // The last one waiting lets it go: ended, or stopped to end at its flag (a search another
    // call below this one on the stack still waits for goes on).
    if (scan && scan == m_scan && (done || m_scanWaiters == 0)) {
        m_scan.clear();
        KXWorker::stopAndDelete(static_cast<KXWorker*>(scan.data()), 0);
    }
}

bool GlobalGateway::releaseGateway(EmberGateway* only)
{
    std::shared_ptr<EmberGateway> released;
    {
        QMutexLocker locker(&m_lock);
        if (!m_gateway || (only && m_gateway.get() != only))
            return false;
        released = std::move(m_gateway);
        m_gateway.reset();
        m_watch.clear();
    }
    disconnect(released.get(), nullptr, this, nullptr);
    return true;  // deleted here or, while a holder keeps it, when the last one lets go
}

void GlobalGateway::deleteGateway(QObject* context, std::function<void()> then)
{
    std::shared_ptr<EmberGateway> released;
    {
        QMutexLocker locker(&m_lock);
        released = m_gateway;
    }
    const bool last = releaseGateway(released.get()) && released.use_count() == 1;
    // The last holder on the window's thread: a joined adapter leaves on a worker handed off, and
    // then runs once its port is closed (the demonstration opens it next).
    if (last && released->m_joined && released->isTransportConnected()
        && QThread::currentThread() == released->windowThread()) {
        EmberGateway* adapter = released.get();
        auto* usb = qobject_cast<Gateway_USB_Ember*>(adapter);
        // Counted until its port is closed: a search waits for it meanwhile.
        if (usb)
            usb->markLeaving();
        // Let go with the worker, on this thread: the adapter's end, then the caller's.
        struct Gone
        {
            std::shared_ptr<EmberGateway> adapter;
            QPointer<QObject> context;
            std::function<void()> then;
            ~Gone()
            {
                adapter.reset();
                if (context && then)
                    QMetaObject::invokeMethod(context.data(), std::move(then), Qt::QueuedConnection);
            }
        };
        auto gone = std::make_shared<Gone>();
        gone->adapter = std::move(released);
        gone->context = context;
        gone->then = std::move(then);
        CloseWork::runHandedOff(
            QStringLiteral("adapter leave"),
            [adapter, usb] {
                adapter->leaveNetwork();
                adapter->m_joined = false;  // tried: its end does not leave again
                if (usb)
                    usb->closePort();
            },
            std::move(gone));
        return;
    }
    // Deleted here when no run holds it.
    released.reset();
    if (context && then)
        then();
}

void GlobalGateway::slot_gatewayDeleted()
{
    logLine(100, Q_FUNC_INFO, QStringLiteral("Gateway was pulled out? Deleting."));
    releaseGateway();
}

void GlobalGateway::slot_cancelDialog()
{
    if (m_prompt) {
        m_prompt->deleteLater();
        m_prompt = nullptr;
    }
    m_cancelled = true;
}

void GlobalGateway::showEmberDialog()
{
    if (m_prompt || QThread::currentThread() != thread())
        return;  // worker threads show nothing
    m_prompt = new EmberDialog(m_promptParent);
    connect(m_prompt, &QDialog::rejected, this, &GlobalGateway::slot_cancelDialog);
    m_prompt->show();
}

void GlobalGateway::dismissEmberDialog()
{
    if (!m_prompt || QThread::currentThread() != thread())
        return;
    delete m_prompt;
    m_prompt = nullptr;
}

void GlobalGateway::msSleepWithEvents(int ms)
{
    KXClock* clock = m_clock ? m_clock : KXClock::system();
    const qint64 start = clock->steadyMs();
    for (qint64 elapsed = 0; elapsed < ms; elapsed = clock->steadyMs() - start) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        clock->pause(int(qMin<qint64>(10, ms - elapsed)));
    }
}

bool GlobalGateway::sleepMs(int ms)
{
    return KXWorker::devicePause(m_clock ? m_clock : KXClock::system(), ms);
}

KXResult GlobalGateway::joinAs(EmberGateway* gateway, int role, quint64 extendedPanId, quint64 channelMask,
                               unsigned int hopCount)
{
    if (hopCount == 0)
        return gateway->joinNetwork(role, extendedPanId, channelMask, 0);
    return gateway->joinNetworkWithHopCount(hopCount, role, extendedPanId, channelMask);
}

KXResult GlobalGateway::joinNetwork(quint64 extendedPanId, quint64 channelMask, bool askBeforeCoordinating,
                                    bool mayCoordinate, bool resolveBifurcation, unsigned int hopCount,
                                    bool coordinatorOnly)
{
    if (coordinatorOnly && !mayCoordinate)
        return KXResult::Failure;
    // Kept alive through the join even when it is released meanwhile.
    std::shared_ptr<EmberGateway> gateway = holdGateway();
    if (!gateway)
        return KXResult::Failure;
    const QString panText = hex(extendedPanId, 16);
    const QString maskText = hex(channelMask, 4);

    KXResult result = KXResult::Failure;
    // The last router try ended with the adapter's exchanges timed out, not stopped.
    bool silent = false;
    if (!coordinatorOnly) {
        for (int attempt = 1; attempt <= 6; ++attempt) {
            // A stopped run tries no more rounds.
            if (KXWorker::currentCancelled())
                return result;
            logLine(100, Q_FUNC_INFO,
                    QStringLiteral("Joining network %1: %2 as router: %3").arg(panText, maskText).arg(attempt));
            quint16 address = 0;
            KXResult idRead = KXResult::Failure;
            QStringList segments;
            {
                // The join and the read of its node id are one conversation of the adapter's.
                const EmberGateway::Conversation turn(*gateway, EmberGateway::s_moveWaitMs,
                                                      EmberGateway::Conversation::Lock::Move);
                result = turn.isHeld() ? joinAs(gateway.get(), 1, extendedPanId, channelMask, hopCount) : turn.result();
                // A stopped join reads nothing more.
                if (result == KXResult::Success && !KXWorker::currentCancelled())
                    idRead = gateway->ezspGetNodeId(address);
                if (result == KXResult::BifurcatedNetwork)
                    segments = EmberGateway::lastSplitOfThisThread();
            }
            silent = result == KXResult::Timeout && !KXWorker::currentCancelled();
            if (result == KXResult::Success) {
                if (idRead == KXResult::Success) {
                    if ((address & 0xF000) != 0xB000) {
                        KXDebug(900, Q_FUNC_INFO) << "Joined with short addr" << hex(address, 4);
                        return KXResult::Success;
                    }
                    KXDebug(100, Q_FUNC_INFO) << "Joined with Bnnn short address:" << hex(address, 4);
                }
                result = KXResult::Failure;
                continue;
            }
            if (result == KXResult::BifurcatedNetwork) {
                if (!resolveBifurcation)
                    return result;
                if (holdGateway() != gateway) {  // released meanwhile
                    pollForEmberGateway(true);
                    gateway = holdGateway();
                    if (!gateway)
                        return KXResult::BifurcatedNetwork;
                }
                // Asked on the window's thread, with the segments this join found; a worker's
                // stop ends its wait for the answer.
                auto asked = std::make_shared<std::pair<bool, QString>>(false, QString());
                const bool answered = PressWork::onWindowThread([this, asked, segments] {
                    asked->first = askForBifurcatedJoin(segments, m_promptParent, asked->second);
                });
                if (!answered || !asked->first)
                    return KXResult::BifurcatedNetwork;
                const QString choice = asked->second;
                bool ok = false;
                const QStringList fields = choice.split(QLatin1Char(','));
                const quint32 shortPanId = fields.size() > 1 ? fields.at(1).toUInt(&ok, 16) : 0;
                if (!ok || shortPanId > 0xFFFF) {
                    KXDebug(1, Q_FUNC_INFO) << "Bug: Failed to convert BifurcationDialog str to short panid:"
                                            << choice;
                    return KXResult::Failure;
                }
                return tryBifurcatedJoin(gateway.get(), extendedPanId, channelMask, quint16(shortPanId), hopCount);
            }
            if (result == KXResult::UsbDisconnected) {
                releaseGateway(gateway.get());
                return result;
            }
        }
        result = KXResult::Failure;
    }
    // A silent adapter is no reason to coordinate: the fixtures are not to blame.
    if (silent) {
        logLine(100, Q_FUNC_INFO, silentAdapterText());
        return KXResult::Timeout;
    }
    if (!mayCoordinate)
        return result;

    if (askBeforeCoordinating) {
        quint32 group = 0;
        quint32 freq = 0;
        bool encrypted = false;
        const QString nwid = RVNetwork::groupAndFreqFromPanidAndChmask(extendedPanId, channelMask, &group, &freq,
                                                                       &encrypted)
                                 ? RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted)
                                 : QStringLiteral("UNKNOWN");
        auto answer = std::make_shared<QMessageBox::StandardButton>(QMessageBox::No);
        const bool answered =
            PressWork::onWindowThread([answer, nwid] { *answer = allowWirelessCoordinationDialog(nwid); });
        if (!answered)
            return KXResult::Failure;
        if (*answer == QMessageBox::No) {
            logLine(100, Q_FUNC_INFO, QStringLiteral("User opted NOT to join as a coordinator"));
            return KXResult::Failure;
        }
    }
    if (!sleepMs(250))
        return KXResult::Failure;  // stopped: no coordinator join
    logLine(100, Q_FUNC_INFO, QStringLiteral("Joining network %1: %2 as coordinator").arg(panText, maskText));
    result = joinAs(gateway.get(), 0, extendedPanId, channelMask, hopCount);
    if (result == KXResult::UsbDisconnected) {
        releaseGateway(gateway.get());
        return result;
    }
    sleepMs(3000);  // the coordinator settles; a stop ends the wait
    return result;
}

QString GlobalGateway::silentAdapterText()
{
    return QCoreApplication::translate("GlobalGateway", "USB Wireless Adapter did not answer");
}

QMessageBox::StandardButton GlobalGateway::allowWirelessCoordinationDialog(const QString& nwid)
{
    return Prompts::warning(nullptr, QObject::tr("Allow Wireless Coordination"),
                            QObject::tr("Unable to talk to the fixtures in network %1.\n\nWould you like to enable "
                                        "wireless coordination of this network?")
                                .arg(nwid),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

bool GlobalGateway::askForBifurcatedJoin(const QStringList& segments, QWidget* parent, QString& choice)
{
    choice.clear();
    if (PromptAsker::withdrawnNow())
        return false;
    if (segments.size() < 2) {
        KXDebug(100, Q_FUNC_INFO) << "Bug: Gateway reports bifurcation, but the networkList has a count of"
                                  << int(segments.size());
        return false;
    }
    // A child of the parent, which deletes it.
    auto* dialog = new BifurcationDialog(parent);
    dialog->setNetworkList(segments);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    const bool accepted = DialogFactory::instance().runBifurcation(dialog) == QDialog::Accepted;
    if (accepted)
        choice = dialog->getNetworkStr();
    if (!parent)
        dialog->deleteLater();
    return accepted;
}

KXResult GlobalGateway::tryBifurcatedJoin(EmberGateway* gateway, quint64 extendedPanId, quint64 channelMask,
                                          quint16 shortPanId, unsigned int hopCount)
{
    for (int attempt = 1; attempt <= 6; ++attempt) {
        if (KXWorker::currentCancelled())
            return KXResult::Failure;
        logLine(100, Q_FUNC_INFO,
                QStringLiteral("Joining network %1: %2 as router with shortpanid %3: %4")
                    .arg(hex(extendedPanId, 16), hex(channelMask, 4), hex(shortPanId, 4))
                    .arg(attempt));
        const KXResult result = gateway->joinNetworkWithShortPanId(1, extendedPanId, channelMask, shortPanId, hopCount);
        if (result == KXResult::Success)
            return result;
        if (result == KXResult::UsbDisconnected) {
            Instance()->releaseGateway(gateway);
            return result;
        }
    }
    return KXResult::Failure;
}
