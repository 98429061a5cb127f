#include "adapterjoin.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include <utility>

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
    // are deleted once their thread has ended).
    const std::shared_ptr<AdapterMark> mark = m_mark;
    auto left = std::make_shared<int>(0);
    for (const QPointer<QThread>& w : std::as_const(m_workers))
        if (w) {
            ++*left;
            connect(w.data(), &QObject::destroyed, QCoreApplication::instance(), [left, mark] {
                if (--*left == 0)
                    AdapterMark::leaveOffThread(mark);
            });
        }
    if (*left == 0)
        AdapterMark::leaveOffThread(mark);
}

void AdapterJoin::leaveAfter(QThread* worker)
{
    m_workers.removeAll(nullptr);
    if (worker && !m_workers.contains(worker))
        m_workers << worker;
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
    report(m_texts.joining, false);
    const KXResult result = joinTarget();
    if (result == KXResult::Success)
        report(m_texts.joined.arg(m_target), false);
    else if (result == KXResult::UsbDisconnected)
        report(m_texts.disconnected, true);
    else
        report(m_texts.failed.arg(m_target), true);
    return result == KXResult::Success;
}

KXResult AdapterJoin::joinTarget()
{
    const quint64 before = AdapterMark::movesHere();
    const KXResult result =
        GlobalGateway::Instance()->joinNetwork(m_panid, m_chmask, true, true, true, m_hopCount, false);
    if (result == KXResult::UsbDisconnected) {
        forget();  // the holder has dropped it already
        return result;
    }
    // Even a failed join may have left the adapter on the network: the close leaves it.
    m_mark->setOwn(m_gateway, before);
    m_joined = result == KXResult::Success;
    m_joinedNwid = m_joined ? m_target : QString();
    return result;
}

bool AdapterJoin::prepare(const QString& nwid)
{
    setTarget(nwid);
    if (!takeAdapter())
        return false;
    if (m_joined && !isJoined()) {
        KXDebug(100, "bool AdapterJoin::prepare(const QString&)")
            << "Joining" << m_target << "again: the adapter was moved since it joined" << m_joinedNwid;
        m_joined = false;
        m_joinedNwid.clear();
    }
    if (m_joined && m_joinedNwid != m_target) {
        KXDebug(100, "bool AdapterJoin::prepare(const QString&)")
            << "Leaving" << m_joinedNwid << "to join" << m_target;
        const quint64 before = AdapterMark::movesHere();
        m_gateway->leaveNetwork();
        m_mark->setOwn(m_gateway, before);
        m_joined = false;
        m_joinedNwid.clear();
    }
    if (!m_joined && !join())
        return false;
    report(m_texts.connecting, false);
    return true;
}

void AdapterJoin::slot_gatewayDeleted()
{
    forget();
    emit sigGatewayDeleted();
}
