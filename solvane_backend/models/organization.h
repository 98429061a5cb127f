#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"

namespace models {

// Record of collection "organizations": customer organisation on the backend.
struct Organization : Record<Organization>, ToManySetter<Organization>
{
    api::ResourceID ID;
    std::string Name;
    std::string ShortName;
    std::vector<api::ResourceID> SiteIDs;
    std::string GoogleHostedDomainID;
    std::string DefaultLocale;
    std::int64_t IdleTimeout = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Organization>& schema();
    bool operator==(const Organization&) const = default;
};

} // namespace models

// Made in organization.cpp.
extern template struct models::Record<models::Organization>;
extern template struct models::ToManySetter<models::Organization>;
extern template const api::RecordOps& api::recordOps<models::Organization>();
