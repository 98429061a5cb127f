#pragma once
// The EZSP gateway on Ethernet that a map file makes while no link maker is
// installed: it keeps its element, and every device operation reports no link.

#include "gateway_ether.h"

class OfflineEmberGateway : public Gateway_Ether
{
    Q_OBJECT

public:
    OfflineEmberGateway(const QString& address, int) : Gateway_Ether(address) { m_type = TypeTCPEmber; }

    QString getProtocolName() const override { return QStringLiteral("EZSP"); }
};
