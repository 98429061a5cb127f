#pragma once

#include <string>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "sensor_data_alarm_annotations": a user's note on an alarm incident.
struct SensorDataAlarmAnnotation : Record<SensorDataAlarmAnnotation>, ToOneSetter<SensorDataAlarmAnnotation>
{
    api::ResourceID ID;
    api::ResourceID SensorDataAlarmIncidentID;
    api::ResourceID OccupancyAlarmIncidentID;
    api::ResourceID GeofenceAlarmIncidentID;
    api::ResourceID UserID;
    std::string Annotation;
    api::TimeStamp CreatedAt;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<SensorDataAlarmAnnotation>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const SensorDataAlarmAnnotation&) const = default;
};

} // namespace models

// Made in sensordataalarmannotation.cpp.
extern template struct models::Record<models::SensorDataAlarmAnnotation>;
extern template struct models::ToOneSetter<models::SensorDataAlarmAnnotation>;
extern template const api::RecordOps& api::recordOps<models::SensorDataAlarmAnnotation>();
