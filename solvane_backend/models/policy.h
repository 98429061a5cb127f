#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "policies": access-control policy of an organisation, kept as JSON text.
struct Policy : Record<Policy>, ToOneSetter<Policy>
{
    api::ResourceID ID;
    api::ResourceID OrganizationID;
    std::string Policies;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Policy>& schema();
    bool operator==(const Policy&) const = default;
};

} // namespace models

// Made in policy.cpp.
extern template struct models::Record<models::Policy>;
extern template struct models::ToOneSetter<models::Policy>;
extern template const api::RecordOps& api::recordOps<models::Policy>();
