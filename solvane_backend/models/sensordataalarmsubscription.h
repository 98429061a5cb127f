#pragma once

#include <cstdint>
#include <string>

#include "alarmnotificationtype.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "sensor_data_alarm_subscriptions": a user's subscription to an alarm.
struct SensorDataAlarmSubscription : Record<SensorDataAlarmSubscription>, ToOneSetter<SensorDataAlarmSubscription>
{
    api::ResourceID ID;
    api::ResourceID SensorDataAlarmID;
    api::ResourceID OccupancyAlarmID;
    api::ResourceID GeofenceAlarmID;
    api::ResourceID UserID;
    api::AlarmNotificationType NotificationType{};
    bool NotificationRepeatEnabled = false;
    std::int64_t NotificationRepeatMin = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<SensorDataAlarmSubscription>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const SensorDataAlarmSubscription&) const = default;
};

} // namespace models

// Made in sensordataalarmsubscription.cpp.
extern template struct models::Record<models::SensorDataAlarmSubscription>;
extern template struct models::ToOneSetter<models::SensorDataAlarmSubscription>;
extern template const api::RecordOps& api::recordOps<models::SensorDataAlarmSubscription>();
