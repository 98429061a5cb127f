#include "productpowervalue.h"

#include "recordschema.h"

namespace models {

const RecordSchema<ProductPowerValue>& ProductPowerValue::schema()
{
    static const auto s_schema = RecordSchema<ProductPowerValue>("product_power_values", &ProductPowerValue::ID)
        .attr("product_code", &ProductPowerValue::ProductCode)
        .attr("product_name", &ProductPowerValue::ProductName)
        .attr("product_type", &ProductPowerValue::ProductType)
        .attr("mindim", &ProductPowerValue::MinDim)
        .attr("power_at_0", &ProductPowerValue::PowerAt0)
        .attr("power_at_1", &ProductPowerValue::PowerAt1)
        .attr("power_at_100", &ProductPowerValue::PowerAt100);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::ProductPowerValue>;
template const api::RecordOps& api::recordOps<models::ProductPowerValue>();
