#pragma once

#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "sensordevicetype.h"
#include "timestamp.h"
#include "tomanyeditor.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "sensors": a sensor of a site and the device it stands for.
struct Sensor : Record<Sensor>, ToOneSetter<Sensor>, ToManySetter<Sensor>, ToManyEditor<Sensor>
{
    api::ResourceID ID;
    std::string Name;
    api::ResourceID SiteID;
    api::SensorDeviceType DeviceType{};
    api::ResourceID DeviceID;
    std::vector<api::ResourceID> DataSourceIDs;
    double PosX = 0;
    double PosY = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Sensor>& schema();
    bool operator==(const Sensor&) const = default;
};

} // namespace models

// Made in sensor.cpp.
extern template struct models::Record<models::Sensor>;
extern template struct models::ToOneSetter<models::Sensor>;
extern template struct models::ToManySetter<models::Sensor>;
extern template struct models::ToManyEditor<models::Sensor>;
extern template const api::RecordOps& api::recordOps<models::Sensor>();
