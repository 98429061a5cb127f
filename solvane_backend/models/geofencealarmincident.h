#pragma once

#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "geofence_alarm_incidents": one occurrence of a geofence alarm.
struct GeofenceAlarmIncident : Record<GeofenceAlarmIncident>, ToOneSetter<GeofenceAlarmIncident>, ToManySetter<GeofenceAlarmIncident>
{
    api::ResourceID ID;
    api::ResourceID GeofenceAlarmID;
    std::vector<api::ResourceID> SensorDataAlarmEventIDs;
    std::vector<api::ResourceID> SensorDataAlarmNotificationIDs;
    api::ResourceID SensorDataAlarmAnnotationID;
    std::string StartEventID;
    api::TimeStamp StartedAt;
    std::string EndEventID;
    api::TimeStamp EndedAt;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<GeofenceAlarmIncident>& schema();
    bool IsGrpc() const { return true; }
    bool operator==(const GeofenceAlarmIncident&) const = default;
};

} // namespace models

// Made in geofencealarmincident.cpp.
extern template struct models::Record<models::GeofenceAlarmIncident>;
extern template struct models::ToOneSetter<models::GeofenceAlarmIncident>;
extern template struct models::ToManySetter<models::GeofenceAlarmIncident>;
extern template const api::RecordOps& api::recordOps<models::GeofenceAlarmIncident>();
