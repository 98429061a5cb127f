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

bool AdapterJoin::join()
{
    if (m_busy)
        return false;
    report(m_texts.joining, false);
    KXResult result = KXResult::Failure;
    // This dialog's own join of another network is left first.
    return exchange(isJoined() && m_joinedNwid != m_target, result) && reported(result);
}

bool AdapterJoin::reported(KXResult result)
{
    if (result == KXResult::Success)
        report(m_texts.joined.arg(m_target), false);
    else if (result == KXResult::UsbDisconnected)
        report(m_texts.disconnected, true);
    else if (result == KXResult::Timeout)
        report(m_texts.silent, true);
    else
        report(m_texts.failed.arg(m_target), true);
    return result == KXResult::Success;
}

KXResult AdapterJoin::joinTarget()
{
    KXResult result = KXResult::Failure;
    exchange(false, result);
    return result;
}

bool AdapterJoin::exchange(bool leaveFirst, KXResult& result)
{
    if (m_busy)
        return false;
    m_busy = true;
    struct Run
    {
        std::shared_ptr<EmberGateway> gateway;
        std::shared_ptr<AdapterMark> mark;
        quint64 panid, chmask;
        unsigned int hops;
        KXResult result = KXResult::Failure;
    };
    auto run = std::make_shared<Run>(Run {m_gateway, m_mark, m_panid, m_chmask, m_hopCount});
    auto* worker = new PressWork(QStringLiteral("adapter join"), [run, leaveFirst] {
        // Only this dialog's own join is left, and only while nothing moved the adapter since.
        if (leaveFirst)
            run->mark->leave(run->gateway);
        const quint64 before = AdapterMark::movesHere();
        run->result = GlobalGateway::Instance()->joinNetwork(run->panid, run->chmask, true, true, true, run->hops, false);
        // Even a failed join may have left the adapter on the network: the close leaves it.
        run->mark->setOwn(run->gateway, before);
    });
    // The close's leave waits for it: a join it still makes is this dialog's too.
    leaveAfter(worker);
    worker->start();
    const bool done = PressWork::waitFor(worker, PressWork::closedSince(m_dialog));
    KXWorker::stopAndDelete(worker, 0, run);
    m_busy = false;
    m_joined = false;
    m_joinedNwid.clear();
    if (!done)
        return false;
    result = run->result;
    if (result == KXResult::UsbDisconnected) {
        forget();  // the holder has dropped it already
        return true;
    }
    m_joined = result == KXResult::Success;
    m_joinedNwid = m_joined ? m_target : QString();
    return true;
}

bool AdapterJoin::prepare(const QString& nwid)
{
    if (m_busy)
        return false;
    setTarget(nwid);
    if (!takeAdapter())
        return false;
    if (m_joined && !isJoined()) {
        KXDebug(100, "bool AdapterJoin::prepare(const QString&)")
            << "Joining" << m_target << "again: the adapter was moved since it joined" << m_joinedNwid;
        m_joined = false;
        m_joinedNwid.clear();
    }
    if (!m_joined || m_joinedNwid != m_target) {
        const bool leaving = m_joined;
        if (leaving)
            KXDebug(100, "bool AdapterJoin::prepare(const QString&)")
                << "Leaving" << m_joinedNwid << "to join" << m_target;
        report(m_texts.joining, false);
        KXResult result = KXResult::Failure;
        if (!exchange(leaving, result) || !reported(result))
            return false;
    }
    report(m_texts.connecting, false);
    return true;
}

void AdapterJoin::slot_gatewayDeleted()
{
    forget();
    emit sigGatewayDeleted();
}
