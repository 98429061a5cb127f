#pragma once

#include <cstdint>
#include <string>

#include "alarmstatetype.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "sensor_data_alarm_events": one event in the course of an alarm incident.
struct SensorDataAlarmEvent : Record<SensorDataAlarmEvent>, ToOneSetter<SensorDataAlarmEvent>
{
    api::ResourceID ID;
    double EventValue = 0;
    api::ResourceID SensorDataAlarmIncidentID;
    api::ResourceID OccupancyAlarmIncidentID;
    api::ResourceID GeofenceAlarmIncidentID;
    api::ResourceID SensorDataID;
    api::ResourceID BeaconID;
    std::int64_t NumActive = 0;
    api::AlarmStateType AlarmState{};
    std::int64_t Unixtime = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<SensorDataAlarmEvent>& schema();
    bool operator==(const SensorDataAlarmEvent&) const = default;
};

} // namespace models

// Made in sensordataalarmevent.cpp.
extern template struct models::Record<models::SensorDataAlarmEvent>;
extern template struct models::ToOneSetter<models::SensorDataAlarmEvent>;
extern template const api::RecordOps& api::recordOps<models::SensorDataAlarmEvent>();
