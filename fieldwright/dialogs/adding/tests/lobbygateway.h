#pragma once
// The gateway module the assignment wizard's tests find: "Lobby GW" on loopback, behind
// made-up Ethernet interfaces whose broadcast goes to its 127.0.0.1.

#include <QHostAddress>
#include <QList>
#include <QString>

#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "kxgn.h"

namespace addingtest {

// count made-up interfaces (127.0.0.2, .3, ...), each broadcasting to the peers' 127.0.0.1.
inline void listLoopbackInterfaces(int count)
{
    DiscoveryAgent::setInterfaceLister([count] {
        QList<EthernetInterface> list;
        for (int i = 0; i < count; ++i)
            list.append({QStringLiteral("Ethernet %1").arg(i), QStringLiteral("en%1").arg(i), QString(),
                         QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 2)), QHostAddress(QStringLiteral("127.0.0.1"))});
        return list;
    });
}

// The module answers the discovery as the Lobby gateway, serial number 00C0FFEE, firmware 10.11.12.
inline void answerAsLobbyGateway(fwpeer::EtherModulePeer& peer)
{
    KXGN::setPortForTests(peer.udpPort());
    peer.setName(QStringLiteral("Lobby GW"));
    peer.setSerialNumber(0x00C0FFEE);
    peer.setValue(0, 0x0A0B0C);
}

}  // namespace addingtest
