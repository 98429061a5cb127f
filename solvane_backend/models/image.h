#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "images": floor-plan picture owned by an organisation.
struct Image : Record<Image>, ToOneSetter<Image>
{
    api::ResourceID ID;
    api::ResourceID OrganizationID;
    std::string MediaType;
    std::string ImageData;
    std::string Name;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    double XScale = 0;
    double YScale = 0;
    double XOffset = 0;
    double YOffset = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Image>& schema();
    bool operator==(const Image&) const = default;
};

} // namespace models

// Made in image.cpp.
extern template struct models::Record<models::Image>;
extern template struct models::ToOneSetter<models::Image>;
extern template const api::RecordOps& api::recordOps<models::Image>();
