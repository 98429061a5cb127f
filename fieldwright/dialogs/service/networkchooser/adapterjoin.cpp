#include "adapterjoin.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include <utility>

#include "closework.h"
#include "dialogpatterns.h"
#include "embergateway.h"
#include "gateway_usb_ember.h"
#include "globalgateway.h"
#include "kxdebug.h"
#include "networklocker.h"
#include "rvnetwork.h"

AdapterJoin::AdapterJoin(QWidget* dialog)
    : QObject(dialog), m_dialog(dialog), m_mark(std::make_shared<AdapterMark>())
{
}

AdapterJoin::~AdapterJoin()
{
    disconnect(m_unplugged);
    m_gateway.reset();
    if (!m_leaveOnClose)
        return;
    // Only the network this dialog joined, on a thread of its own, and not while a worker handed
    // off still talks through the adapter: the leave waits until the last of them has gone (they
    // are deleted once their thread has ended), and ends within the bound of their close.
    const std::shared_ptr<AdapterMark> mark = m_mark;
    const QList<QPointer<QObject>> before(m_workers.cbegin(), m_workers.cend());
    const qint64 closed = CloseWork::closedAt(before);
    auto left = std::make_shared<int>(0);
    for (const QPointer<QObject>& w : before)
        if (w) {
            ++*left;
            connect(w.data(), &QObject::destroyed, QCoreApplication::instance(), [left, mark, closed] {
                if (--*left == 0)
                    AdapterMark::leaveOffThread(mark, closed);
            });
        }
    if (*left == 0)
        AdapterMark::leaveOffThread(mark, closed);
}

void AdapterJoin::leaveAfter(QThread* worker)
{
    m_workers.removeAll(nullptr);
    if (worker && !m_workers.contains(worker))
        m_workers << worker;
}

QString AdapterJoin::silentText()
{
    return GlobalGateway::silentAdapterText();
}

bool AdapterJoin::isJoined() const
{
    return m_joined && m_mark->isUnmoved(m_gateway);
}

void AdapterJoin::setStatusLabel(QLabel* label)
{
    QPointer<QLabel> guarded(label);
    m_report = [guarded](const QString& text, bool failure) {
        if (!guarded)
            return;
        setColor(guarded, failure ? Qt::red : Qt::black);
        guarded->setText(text);
    };
}

void AdapterJoin::setTarget(const QString& nwid)
{
    m_target = nwid;
    m_panid = RVNetwork::panidFromNwid(nwid);
    m_chmask = RVNetwork::chmaskFromNwid(nwid);
}

void AdapterJoin::report(const QString& text, bool failure)
{
    if (m_report)
        m_report(text, failure);
}

void AdapterJoin::forget()
{
    disconnect(m_unplugged);
    m_gateway.reset();
    m_joined = false;
    m_joinedNwid.clear();
}

EmberGateway* AdapterJoin::takeAdapter()
{
    GlobalGateway* gg = GlobalGateway::Instance();
    // Released meanwhile (unplugged without our handler seeing it yet): never use it again.
    if (m_gateway && gg->holdGateway() != m_gateway)
        forget();
    if (m_gateway)
        return m_gateway.get();
    if (!gg->getGateway(m_dialog, true))
        return nullptr;
    m_gateway = gg->holdGateway();
    if (!m_gateway)
        return nullptr;
    if (auto* usb = qobject_cast<Gateway_USB_Ember*>(m_gateway.get()))
        m_unplugged = connect(usb, &Gateway_USB_Ember::sigUsbDisconnected, this, &AdapterJoin::slot_gatewayDeleted,
                              Qt::QueuedConnection);
    return m_gateway.get();
}

bool AdapterJoin::joinThen(std::function<void(KXResult joined)> then)
{
    if (!canStart())
        return false;
    report(m_texts.joining, false);
    // This dialog's own join of another network is left first.
    return exchangeThen(isJoined() && m_joinedNwid != m_target, [this, then = std::move(then)](KXResult result) {
        reported(result);
        if (then)
            then(result);
    });
}

bool AdapterJoin::reported(KXResult result)
{
    return reported(result, m_target);
}

bool AdapterJoin::reported(KXResult result, const QString& nwid)
{
    if (result == KXResult::Success)
        report(m_texts.joined.arg(nwid), false);
    else if (result == KXResult::UsbDisconnected)
        report(m_texts.disconnected, true);
    else if (result == KXResult::Timeout)
        report(m_texts.silent, true);
    else
        report(m_texts.failed.arg(nwid), true);
    return result == KXResult::Success;
}

bool AdapterJoin::joinTargetThen(std::function<void(KXResult joined)> then)
{
    return exchangeThen(false, std::move(then));
}

bool AdapterJoin::canStart() const
{
    return !isBusy() && m_dialog && m_dialog->window()->isVisible();
}

bool AdapterJoin::exchangeThen(bool leaveFirst, std::function<void(KXResult result)> then)
{
    if (!canStart())
        return false;
    struct Run
    {
        std::shared_ptr<EmberGateway> gateway;
        std::shared_ptr<AdapterMark> mark;
        quint64 panid, chmask;
        unsigned int hops;
        KXResult result = KXResult::Failure;
    };
    auto run = std::make_shared<Run>(Run {m_gateway, m_mark, m_panid, m_chmask, m_hopCount});
    // Left or joined anew: the join is this dialog's again only once the worker's end says so.
    m_joined = false;
    m_joinedNwid.clear();
    const QString nwid = m_target;
    m_run = PressWork::startThen(
        m_dialog, QStringLiteral("adapter join"),
        [run, leaveFirst] {
            // Only this dialog's own join is left, and only while nothing moved the adapter since.
            if (leaveFirst)
                run->mark->leave(run->gateway);
            const quint64 before = AdapterMark::movesHere();
            run->result =
                GlobalGateway::Instance()->joinNetwork(run->panid, run->chmask, true, true, true, run->hops, false);
            // Even a failed join may have left the adapter on the network: the close leaves it.
            run->mark->setOwn(run->gateway, before);
        },
        [this, run, nwid, then = std::move(then)] {
            const KXResult result = run->result;
            if (result == KXResult::UsbDisconnected) {
                forget();  // the holder has dropped it already
            } else {
                m_joined = result == KXResult::Success;
                m_joinedNwid = m_joined ? nwid : QString();
            }
            if (then)
                then(result);
        },
        run);
    if (!m_run)
        return false;
    // The close's leave waits for it: a join it still makes is this dialog's too.
    leaveAfter(m_run.data());
    return true;
}

void AdapterJoin::post(const QPointer<QObject>& guard, std::function<void()> f)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, f = std::move(f)] {
            if (guard)
                f();
        },
        Qt::QueuedConnection);
}

QPointer<PressWork> AdapterJoin::runOnTarget(std::function<void()> work, std::function<void(KXResult joined)> then,
                                             bool sayJoin)
{
    if (isBusy() || !m_dialog)
        return nullptr;
    struct Run
    {
        std::shared_ptr<EmberGateway> gateway;
        std::shared_ptr<AdapterMark> mark;
        QString nwid;
        quint64 panid, chmask;
        unsigned int hops;
        bool reuse;
        bool leaveFirst;
        KXResult result = KXResult::Failure;
        bool reused = false;
    };
    const bool joined = isJoined();
    auto run = std::make_shared<Run>(Run {m_gateway, m_mark, m_target, m_panid, m_chmask, m_hopCount,
                                          joined && m_joinedNwid == m_target, joined && m_joinedNwid != m_target});
    constexpr const char* tag = "QPointer<PressWork> AdapterJoin::runOnTarget(...)";
    if (m_joined && !joined)
        KXDebug(100, tag) << "Joining" << m_target << "again: the adapter was moved since it joined" << m_joinedNwid;
    else if (run->leaveFirst)
        KXDebug(100, tag) << "Leaving" << m_joinedNwid << "to join" << m_target;
    // What the worker posts runs only while this lives.
    const QPointer<QObject> guard(this);
    auto say = [this, guard](const QString& text, bool failure) {
        post(guard, [this, text, failure] { report(text, failure); });
    };
    auto body = [this, run, say, guard, sayJoin, work = std::move(work)] {
        // Every wait of the run, for the network's lock or for the adapter, is said in its status.
        const NetworkLocker::WaitReport waits([say](const QString& text) { say(text, false); });
        NetworkLocker* locker = NetworkLocker::Instance();
        const bool waited = locker->isHeld(run->nwid);
        const bool locked = locker->waitToJoin(run->nwid);
        if (KXWorker::currentCancelled()) {
            if (locked)
                locker->releaseNetworkLock(run->nwid);
            return;
        }
        // A network outside the lock table: the join goes on without a lock, as other runs do.
        struct Unlock
        {
            const QString& nwid;
            bool locked;
            ~Unlock()
            {
                if (locked)
                    NetworkLocker::Instance()->releaseNetworkLock(nwid);
            }
        } unlock {run->nwid, locked};
        if (run->reuse && run->mark->isUnmoved(run->gateway)) {
            run->result = KXResult::Success;
            run->reused = true;
        } else {
            if (waited && sayJoin)
                post(guard, [this] { report(m_texts.joining, false); });
            if (run->leaveFirst)
                run->mark->leave(run->gateway);
            const quint64 before = AdapterMark::movesHere();
            run->result =
                GlobalGateway::Instance()->joinNetwork(run->panid, run->chmask, true, true, true, run->hops, false);
            // Even a failed join may have left the adapter on the network: the close leaves it.
            run->mark->setOwn(run->gateway, before);
            const KXResult result = run->result;
            if (sayJoin)
                post(guard, [this, result, nwid = run->nwid] { reported(result, nwid); });
        }
        if (run->result == KXResult::Success && work && !KXWorker::currentCancelled())
            work();
    };
    auto done = [this, run, then = std::move(then)] {
        m_joined = false;
        m_joinedNwid.clear();
        if (run->result == KXResult::UsbDisconnected)
            forget();  // the holder has dropped it already
        m_joined = run->result == KXResult::Success;
        m_joinedNwid = m_joined ? run->nwid : QString();
        if (then)
            then(run->result);
    };
    if (!run->reuse && sayJoin)
        report(m_texts.joining, false);
    m_run = PressWork::startThen(m_dialog, QStringLiteral("adapter run"), std::move(body), std::move(done), run);
    // The close's leave waits for it: a join it still makes is this dialog's too.
    leaveAfter(m_run.data());
    return m_run;
}

bool AdapterJoin::isBusy() const
{
    return PressWork::isRunning(m_run);
}

bool AdapterJoin::prepareThen(const QString& nwid, std::function<void(bool ready)> then)
{
    if (isBusy())
        return false;
    setTarget(nwid);
    if (!takeAdapter())
        return false;
    if (m_joined && !isJoined()) {
        KXDebug(100, "bool AdapterJoin::prepareThen(const QString&, std::function<void(bool)>)")
            << "Joining" << m_target << "again: the adapter was moved since it joined" << m_joinedNwid;
        m_joined = false;
        m_joinedNwid.clear();
    }
    if (!m_joined || m_joinedNwid != m_target) {
        if (!canStart())
            return false;
        const bool leaving = m_joined;
        if (leaving)
            KXDebug(100, "bool AdapterJoin::prepareThen(const QString&, std::function<void(bool)>)")
                << "Leaving" << m_joinedNwid << "to join" << m_target;
        report(m_texts.joining, false);
        return exchangeThen(leaving, [this, then = std::move(then)](KXResult result) {
            const bool ready = reported(result);
            if (ready)
                report(m_texts.connecting, false);
            if (then)
                then(ready);
        });
    }
    report(m_texts.connecting, false);
    if (then)
        then(true);
    return true;
}

void AdapterJoin::slot_gatewayDeleted()
{
    forget();
    emit sigGatewayDeleted();
}
