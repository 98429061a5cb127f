/*
 * Lifts a gateway record out of the map's list and holds it until its replacement is settled one
 * way or the other. take() notes the place and the linked networks, then either putBack() restores
 * them or drop() gives the record up; both leave the object empty, so a second call does nothing.
 * The destructor calls putBack(), so leaving early undoes the removal.
 */
#include "takengateway.h"

#include <QCoreApplication>

#include <memory>

#include "closework.h"
#include "gateway.h"
#include "kxdebug.h"
#include "rvmodel.h"
#include "rvnetwork.h"

TakenGateway::~TakenGateway()
{
    putBack();
}

bool TakenGateway::take(RVModel* model, Gateway* gateway)
{
    if (!model || !gateway)
        return false;
    // Place and links are read first, since after the removal the list can no longer tell the
    // index.
    const qsizetype index = model->m_gateways.indexOf(gateway);
    QList<RVNetwork*> linked;
    for (RVNetwork* n : std::as_const(model->m_networks))
        if (n->m_gatewayUuid == gateway->m_uuid)
            linked << n;
    if (index < 0 || !model->removeGateway(gateway->m_uuid))
        return false;
    m_model = model;
    m_gateway = gateway;
    m_index = index;
    m_linked = linked;
    return true;
}

void TakenGateway::putBack()
{
    if (!m_gateway)
        return;
    if (m_model->putBackGateway(m_gateway, m_index)) {
        // Networks that left the map meanwhile are skipped, as their pointers may dangle.
        for (RVNetwork* n : std::as_const(m_linked))
            if (m_model->m_networks.contains(n))
                n->m_gatewayUuid = m_gateway->m_uuid;
    } else {
        KXDebug(1, Q_FUNC_INFO) << "Bug: could not put back gateway" << m_gateway->getSNStr();
        delete m_gateway;
    }
    m_gateway = nullptr;
    m_linked.clear();
}

void TakenGateway::drop()
{
    if (!m_gateway)
        return;
    for (RVNetwork* n : std::as_const(m_model->m_networks))
        if (n->m_gatewayUuid == m_gateway->m_uuid)
            n->m_gatewayUuid = QUuid();
    Gateway* gateway = std::exchange(m_gateway, nullptr);
    m_linked.clear();
    // An EZSP gateway whose link is up leaves the network on its way out: that runs on a
    // worker, the delete after it on the window's thread.
    if (gateway->m_type == Gateway::TypeTCPEmber) {
        // The shared pointer's deleter runs when the last holder lets go, and posts the delete to
        // the application object's thread.
        CloseWork::runHandedOff(QStringLiteral("drop gateway"), [gateway] { gateway->closeConnection(); },
                                std::shared_ptr<const void>(gateway, [](const Gateway* g) {
                                    auto* gw = const_cast<Gateway*>(g);
                                    // Its own object lives on its socket thread, which its end stopped.
                                    QMetaObject::invokeMethod(QCoreApplication::instance(), [gw] { delete gw; }, Qt::QueuedConnection);
                                }));
        return;
    }
    delete gateway;
}
