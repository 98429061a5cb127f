#pragma once

#include <string>
#include <vector>

#include "alarmseveritytype.h"
#include "comparisontype.h"
#include "intervalfacttype.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "sensor_data_alarms": a threshold alarm on a data source.
struct SensorDataAlarm : Record<SensorDataAlarm>, ToOneSetter<SensorDataAlarm>, ToManySetter<SensorDataAlarm>
{
    api::ResourceID ID;
    api::ResourceID DataSourceID;
    double ThresholdValue = 0;
    double HysteresisGap = 0;
    api::ComparisonType Comparison{};
    api::AlarmSeverityType Severity{};
    bool Enabled = false;
    std::string IntervalSize;
    api::IntervalFactType IntervalType{};
    std::vector<api::ResourceID> SensorDataAlarmIncidentIDs;
    std::vector<api::ResourceID> SensorDataAlarmSubscriptionIDs;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<SensorDataAlarm>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const SensorDataAlarm&) const = default;
};

} // namespace models

// Made in sensordataalarm.cpp.
extern template struct models::Record<models::SensorDataAlarm>;
extern template struct models::ToOneSetter<models::SensorDataAlarm>;
extern template struct models::ToManySetter<models::SensorDataAlarm>;
extern template const api::RecordOps& api::recordOps<models::SensorDataAlarm>();
