#pragma once

#include <cstdint>
#include <string>

#include "kxscheduleraw.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "geofence_alarms": an alarm on beacons entering or leaving a geofence.
struct GeofenceAlarm : Record<GeofenceAlarm>, ToOneSetter<GeofenceAlarm>
{
    api::ResourceID ID;
    api::ResourceID GeofenceID;
    api::ResourceID BeaconTagID;
    api::ResourceID BeaconGroupID;
    bool Enabled = false;
    std::int64_t ThresholdCount = 0;
    bool InvertGeofence = false;
    api::KXScheduleRaw ActiveSchedule;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<GeofenceAlarm>& schema();
    bool IsGrpc() const { return true; }
    bool operator==(const GeofenceAlarm&) const = default;
};

} // namespace models

// Made in geofencealarm.cpp.
extern template struct models::Record<models::GeofenceAlarm>;
extern template struct models::ToOneSetter<models::GeofenceAlarm>;
extern template const api::RecordOps& api::recordOps<models::GeofenceAlarm>();
