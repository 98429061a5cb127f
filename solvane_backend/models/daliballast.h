#pragma once

#include <cstdint>
#include <string>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "dali_ballasts": a DALI lamp driver with its operating data.
struct DaliBallast : Record<DaliBallast>, ToOneSetter<DaliBallast>
{
    api::ResourceID ID;
    api::ResourceID GroupID;
    api::ResourceID NodeID;
    std::string DeviceUUID;
    double DriverInputPower = 0;
    std::uint64_t DriverOperationTime = 0;
    double DriverEnergyConsumption = 0;
    double MaximumInputPower = 0;
    std::uint64_t LampOperationTime = 0;
    std::uint64_t ExpectedLifetimeBallast = 0;
    bool ErrorLamp = false;
    bool ErrorOverall = false;
    std::int64_t DriverTemperature = 0;
    std::string ZoneTitle;
    std::string GroupTitle;
    std::int64_t LightLevel = 0;
    std::string DeviceAddress;
    std::string Gtin;
    std::int64_t ColourTemperature = 0;
    std::int64_t CRI = 0;
    std::string DaliSerial;
    std::string Title;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<DaliBallast>& schema();
    bool operator==(const DaliBallast&) const = default;
};

} // namespace models

// Made in daliballast.cpp.
extern template struct models::Record<models::DaliBallast>;
extern template struct models::ToOneSetter<models::DaliBallast>;
extern template const api::RecordOps& api::recordOps<models::DaliBallast>();
