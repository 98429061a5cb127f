#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "sensordatatype.h"
#include "sensordevicetype.h"
#include "timestamp.h"
#include "tomanyeditor.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "data_sources": one value channel of a node or sensor.
struct DataSource : Record<DataSource>, ToOneSetter<DataSource>, ToManySetter<DataSource>, ToManyEditor<DataSource>
{
    api::ResourceID ID;
    api::ResourceID SiteID;
    api::ResourceID NodeID;
    api::ResourceID SensorID;
    api::SensorDeviceType DeviceType{};
    std::int64_t DeviceChannel = 0;
    api::SensorDataType DataType{};
    double ConvertGain = 0;
    double ConvertOffset = 0;
    std::string Units;
    std::string Name;
    double PosX = 0;
    double PosY = 0;
    double MinValue = 0;
    double MaxValue = 0;
    bool Active = false;
    std::vector<api::ResourceID> SensorDataAlarmIDs;
    std::vector<api::ResourceID> TagIDs;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<DataSource>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const DataSource&) const = default;
};

} // namespace models

// Made in datasource.cpp.
extern template struct models::Record<models::DataSource>;
extern template struct models::ToOneSetter<models::DataSource>;
extern template struct models::ToManySetter<models::DataSource>;
extern template struct models::ToManyEditor<models::DataSource>;
extern template const api::RecordOps& api::recordOps<models::DataSource>();
