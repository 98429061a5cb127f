#pragma once

#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "occupancy_alarm_incidents": one occurrence of an occupancy alarm.
struct OccupancyAlarmIncident : Record<OccupancyAlarmIncident>, ToOneSetter<OccupancyAlarmIncident>, ToManySetter<OccupancyAlarmIncident>
{
    api::ResourceID ID;
    api::ResourceID OccupancyAlarmID;
    std::vector<api::ResourceID> SensorDataAlarmEventIDs;
    std::vector<api::ResourceID> SensorDataAlarmNotificationIDs;
    api::ResourceID SensorDataAlarmAnnotationID;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<OccupancyAlarmIncident>& schema();
    bool operator==(const OccupancyAlarmIncident&) const = default;
};

} // namespace models

// Made in occupancyalarmincident.cpp.
extern template struct models::Record<models::OccupancyAlarmIncident>;
extern template struct models::ToOneSetter<models::OccupancyAlarmIncident>;
extern template struct models::ToManySetter<models::OccupancyAlarmIncident>;
extern template const api::RecordOps& api::recordOps<models::OccupancyAlarmIncident>();
