// Resource calls of the sensor, alarm and asset-tracking collections.
#include "client.h"
#include "clientlogger.h"
#include "genericops.h"
#include "records.h"

namespace solvane::client {

namespace {
SB_PATH_ID(beaconPathID, "beacons")
SB_PATH_ID(beaconGroupPathID, "beacon_groups")
SB_PATH_ID(btPathID, "beacon_tags")
SB_PATH_ID(dsPathID, "data_sources")
SB_PATH_ID(geofencePathID, "geofences")
SB_PATH_ID(geofenceNodePathID, "geofence_nodes")
SB_PATH_ID(geofenceAlarmPathID, "geofence_alarms")
SB_PATH_ID(occupancyAlarmPathID, "occupancy_alarms")
SB_PATH_ID(oaiPathID, "occupancy_alarm_incidents")
SB_PATH_ID(sensorPathID, "sensors")
SB_PATH_ID(sensorDataAlarmPathID, "sensor_data_alarms")
SB_PATH_ID(sdaaPathID, "sensor_data_alarm_annotations")
SB_PATH_ID(sdaePathID, "sensor_data_alarm_events")
SB_PATH_ID(sdaiPathID, "sensor_data_alarm_incidents")
SB_PATH_ID(sdanPathID, "sensor_data_alarm_notifications")
SB_PATH_ID(sdasPathID, "sensor_data_alarm_subscriptions")
SB_PATH_ID(tagPathID, "tags")

template <class T>
std::map<std::string, T> byID(std::vector<T>& records)
{
    std::map<std::string, T> out;
    for (T& r : records)
        out[r.GetID()] = std::move(r);
    return out;
}
}  // namespace

SB_LIST_DEF(models::Beacon, GetBeacons, "beacons")
SB_ONE_DEF(models::Beacon, Beacon, beaconPathID)
SB_CACHED_DEF(models::Beacon, Beacon, "beacon-%s")
SB_WRITE_DEF(models::Beacon, Beacon, "beacons", beaconPathID)
SB_LIST_DEF(models::BeaconGroup, GetBeaconGroups, "beacon_groups")
SB_ONE_DEF(models::BeaconGroup, BeaconGroup, beaconGroupPathID)
SB_CACHED_DEF(models::BeaconGroup, BeaconGroup, "beacon-group-%s")
SB_WRITE_DEF(models::BeaconGroup, BeaconGroup, "beacon_groups", beaconGroupPathID)
SB_LIST_DEF(models::BeaconTag, GetBeaconTags, "beacon_tags")
SB_ONE_DEF(models::BeaconTag, BeaconTag, btPathID)
SB_WRITE_DEF(models::BeaconTag, BeaconTag, "beacon_tags", btPathID)

SB_LIST_DEF(models::DataSource, GetDataSources, "data_sources")
SB_ONE_DEF(models::DataSource, DataSource, dsPathID)
SB_CACHED_DEF(models::DataSource, DataSource, "data-source-%s")

Result<std::vector<models::DataSource>> Client::GetDataSourcesForNode(const std::string& nodeID)
{
    return listOf<models::DataSource>("GetDataSources", "data_sources", {{"node_id", {nodeID}}});
}

SB_LIST_DEF(models::Geofence, GetGeofences, "geofences")
SB_ONE_DEF(models::Geofence, Geofence, geofencePathID)
SB_CACHED_DEF(models::Geofence, Geofence, "geofence-%s")
SB_POST_DEF(models::Geofence, Geofence, "geofences")
SB_DELETE_DEF(models::Geofence, Geofence, geofencePathID)

Result<std::vector<models::GeofenceNode>> Client::GetGeofenceNodes(const std::string& geofenceID)
{
    std::vector<models::GeofenceNode> out;
    if (Status ok = getUnchecked("GetGeofenceNodes", geofencePathID(geofenceID) + "/geofence_nodes", {}, out); !ok)
        return std::unexpected(ok.error());
    return out;
}

Result<std::map<std::string, models::Geofence>> Client::BuildGeofenceMap()
{
    Result<std::vector<models::Geofence>> list = listOf<models::Geofence>("GetGeofences", "geofences", {});
    if (!list) {
        log().error("GetGeofences", {{"func", "BuildGeofenceMap"}, {"err", list.error().message()}});
        return std::unexpected(list.error());
    }
    return byID(*list);
}

Result<api::ResourceID> Client::GetGeofenceSiteID(const models::Geofence& geofence)
{
    Result<models::Area> area = oneOf<models::Area>("GetSiteID", "areas/" + geofence.AreaID.String());
    if (!area)
        return std::unexpected(area.error());
    Result<models::Site> site = oneOf<models::Site>("GetSiteID", "sites/" + area->SiteID.String());
    if (!site)
        return std::unexpected(site.error());
    return site->ID;
}

Result<std::vector<models::GeofenceNode>> Client::GetAllGeofenceNode()
{
    std::vector<models::GeofenceNode> out;
    if (Status ok = getUnchecked("GetAllGeofenceNode", "geofence_nodes", {}, out); !ok)
        return std::unexpected(ok.error());
    return out;
}
SB_ONE_DEF(models::GeofenceNode, GeofenceNode, geofenceNodePathID)
SB_CACHED_DEF(models::GeofenceNode, GeofenceNode, "geofence-node-%s")

SB_LIST_DEF(models::GeofenceAlarm, GetGeofenceAlarms, "geofence_alarms")
SB_ONE_DEF(models::GeofenceAlarm, GeofenceAlarm, geofenceAlarmPathID)
SB_CACHED_DEF(models::GeofenceAlarm, GeofenceAlarm, "geofence_alarm-%s")
SB_POST_DEF(models::GeofenceAlarm, GeofenceAlarm, "geofence_alarms")
SB_DELETE_DEF(models::GeofenceAlarm, GeofenceAlarm, geofenceAlarmPathID)

Result<models::IntervalFact> Client::PostIntervalFact(const models::IntervalFact& fact)
{
    return postOwn("PostIntervalFacts", "fact", "PostIntervalFact", "interval_facts", fact);
}

Result<std::vector<models::OccupancyAlarm>> Client::GetOccupancyAlarms(const Query& query)
{
    std::vector<models::OccupancyAlarm> out;
    if (Status ok = getUnchecked("GetOccupancyAlarms", "occupancy_alarms", query, out); !ok)
        return std::unexpected(ok.error());
    return out;
}

Result<models::OccupancyAlarm> Client::GetOccupancyAlarm(const std::string& id)
{
    models::OccupancyAlarm out;
    if (Status ok = get("GetOccupancyAlarm", occupancyAlarmPathID(id), {}, out); !ok) {
        // What was decoded so far goes to the log, never to standard output.
        detail::debugRecord("GetOccupancyAlarm failed", "GetOccupancyAlarm", "occupancy_alarm",
                            api::recordOps<models::OccupancyAlarm>(), &out);
        return std::unexpected(ok.error());
    }
    return out;
}
SB_CACHED_DEF(models::OccupancyAlarm, OccupancyAlarm, "occupancy-alarm-%s")

Result<std::vector<models::OccupancyAlarm>> Client::GetAllAlarms()
{
    Result<std::vector<models::OccupancyAlarm>> list = GetOccupancyAlarms({});
    if (!list)
        log().error("GetOccupancyAlarms", {{"func", "GetAllAlarms"}, {"err", list.error().message()}});
    return list;
}

Result<std::map<std::string, models::OccupancyAlarm>> Client::BuildOccupancyAlarmMap()
{
    Result<std::vector<models::OccupancyAlarm>> list = GetOccupancyAlarms({});
    if (!list) {
        log().error("GetOccupancyAlarms", {{"func", "BuildOccupancyAlarmMap"}, {"err", list.error().message()}});
        return std::unexpected(list.error());
    }
    return byID(*list);
}

Result<models::OccupancyAlarm> Client::GetOccupancyAlarmWithGeofenceID(const std::string& geofenceID)
{
    models::OccupancyAlarm out;
    if (Status ok = getUnchecked("GetOccupancyAlarmWithGeofenceID", occupancyAlarmPathID(geofenceID) + "/geofence", {},
                                 out);
        !ok)
        return std::unexpected(ok.error());
    return out;
}

Result<std::vector<api::ResourceID>> Client::GetSensorDataSubscriptions(const std::string& occupancyAlarmID)
{
    models::OccupancyAlarm out;
    if (Status ok = getUnchecked("GetSensorDataSubscriptions",
                                 occupancyAlarmPathID(occupancyAlarmID) + "/sensor_data_alarm_subscriptions", {}, out);
        !ok)
        return std::unexpected(ok.error());
    return out.SensorDataAlarmSubscriptionIDs;
}

Result<api::ResourceID> Client::GetOccupancySiteID(const models::OccupancyAlarm& alarm)
{
    Result<models::Geofence> geofence = oneOf<models::Geofence>("GetOccupancySiteID", "geofences/" + alarm.GeofenceID.String());
    if (!geofence)
        return std::unexpected(geofence.error());
    Result<models::Area> area = oneOf<models::Area>("GetGeofenceSiteID", "areas/" + geofence->AreaID.String());
    if (!area)
        return std::unexpected(area.error());
    Result<models::Site> site = oneOf<models::Site>("GetGeofenceSiteID", "sites/" + area->SiteID.String());
    if (!site)
        return std::unexpected(site.error());
    return site->ID;
}

SB_LIST_DEF(models::OccupancyAlarmIncident, GetOccupancyAlarmIncidents, "occupancy_alarm_incidents")
SB_ONE_DEF(models::OccupancyAlarmIncident, OccupancyAlarmIncident, oaiPathID)
SB_POST_DEF(models::OccupancyAlarmIncident, OccupancyAlarmIncident, "occupancy_alarm_incidents")

SB_LIST_DEF(models::Sensor, GetSensors, "sensors")
SB_ONE_DEF(models::Sensor, Sensor, sensorPathID)
SB_POST_DEF(models::Sensor, Sensor, "sensors")
SB_DELETE_DEF(models::Sensor, Sensor, sensorPathID)

Result<models::Sensor> Client::UpdateSensor(const models::Sensor& record)
{
    models::Sensor out{};
    if (Status ok = update("UpdateSensor", sensorPathID(record.GetID()), record, out); !ok)
        return std::unexpected(ok.error());
    // A reply without an identifier (204, or nothing decodable) leaves the record sent.
    return out.ID.Valid ? out : record;
}

Result<models::SensorData> Client::PostSensorData(const models::SensorData& datum)
{
    return postOwn("PostSensorData", "datum", "PostSensorData", "sensor_data", datum);
}

Result<std::vector<models::SensorDataAlarm>> Client::GetSensorDataAlarms(const Query& query)
{
    std::vector<models::SensorDataAlarm> out;
    if (Status ok = getUnchecked("GetSensorDataAlarms", "sensor_data_alarms", query, out); !ok)
        return std::unexpected(ok.error());
    return out;
}

Result<models::SensorDataAlarm> Client::GetSensorDataAlarm(const std::string& id)
{
    models::SensorDataAlarm out;
    if (Status ok = getUnchecked("GetSensorDataAlarm", sensorDataAlarmPathID(id), {}, out); !ok)
        return std::unexpected(ok.error());
    return out;
}
SB_CACHED_DEF(models::SensorDataAlarm, SensorDataAlarm, "sensor-data-alarm-%s")

SB_LIST_DEF(models::SensorDataAlarmAnnotation, GetSensorDataAlarmAnnotations, "sensor_data_alarm_annotations")
SB_ONE_DEF(models::SensorDataAlarmAnnotation, SensorDataAlarmAnnotation, sdaaPathID)
SB_POST_DEF(models::SensorDataAlarmAnnotation, SensorDataAlarmAnnotation, "sensor_data_alarm_annotations")
SB_LIST_DEF(models::SensorDataAlarmEvent, GetSensorDataAlarmEvents, "sensor_data_alarm_events")
SB_ONE_DEF(models::SensorDataAlarmEvent, SensorDataAlarmEvent, sdaePathID)
SB_POST_DEF(models::SensorDataAlarmEvent, SensorDataAlarmEvent, "sensor_data_alarm_events")
SB_LIST_DEF(models::SensorDataAlarmIncident, GetSensorDataAlarmIncidents, "sensor_data_alarm_incidents")
SB_ONE_DEF(models::SensorDataAlarmIncident, SensorDataAlarmIncident, sdaiPathID)
SB_POST_DEF(models::SensorDataAlarmIncident, SensorDataAlarmIncident, "sensor_data_alarm_incidents")
SB_LIST_DEF(models::SensorDataAlarmNotification, GetSensorDataAlarmNotifications, "sensor_data_alarm_notifications")
SB_ONE_DEF(models::SensorDataAlarmNotification, SensorDataAlarmNotification, sdanPathID)
SB_POST_DEF(models::SensorDataAlarmNotification, SensorDataAlarmNotification, "sensor_data_alarm_notifications")
SB_LIST_DEF(models::SensorDataAlarmSubscription, GetSensorDataAlarmSubscriptions, "sensor_data_alarm_subscriptions")
SB_ONE_DEF(models::SensorDataAlarmSubscription, SensorDataAlarmSubscription, sdasPathID)

Result<std::vector<models::SensorDataAlarmSubscription>> Client::GetAllSensorDataAlarmSubscription(const Query& query)
{
    // Progress goes to the log at debug level, never to standard output.
    log().debug("Inside GetSensorDataAlarmSubscriptionWithAuth()", {{"func", "GetAllSensorDataAlarmSubscription"}});
    std::vector<models::SensorDataAlarmSubscription> out;
    if (Status ok = getUnchecked("GetAllSensorDataAlarmSubscription", "sensor_data_alarm_subscriptions", query, out);
        !ok)
        return std::unexpected(ok.error());
    return out;
}

SB_LIST_DEF(models::Tag, GetTags, "tags")
SB_ONE_DEF(models::Tag, Tag, tagPathID)
SB_CACHED_DEF(models::Tag, Tag, "tag-%s")

}  // namespace solvane::client
