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

// The table of a record on an alarm incident of any kind: its id, then the three incident references.
template <class R>
TableSchema<R> onIncident(const char* name)
{
    // Returned by value, so that a caller can go on adding its own columns to the chain. The three
    // references let one table serve the incidents of sensor, occupancy and geofence alarms alike.
    return TableSchema<R>(name, &R::ID)
        .col("id", &R::ID)
        .col("sensor_data_alarm_incident_id", &R::SensorDataAlarmIncidentID)
        .col("occupancy_alarm_incident_id", &R::OccupancyAlarmIncidentID)
        .col("geofence_alarm_incident_id", &R::GeofenceAlarmIncidentID);
}

} // namespace

// Follows the incident to its occupancy alarm through a single reference column. The same stamp
// runs before insert and update.
template <>
const TableSchema<OccupancyAlarmIncident>& tableOf<OccupancyAlarmIncident>()
{
    using R = OccupancyAlarmIncident;
    static const auto t = TableSchema<R>("occupancy_alarm_incidents", &R::ID)
        .col("id", &R::ID)
        .col("occupancy_alarm_id", &R::OccupancyAlarmID)
        .col("updated_at", &R::UpdatedAt)
        .preInsert(srv::stampUpdatedAt<R>)
        .preUpdate(srv::stampUpdatedAt<R>);
    return t;
}

template <>
const TableSchema<SensorDataAlarmSubscription>& tableOf<SensorDataAlarmSubscription>()
{
    using R = SensorDataAlarmSubscription;
    // A subscription has a reference column for each of the three alarm kinds, next to the user.
    // These point at the alarms themselves, not at incidents, so the helper above does not fit.
    static const auto t = TableSchema<R>("sensor_data_alarm_subscriptions", &R::ID)
        .col("id", &R::ID)
        .col("sensor_data_alarm_id", &R::SensorDataAlarmID)
        .col("occupancy_alarm_id", &R::OccupancyAlarmID)
        .col("geofence_alarm_id", &R::GeofenceAlarmID)
        .col("user_id", &R::UserID)
        .col("notification_type", &R::NotificationType)
        .col("notification_repeat_enabled", &R::NotificationRepeatEnabled)
        .col("notification_repeat_min", &R::NotificationRepeatMin)
        .col("updated_at", &R::UpdatedAt)
        .preInsert(srv::stampUpdatedAt<R>)
        .preUpdate(srv::stampUpdatedAt<R>);
    return t;
}

template <>
const TableSchema<SensorDataAlarmEvent>& tableOf<SensorDataAlarmEvent>()
{
    using R = SensorDataAlarmEvent;
    // Held as a value and not as a reference: the chain starts on the temporary that onIncident
    // returns, which is gone after this statement.
    static const auto t = onIncident<R>("sensor_data_alarm_events")
        .col("sensor_data_id", &R::SensorDataID)
        .col("beacon_id", &R::BeaconID)
        .col("event_value", &R::EventValue)
        .col("num_active", &R::NumActive)
        .col("alarm_state", &R::AlarmState)
        .col("unixtime", &R::Unixtime)
        .col("updated_at", &R::UpdatedAt)
        .preInsert(srv::stampUpdatedAt<R>)
        .preUpdate(srv::stampUpdatedAt<R>);
    return t;
}

// Adds the user, the action and its time to the shared incident columns. unixtime is an ordinary
// column that the hooks here do not name; they stamp updated_at.
template <>
const TableSchema<SensorDataAlarmNotification>& tableOf<SensorDataAlarmNotification>()
{
    using R = SensorDataAlarmNotification;
    static const auto t = onIncident<R>("sensor_data_alarm_notifications")
        .col("user_id", &R::UserID)
        .col("notification_action", &R::NotificationAction)
        .col("unixtime", &R::Unixtime)
        .col("updated_at", &R::UpdatedAt)
        .preInsert(srv::stampUpdatedAt<R>)
        .preUpdate(srv::stampUpdatedAt<R>);
    return t;
}

// Differs from its neighbours in having a creation time, which needs an insert hook of its own.
template <>
const TableSchema<SensorDataAlarmAnnotation>& tableOf<SensorDataAlarmAnnotation>()
{
    using R = SensorDataAlarmAnnotation;
    static const auto t = onIncident<R>("sensor_data_alarm_annotations")
        .col("user_id", &R::UserID)
        .col("annotation", &R::Annotation)
        .col("created_at", &R::CreatedAt)
        .col("updated_at", &R::UpdatedAt)
        .preInsert([](Executor& ex, R& r) {
            // Set on insert alone, overwriting what the caller put there. The update hook does not
            // touch CreatedAt, so replacing the two hooks by one common hook would lose the
            // creation time at the next update.
            r.CreatedAt = srv::nowMicros();
            // The hook must return the status of the stamp, since a failure in there would
            // otherwise go unnoticed.
            return srv::stampUpdatedAt(ex, r);
        })
        .preUpdate(srv::stampUpdatedAt<R>);
    return t;
}

} // namespace db
