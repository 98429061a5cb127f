#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "beacontypes.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanyeditor.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "beacons": an asset-tracking beacon of a site.
struct Beacon : Record<Beacon>, ToOneSetter<Beacon>, ToManySetter<Beacon>, ToManyEditor<Beacon>
{
    api::ResourceID ID;
    api::ResourceID SiteID;
    api::ResourceID BeaconGroupID;
    std::string Name;
    std::string Description;
    std::int64_t EddystoneInstanceID = 0;
    api::BeaconTypes BeaconType{};
    std::vector<api::ResourceID> BeaconTagIDs;
    bool Enabled = false;
    std::string VendorID;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Beacon>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const Beacon&) const = default;
};

} // namespace models

// Made in beacon.cpp.
extern template struct models::Record<models::Beacon>;
extern template struct models::ToOneSetter<models::Beacon>;
extern template struct models::ToManySetter<models::Beacon>;
extern template struct models::ToManyEditor<models::Beacon>;
extern template const api::RecordOps& api::recordOps<models::Beacon>();
