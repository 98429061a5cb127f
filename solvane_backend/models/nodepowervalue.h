#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "node_power_values": power figures of one node.
struct NodePowerValue : Record<NodePowerValue>, ToOneSetter<NodePowerValue>
{
    api::ResourceID ID;
    api::ResourceID NodeID;
    std::int64_t MinDim = 0;
    double PowerAt0 = 0;
    double PowerAt1 = 0;
    double PowerAt100 = 0;

    static const RecordSchema<NodePowerValue>& schema();
    bool operator==(const NodePowerValue&) const = default;
};

} // namespace models

// Made in nodepowervalue.cpp.
extern template struct models::Record<models::NodePowerValue>;
extern template struct models::ToOneSetter<models::NodePowerValue>;
extern template const api::RecordOps& api::recordOps<models::NodePowerValue>();
