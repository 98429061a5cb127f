/*
 * Carries fixture commands through a gateway and programs a fixture from its map record.
 * exchange() passes each request of the command set to the gateway, if need be with a time-out of
 * its own, while readProtocolVersion() asks the gateway directly. toPhysicalFixture() has the base
 * class write the settings, then settles the network, and notes role and network in the map record
 * last.
 */
#include "pmu_remote.h"

#include <QDomElement>

#include "gateway.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "shortaddresscache.h"

PMU_Remote::PMU_Remote() : PMUCommandSet(Road::Gateway)
{
    m_transportKind = 2;
}

PMU_Remote::PMU_Remote(const QUuid& uuid) : PMUCommandSet(Road::Gateway, uuid)
{
    m_transportKind = 2;
}

PMU_Remote::PMU_Remote(unsigned long serialNumber, unsigned int shortAddress) : PMU_Remote()
{
    m_EEsn = serialNumber;
    m_wsrc = static_cast<quint16>(shortAddress & 0xFFFF);
}

void PMU_Remote::setGateway(Gateway* gateway)
{
    m_gateway = gateway;
    // The shift gives non-zero from 0x20000000000 upwards; 0x1FFFFFFFFFF still gives 0 and skips
    // the cache. Revision and serial number must therefore be set before the gateway.
    if (gateway && (m_EEfwRevDate >> 41) != 0) {
        const unsigned short cached = ShortAddressCache::Instance()->getAddressForSN(m_EEsn);
        if (cached != 0)
            m_wsrc = cached;
    }
}

KXResult PMU_Remote::exchange(const QString& request, int prefixLength, QString& reply, int timeoutMs)
{
    // Every caller checked the gateway; the record always passes isRetry false.
    const Gateway::DeviceTimeoutScope scope(timeoutMs > 0 ? m_gateway : nullptr, timeoutMs);
    return m_gateway->issuePMUCommand(this, request, reply, prefixLength, false);
}

KXResult PMU_Remote::readProtocolVersion(QString& version)
{
    if (!m_gateway)
        return KXResult::Unexpected;
    // Read into a local text, so the caller's version stays untouched on failure.
    QString text;
    const KXResult result = m_gateway->getProtocolVersionFromPMU(this, text);
    if (result.isSuccess())
        version = text;
    return result;
}

KXResult PMU_Remote::setAutoNet(int)
{
    return KXResult::Failure;
}

KXResult PMU_Remote::fromPhysicalFixture()
{
    return PMU::fromPhysicalFixture();
}

KXResult PMU_Remote::toPhysicalFixture(RVModel* model, PMU_Remote* mapRecord)
{
    const KXResult written = PMU::toPhysicalFixture(model, mapRecord);
    if (!written.isSuccess())
        return written;
    RVZone* zone = model ? model->getRVZonebyID(mapRecord->m_zoneId) : nullptr;
    if (!zone)
        return KXResult::Failure;
    RVNetwork* network = model->getRVNetworkByNwid(zone->m_networkId);
    if (!network)
        return KXResult::Failure;
    m_networkRole = 1;
    const quint64 panid = network->panid();
    const quint64 chmask = network->chmask();
    const QString networkNwid =
        RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex, network->m_encrypted);
    // Units from 0x1000A000000 upwards can be moved by command. One already on the zone's network
    // gets no change command and goes straight on to the map record.
    if (m_EEfwRevDate > 0x10009FFFFFFull) {
        if (m_networkId != zone->m_networkId) {
            const KXResult moved = changeNetwork(m_networkRole, panid, static_cast<unsigned long>(chmask), m_wsrc, false);
            if (!moved.isSuccess())
                return moved;
        }
    } else if (!m_gateway || m_gateway->getNetworkID() != networkNwid) {
        // Older units cannot be moved: the gateway must already be on the zone's network.
        return KXResult::Unexpected;
    }
    // Reached only when the unit was moved, was already there, or hangs on a gateway with the
    // right network.
    mapRecord->m_networkRole = m_networkRole;
    mapRecord->m_networkId = networkNwid;
    return KXResult::Success;
}
