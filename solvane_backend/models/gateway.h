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

// Record of collection "gateways": gateway that serves a network.
struct Gateway : Record<Gateway>, ToOneSetter<Gateway>, ToManySetter<Gateway>
{
    api::ResourceID ID;
    api::ResourceID NetworkID;
    std::vector<api::ResourceID> NodeIDs;
    std::uint32_t SerialNumber = 0;
    std::string Name;
    std::string WampRouterURL;
    double PosX = 0;
    double PosY = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Gateway>& schema();
    bool operator==(const Gateway&) const = default;
};

} // namespace models

// Made in gateway.cpp.
extern template struct models::Record<models::Gateway>;
extern template struct models::ToOneSetter<models::Gateway>;
extern template struct models::ToManySetter<models::Gateway>;
extern template const api::RecordOps& api::recordOps<models::Gateway>();
