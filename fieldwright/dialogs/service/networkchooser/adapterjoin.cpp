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

AdapterJoin::AdapterJoin(QWidget* dialog) : QObject(dialog), m_dialog(dialog) {}

AdapterJoin::~AdapterJoin()
{
    disconnect(m_unplugged);
    std::shared_ptr<EmberGateway> mine = std::exchange(m_gateway, nullptr);
    if (!m_leaveOnClose)
        return;
    // None held (none taken, or the one held was unplugged): no worker talks through the one
    // open now.
    if (!mine) {
        leaveNow(nullptr);
        return;
    }
    // A worker handed off still talks through the adapter: it stays on its network until the
    // last of them has gone (they are deleted once their thread has ended).
    auto left = std::make_shared<int>(0);
    const quint64 moves = m_moves;
    for (const QPointer<QThread>& w : std::as_const(m_workers))
        if (w) {
            ++*left;
            connect(w.data(), &QObject::destroyed, QCoreApplication::instance(), [left, mine, moves] {
                if (--*left == 0)
                    leaveNow(mine, moves);
            });
        }
    if (*left == 0)
        leaveNow(nullptr);
}

void AdapterJoin::leaveAfter(QThread* worker)
{
    m_workers.removeAll(nullptr);
    if (worker && !m_workers.contains(worker))
        m_workers << worker;
}

void AdapterJoin::leaveNow(const std::shared_ptr<EmberGateway>& mine, quint64 moves)
{
    // Whatever adapter is open now, so that the next dialog starts off any network; after a
    // worker's late end, only the one it used, and not when a dialog opened since has moved it.
    std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
    if (!held || (mine && held != mine))
        return;
    if (mine && held->networkMoves() != moves) {
        KXDebug(100, "static void AdapterJoin::leaveNow(const std::shared_ptr<EmberGateway>&, quint64)")
            << "The adapter was moved since this dialog left it: it stays on its network";
        return;
    }
    held->leaveNetwork();
}

void AdapterJoin::markMoved()
{
    m_moves = m_gateway ? m_gateway->networkMoves() : 0;
}

bool AdapterJoin::isJoined() const
{
    return m_joined && m_gateway && m_gateway->networkMoves() == m_moves;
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
    markMoved();
    if (auto* usb = qobject_cast<Gateway_USB_Ember*>(m_gateway.get()))
        m_unplugged = connect(usb, &Gateway_USB_Ember::sigUsbDisconnected, this, &AdapterJoin::slot_gatewayDeleted,
                              Qt::QueuedConnection);
    return m_gateway.get();
}

bool AdapterJoin::join()
{
    report(m_texts.joining, false);
    const KXResult result =
        GlobalGateway::Instance()->joinNetwork(m_panid, m_chmask, true, true, true, m_hopCount, false);
    if (result == KXResult::Success) {
        report(m_texts.joined.arg(m_target), false);
        m_joined = true;
        m_joinedNwid = m_target;
        markMoved();
        return true;
    }
    if (result == KXResult::UsbDisconnected) {
        report(m_texts.disconnected, true);
        forget();  // the holder has dropped it already
        return false;
    }
    report(m_texts.failed.arg(m_target), true);
    m_joined = false;
    m_joinedNwid.clear();
    markMoved();
    return false;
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
        m_gateway->leaveNetwork();
        m_joined = false;
        m_joinedNwid.clear();
        markMoved();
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
