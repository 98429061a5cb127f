#pragma once

#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanyeditor.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "beacon_tags": a label that beacons of a site carry.
struct BeaconTag : Record<BeaconTag>, ToOneSetter<BeaconTag>, ToManySetter<BeaconTag>, ToManyEditor<BeaconTag>
{
    api::ResourceID ID;
    api::ResourceID SiteID;
    std::vector<api::ResourceID> BeaconIDs;
    std::string Name;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<BeaconTag>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const BeaconTag&) const = default;
};

} // namespace models

// Made in beacontag.cpp.
extern template struct models::Record<models::BeaconTag>;
extern template struct models::ToOneSetter<models::BeaconTag>;
extern template struct models::ToManySetter<models::BeaconTag>;
extern template struct models::ToManyEditor<models::BeaconTag>;
extern template const api::RecordOps& api::recordOps<models::BeaconTag>();
