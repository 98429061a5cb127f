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

// Record of collection "networks": wireless lighting network of an area.
struct Network : Record<Network>, ToOneSetter<Network>, ToManySetter<Network>
{
    api::ResourceID ID;
    api::ResourceID AreaID;
    std::string Name;
    std::string KXNetworkID;
    api::ResourceID GatewayID;
    std::vector<api::ResourceID> NodeIDs;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Network>& schema();
    bool operator==(const Network&) const = default;
};

} // namespace models

// Made in network.cpp.
extern template struct models::Record<models::Network>;
extern template struct models::ToOneSetter<models::Network>;
extern template struct models::ToManySetter<models::Network>;
extern template const api::RecordOps& api::recordOps<models::Network>();
