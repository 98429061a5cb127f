#pragma once

#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "sensor_data_alarm_incidents": one occurrence of a sensor-data alarm.
struct SensorDataAlarmIncident : Record<SensorDataAlarmIncident>, ToOneSetter<SensorDataAlarmIncident>, ToManySetter<SensorDataAlarmIncident>
{
    api::ResourceID ID;
    api::ResourceID SensorDataAlarmID;
    std::vector<api::ResourceID> SensorDataAlarmEventIDs;
    std::vector<api::ResourceID> SensorDataAlarmNotificationIDs;
    api::ResourceID SensorDataAlarmAnnotationID;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<SensorDataAlarmIncident>& schema();
    bool operator==(const SensorDataAlarmIncident&) const = default;
};

} // namespace models

// Made in sensordataalarmincident.cpp.
extern template struct models::Record<models::SensorDataAlarmIncident>;
extern template struct models::ToOneSetter<models::SensorDataAlarmIncident>;
extern template struct models::ToManySetter<models::SensorDataAlarmIncident>;
extern template const api::RecordOps& api::recordOps<models::SensorDataAlarmIncident>();
