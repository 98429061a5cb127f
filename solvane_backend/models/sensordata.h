#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "sensor_data": one sample of a data source.
struct SensorData : Record<SensorData>, ToOneSetter<SensorData>, ToManySetter<SensorData>
{
    api::ResourceID ID;
    api::ResourceID SiteID;
    api::ResourceID DataSourceID;
    std::int64_t UnixTime = 0;
    double Value = 0;
    std::vector<api::ResourceID> SensorDataAlarmEventIDs;

    static const RecordSchema<SensorData>& schema();
    bool IsTsdb() const { return true; }
    bool operator==(const SensorData&) const = default;
};

} // namespace models

// Made in sensordata.cpp.
extern template struct models::Record<models::SensorData>;
extern template struct models::ToOneSetter<models::SensorData>;
extern template struct models::ToManySetter<models::SensorData>;
extern template const api::RecordOps& api::recordOps<models::SensorData>();
