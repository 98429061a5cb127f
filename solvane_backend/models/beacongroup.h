#pragma once

#include <string>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "beacon_groups": a named group of beacons of a site.
struct BeaconGroup : Record<BeaconGroup>, ToOneSetter<BeaconGroup>
{
    api::ResourceID ID;
    api::ResourceID SiteID;
    std::string Name;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<BeaconGroup>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const BeaconGroup&) const = default;
};

} // namespace models

// Made in beacongroup.cpp.
extern template struct models::Record<models::BeaconGroup>;
extern template struct models::ToOneSetter<models::BeaconGroup>;
extern template const api::RecordOps& api::recordOps<models::BeaconGroup>();
