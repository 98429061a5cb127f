#include "nodepowervalue.h"

#include "recordschema.h"

namespace models {

const RecordSchema<NodePowerValue>& NodePowerValue::schema()
{
    static const auto s_schema = RecordSchema<NodePowerValue>("node_power_values", &NodePowerValue::ID)
        .attr("mindim", &NodePowerValue::MinDim)
        .attr("power_at_0", &NodePowerValue::PowerAt0)
        .attr("power_at_1", &NodePowerValue::PowerAt1)
        .attr("power_at_100", &NodePowerValue::PowerAt100)
        .rel("node", "nodes", &NodePowerValue::NodeID)
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::NodePowerValue>;
template struct models::ToOneSetter<models::NodePowerValue>;
template const api::RecordOps& api::recordOps<models::NodePowerValue>();
