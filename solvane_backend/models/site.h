#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "sites": site of an organisation with its location, energy figures and areas.
struct Site : Record<Site>, ToOneSetter<Site>, ToManySetter<Site>
{
    api::ResourceID ID;
    api::ResourceID OrganizationID;
    std::string Name;
    std::string Address;
    std::string TimeZoneLocation;
    double Lat = 0;
    double Long = 0;
    double BaselineLightingPower = 0;
    double KWhRate = 0;
    std::string Currency;
    std::int64_t StartTime = 0;
    api::ResourceID RootGroupID;
    std::vector<api::ResourceID> AreaIDs;
    bool CollectOccupancyEvents = false;
    bool CollectHarvestedRegisters = false;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Site>& schema();
    bool operator==(const Site&) const = default;
};

} // namespace models

// Made in site.cpp.
extern template struct models::Record<models::Site>;
extern template struct models::ToOneSetter<models::Site>;
extern template struct models::ToManySetter<models::Site>;
extern template const api::RecordOps& api::recordOps<models::Site>();
