#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kxscheduling.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "occupancy_alarms": an alarm on the active node count of a geofence.
struct OccupancyAlarm : Record<OccupancyAlarm>, ToOneSetter<OccupancyAlarm>, ToManySetter<OccupancyAlarm>
{
    api::ResourceID ID;
    api::ResourceID GeofenceID;
    bool Enabled = false;
    std::int64_t NodeActiveCount = 0;
    std::int64_t ThresholdCount = 0;
    std::vector<api::ResourceID> OccupancyAlarmIncidentIDs;
    std::vector<api::ResourceID> SensorDataAlarmSubscriptionIDs;
    kxsched::KXScheduling Schedule;
    std::int64_t Mode = 0;
    std::int64_t DelaySec = 0;
    std::int64_t CancelCount = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<OccupancyAlarm>& schema();
    // Schedules compare by their JSON form.
    bool operator==(const OccupancyAlarm& o) const;
};

} // namespace models

// Made in occupancyalarm.cpp.
extern template struct models::Record<models::OccupancyAlarm>;
extern template struct models::ToOneSetter<models::OccupancyAlarm>;
extern template struct models::ToManySetter<models::OccupancyAlarm>;
extern template const api::RecordOps& api::recordOps<models::OccupancyAlarm>();
