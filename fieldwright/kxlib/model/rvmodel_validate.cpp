// Model copy, the site configuration read and reference validation of RVModel.

#include "gateway.h"
#include "group.h"
#include "kxdebug.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvroom.h"
#include "rvzone.h"
#include "sensor.h"
#include "sensorgroup.h"

// Takes over the records of another model, reads the site configuration out of a map document, and
// checks references between records. A takeover moves pointers list by list: the target is purged,
// adopts the records while its tables are in update mode, and the source then forgets them, so
// that one model owns each. Validation goes through fixtures, zones and meters in that order; an
// unresolved reference gives BadReference and, with repair set, costs the record that holds it.
void RVModel::loadModelFromModel(RVModel* source)
{
    purge();
    {
        QList<RVContainerModel*> tables = tablesInResetOrder();
        // The update calls enclose the whole transfer, so a directly connected slot may see rooms
        // before the zones or groups have arrived.
        for (auto* t : tables)
            t->beginUpdateRVModel();
        for (auto* n : std::as_const(source->m_networks)) {
            m_networks.append(n);
            emit signalRVNetworkAdded(n->nwid());
        }
        // Rules are in place before any zone is announced, since zones refer to them by
        // m_ruleUuid. No signal goes out for them here.
        m_rules.append(source->m_rules);
        for (auto* r : std::as_const(source->m_rooms)) {
            m_rooms.append(r);
            emit signalRVRoomAdded(r->m_uuid);
        }
        for (auto* z : std::as_const(source->m_zones)) {
            m_zones.append(z);
            emit signalRVZoneAdded(z->m_uuid);
        }
        for (auto* p : std::as_const(source->m_pmus)) {
            m_pmus.append(p);
            m_pmuContainerModel->recordAdded(p);
            emit signalPMUAdded(p->m_uuid);
        }
        for (auto* g : std::as_const(source->m_gateways)) {
            m_gateways.append(g);
            m_gatewayContainerModel->recordAdded(g);
            emit signalGatewayAdded(g->m_uuid);
        }
        for (auto* s : std::as_const(source->m_sensors)) {
            m_sensors.append(s);
            emit signalSensorAdded(s->m_uuid);
        }
        for (auto* i : std::as_const(source->m_backgroundImages)) {
            m_backgroundImages.append(i);
            emit signalBackgroundImageLoaded(i);
        }
        // The source's root group would stand beside ours: ours stays, its goes.
        for (auto* g : std::as_const(source->m_groups)) {
            if (g->m_id == 0 && getGroupByID(0)) {
                // The deleted pointer stays in source->m_groups until the clear below, so that
                // list must not be read in between.
                delete g;
                continue;
            }
            m_groups.append(g);
            m_groupContainerModel->recordAdded(g);
            emit signalGroupAdded(g->m_id);
        }
        for (auto* t : tables)
            t->endUpdateRVModel();
    }
    // The records are ours now: the source must not list (and later destroy) them.
    for (auto* t : source->tablesInResetOrder())
        t->beginUpdateRVModel();
    // Clearing a QList of pointers leaves the records alive. Each list appended above needs its
    // clear here, or both models would hold the same records.
    source->m_networks.clear();
    source->m_rules.clear();
    source->m_rooms.clear();
    source->m_zones.clear();
    source->m_pmus.clear();
    source->m_gateways.clear();
    source->m_sensors.clear();
    source->m_backgroundImages.clear();
    source->m_groups.clear();
    for (auto* t : source->tablesInResetOrder())
        t->endUpdateRVModel();
}

// Anything but a KXML root gives InvalidXml. A KXML document without a SiteConfiguration child
// gives Success and leaves config unchanged, so the status does not tell whether one was found.
// Only the first such child is read.
RVModel::RVOpenStatus RVModel::parseMapDocumentForSiteConfig(QDomDocument& doc, SiteConfiguration& config)
{
    KXDebug(200, Q_FUNC_INFO);
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("KXML"))
        return RVOpenStatus::InvalidXml;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("SiteConfiguration")) {
            config.fromDomElement(e);
            break;
        }
    }
    return RVOpenStatus::Success;
}

// BadReference is returned even when repair has just deleted the broken record; only a further run
// can show that the model is now consistent.
RVModel::RVOpenStatus RVModel::validateModel(bool repair)
{
    const char* fn = Q_FUNC_INFO;
    // Pads to at least w hex digits: 26 with width 4 gives 001a.
    auto hex = [](quint64 v, int w) { return QStringLiteral("%1").arg(v, w, 16, QLatin1Char('0')); };
    KXDebug(100, fn);
    RVOpenStatus result = RVOpenStatus::Success;
    m_deletedPMUCount = 0;

    m_pmuContainerModel->beginUpdateRVModel();
    // The loop runs over a copy of the list, so a repair can take records out of m_pmus meanwhile.
    const QList<PMU*> pmus = m_pmus;
    // Each fixture asks for its zone: an index while the loop runs (a removal drops it).
    LookupScope scope(this);
    for (PMU* pmu : pmus) {
        if (getRVZonebyID(pmu->m_zoneId))
            continue;
        KXDebug(100, fn) << QStringLiteral("Failed to find MAPZone:%1 for pmu:%2").arg(hex(pmu->m_zoneId, 4),
                                                                                      pmu->getEESNStr());
        if (repair) {
            const QUuid uuid = pmu->m_uuid;
            PMU* found = getPMUbyUUID(uuid);
            if (found && removePMU(uuid))
                delete found;
            ++m_deletedPMUCount;
            KXDebug(100, fn) << "Deleted pmu";
        }
        result = RVOpenStatus::BadReference;
    }
    m_pmuContainerModel->endUpdateRVModel();

    // Fixtures that go with a broken zone are counted too: the user is warned
    // of every fixture the repair removes.
    auto deleteZone = [&](RVZone* zone) {
        // Counting must come before the deletion, after which the zone's fixtures can no longer be
        // found. Three fixtures in the zone add 3.
        for (PMU* pmu : std::as_const(m_pmus))
            if (pmu->m_zoneId == zone->m_zoneId)
                ++m_deletedPMUCount;
        deleteAllPMUsForZone(zone);
        deleteRVZone(zone);
        KXDebug(100, fn) << "Deleted zone";
    };
    const QList<RVZone*> zones = m_zones;
    for (RVZone* zone : zones) {
        if (!getRVRoombyUUID(zone->m_roomUuid)) {
            KXDebug(100, fn) << QStringLiteral("Failed to find room:%1 for zone:%2 %3")
                                    .arg(zone->m_roomUuid.toString(), hex(zone->m_zoneId, 4),
                                         zone->m_uuid.toString());
            if (repair)
                deleteZone(zone);
            result = RVOpenStatus::BadReference;
            // The zone may be deleted by now, so the rule check must not touch it. A zone lacking
            // both room and rule is thus handled once.
            continue;
        }
        if (!getRVRulebyUUID(zone->m_ruleUuid)) {
            KXDebug(100, fn) << QStringLiteral("Failed to find rule:%1 for zone:%2 %3")
                                    .arg(zone->m_ruleUuid.toString(), hex(zone->m_zoneId, 4),
                                         zone->m_uuid.toString());
            if (repair)
                deleteZone(zone);
            result = RVOpenStatus::BadReference;
        }
    }

    const QList<Meter*> meters = m_meters;
    for (Meter* meter : meters) {
        // Both sides are compared as unsigned 32-bit values: a group id of -1 would count, and be
        // logged, as ffffffff.
        bool groupFound = false;
        for (SensorGroup* g : std::as_const(m_sensorGroups))
            groupFound = groupFound || g->m_id == quint32(meter->m_groupId);
        if (!groupFound) {
            KXDebug(100, fn) << QStringLiteral("Failed to find meter group:%1 for meter:%2")
                                    .arg(hex(quint32(meter->m_groupId), 8), meter->m_uuid.toString());
            result = RVOpenStatus::BadReference;
            if (repair) {
                deleteMeter(meter->m_uuid);
                KXDebug(100, fn) << "Deleted meter";
                // The meter is gone after the repair, so its parent must not be looked up. Without
                // repair the check goes on and may log a missing parent too.
                continue;
            }
        }
        if (getSensorByUUID(meter->m_mbGatewayUuid)) {
            KXDebug(100, fn) << "Found meter & kxaio parent using Uuids";
            continue;
        }
        if (getMBGatewayByUUID(meter->m_mbGatewayUuid)) {
            KXDebug(100, fn) << "Found meter & mbgateway parent using Uuids";
            continue;
        }
        // Fallback for a meter whose uuid matches neither a sensor nor a gateway. A hit rewrites
        // the uuid whatever repair says and leaves result alone, so a model with no other trouble
        // still gives Success.
        MBGateway* gateway = meter->m_oldMBGatewayId ? getMBGatewayByOldId(*meter->m_oldMBGatewayId) : nullptr;
        if (gateway) {
            KXDebug(100, fn) << "Found meter & mbgateway pair using OLD ids";
            KXDebug(100, fn) << "Repairing with new Uuid:" << gateway->m_uuid.toString();
            meter->m_mbGatewayUuid = gateway->m_uuid;
            continue;
        }
        KXDebug(100, fn) << QStringLiteral("Failed to find Power Gateway:%1 for meter:%2")
                                .arg(meter->m_mbGatewayUuid.toString(), meter->m_uuid.toString());
        if (repair) {
            deleteMeter(meter->m_uuid);
            KXDebug(100, fn) << "Deleted meter";
        }
        result = RVOpenStatus::BadReference;
    }
    return result;
}
