#include "gateway_ether.h"

// Without an open telnet link every device operation fails.

Gateway_Ether::Gateway_Ether(const QString& address)
{
    m_address = address;
    m_type = TypeEther;
    m_textCommandTimeout = 10000;
    m_deviceCommandTimeout = 10000;
    m_discoveryTimeout = 10000;
    m_discoveryWindow = 10000;
}

KXResult Gateway_Ether::getProtocolVersion(QString&)
{
    return KXResult::NetworkDisconnected;
}

KXResult Gateway_Ether::getProtocolVersionFromPMU(PMU*, QString&)
{
    return KXResult::NetworkDisconnected;
}

KXResult Gateway_Ether::openConnection()
{
    return KXResult::NetworkDisconnected;
}

KXResult Gateway_Ether::closeConnection()
{
    return KXResult::Success;
}

KXResult Gateway_Ether::reset()
{
    return KXResult::NetworkDisconnected;
}

KXResult Gateway_Ether::joinNetwork(int, quint64, quint64, quint16)
{
    return KXResult::NetworkDisconnected;
}

KXResult Gateway_Ether::leaveNetwork()
{
    return KXResult::NetworkDisconnected;
}

KXResult Gateway_Ether::discoverPMUs(quint8, quint8, quint8)
{
    return KXResult::NetworkDisconnected;
}

KXResult Gateway_Ether::issuePMUCommand(quint64, const QString&, QString&, int, bool, bool)
{
    return KXResult::NetworkDisconnected;
}

KXResult Gateway_Ether::broadcastCommand(const QString&, quint8)
{
    return KXResult::NetworkDisconnected;
}

int Gateway_Ether::getLastRSSI(quint16)
{
    return 0;
}
