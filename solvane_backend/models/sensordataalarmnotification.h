#pragma once

#include <cstdint>
#include <string>

#include "alarmnotificationactiontype.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "sensor_data_alarm_notifications": a notification sent or acknowledged for an incident.
struct SensorDataAlarmNotification : Record<SensorDataAlarmNotification>, ToOneSetter<SensorDataAlarmNotification>
{
    api::ResourceID ID;
    api::ResourceID SensorDataAlarmIncidentID;
    api::ResourceID OccupancyAlarmIncidentID;
    api::ResourceID GeofenceAlarmIncidentID;
    api::ResourceID UserID;
    api::AlarmNotificationActionType NotificationAction{};
    std::int64_t Unixtime = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<SensorDataAlarmNotification>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const SensorDataAlarmNotification&) const = default;
};

} // namespace models

// Made in sensordataalarmnotification.cpp.
extern template struct models::Record<models::SensorDataAlarmNotification>;
extern template struct models::ToOneSetter<models::SensorDataAlarmNotification>;
extern template const api::RecordOps& api::recordOps<models::SensorDataAlarmNotification>();
