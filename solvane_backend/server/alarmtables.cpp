// Tables of the alarm chain's records: their reference columns, so that the
// geofencing and occupancy alarms can follow them.
#include "mapper.h"
#include "occupancyalarmincident.h"
#include "sensordataalarm.h"
#include "sensordataalarmannotation.h"
#include "sensordataalarmevent.h"
#include "sensordataalarmnotification.h"
#include "sensordataalarmsubscription.h"
#include "srvquery.h"
#include "tables.h"

namespace db {

using namespace models;

namespace {

template <class R>
HookStatus stamp(Executor&, R& r)
{
    r.UpdatedAt = srv::nowMicros();
    return {};
}

} // namespace

template <>
const TableSchema<OccupancyAlarmIncident>& tableOf<OccupancyAlarmIncident>()
{
    using R = OccupancyAlarmIncident;
    static const auto t = TableSchema<R>("occupancy_alarm_incidents", &R::ID)
        .col("id", &R::ID)
        .col("occupancy_alarm_id", &R::OccupancyAlarmID)
        .col("updated_at", &R::UpdatedAt)
        .preInsert(stamp<R>)
        .preUpdate(stamp<R>);
    return t;
}

template <>
const TableSchema<SensorDataAlarmSubscription>& tableOf<SensorDataAlarmSubscription>()
{
    using R = SensorDataAlarmSubscription;
    static const auto t = TableSchema<R>("sensor_data_alarm_subscriptions", &R::ID)
        .col("id", &R::ID)
        .col("sensor_data_alarm_id", &R::SensorDataAlarmID)
        .col("occupancy_alarm_id", &R::OccupancyAlarmID)
        .col("geofence_alarm_id", &R::GeofenceAlarmID)
        .col("user_id", &R::UserID)
        .col("updated_at", &R::UpdatedAt);
    return t;
}

template <>
const TableSchema<SensorDataAlarmEvent>& tableOf<SensorDataAlarmEvent>()
{
    using R = SensorDataAlarmEvent;
    static const auto t = TableSchema<R>("sensor_data_alarm_events", &R::ID)
        .col("id", &R::ID)
        .col("sensor_data_alarm_incident_id", &R::SensorDataAlarmIncidentID)
        .col("occupancy_alarm_incident_id", &R::OccupancyAlarmIncidentID)
        .col("geofence_alarm_incident_id", &R::GeofenceAlarmIncidentID)
        .col("sensor_data_id", &R::SensorDataID)
        .col("beacon_id", &R::BeaconID)
        .col("updated_at", &R::UpdatedAt);
    return t;
}

template <>
const TableSchema<SensorDataAlarmNotification>& tableOf<SensorDataAlarmNotification>()
{
    using R = SensorDataAlarmNotification;
    static const auto t = TableSchema<R>("sensor_data_alarm_notifications", &R::ID)
        .col("id", &R::ID)
        .col("sensor_data_alarm_incident_id", &R::SensorDataAlarmIncidentID)
        .col("occupancy_alarm_incident_id", &R::OccupancyAlarmIncidentID)
        .col("geofence_alarm_incident_id", &R::GeofenceAlarmIncidentID)
        .col("user_id", &R::UserID)
        .col("updated_at", &R::UpdatedAt);
    return t;
}

template <>
const TableSchema<SensorDataAlarmAnnotation>& tableOf<SensorDataAlarmAnnotation>()
{
    using R = SensorDataAlarmAnnotation;
    static const auto t = TableSchema<R>("sensor_data_alarm_annotations", &R::ID)
        .col("id", &R::ID)
        .col("sensor_data_alarm_incident_id", &R::SensorDataAlarmIncidentID)
        .col("occupancy_alarm_incident_id", &R::OccupancyAlarmIncidentID)
        .col("geofence_alarm_incident_id", &R::GeofenceAlarmIncidentID)
        .col("user_id", &R::UserID)
        .col("created_at", &R::CreatedAt)
        .col("updated_at", &R::UpdatedAt);
    return t;
}

} // namespace db
