#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"

namespace models {

// Record of collection "product_power_values": power figures of every device of one product code.
struct ProductPowerValue : Record<ProductPowerValue>
{
    api::ResourceID ID;
    std::uint32_t ProductCode = 0;
    std::string ProductName;
    std::string ProductType;
    std::int64_t MinDim = 0;
    double PowerAt0 = 0;
    double PowerAt1 = 0;
    double PowerAt100 = 0;

    static const RecordSchema<ProductPowerValue>& schema();
    bool operator==(const ProductPowerValue&) const = default;
};

} // namespace models

// Made in productpowervalue.cpp.
extern template struct models::Record<models::ProductPowerValue>;
extern template const api::RecordOps& api::recordOps<models::ProductPowerValue>();
