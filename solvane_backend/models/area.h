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

// Record of collection "areas": floor plan of a site with its world scale, image, boundary and networks.
struct Area : Record<Area>, ToOneSetter<Area>, ToManySetter<Area>
{
    api::ResourceID ID;
    api::ResourceID SiteID;
    std::string Name;
    api::ResourceID BackgroundImageID;
    api::ResourceID BoundaryPathID;
    std::vector<api::ResourceID> NetworkIDs;
    double XWorldOffset = 0;
    double YWorldOffset = 0;
    double XWorldUnitsPerMeter = 0;
    double YWorldUnitsPerMeter = 0;
    std::string CustomBeaconNamespace;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Area>& schema();
    bool operator==(const Area&) const = default;
};

} // namespace models

// Made in area.cpp.
extern template struct models::Record<models::Area>;
extern template struct models::ToOneSetter<models::Area>;
extern template struct models::ToManySetter<models::Area>;
extern template const api::RecordOps& api::recordOps<models::Area>();
