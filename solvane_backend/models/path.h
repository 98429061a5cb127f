#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "paths": named polygon owned by an organisation.
struct Path : Record<Path>, ToOneSetter<Path>
{
    api::ResourceID ID;
    api::ResourceID OrganizationID;
    std::string Name;
    std::string Points;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Path>& schema();
    bool operator==(const Path&) const = default;
};

} // namespace models

// Made in path.cpp.
extern template struct models::Record<models::Path>;
extern template struct models::ToOneSetter<models::Path>;
extern template const api::RecordOps& api::recordOps<models::Path>();
