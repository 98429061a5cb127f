#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nodeattributes.h"
#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "nodes": device on a wireless network with its place, flags and links.
struct Node : Record<Node>, ToOneSetter<Node>, ToManySetter<Node>
{
    api::ResourceID ID;
    api::ResourceID NetworkID;
    api::ResourceID GatewayID;
    api::ResourceID LeafGroupID;
    std::vector<api::ResourceID> TagIDs;
    std::vector<api::ResourceID> DataSourceIDs;
    api::ResourceID SensorID;
    std::uint32_t ProductCode = 0;
    std::int64_t NodeType = 0;
    std::uint32_t SerialNumber = 0;
    std::string Name;
    double PosX = 0;
    double PosY = 0;
    api::NodeAttributes Attributes;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Node>& schema();
    bool operator==(const Node&) const = default;
};

} // namespace models

// Made in node.cpp.
extern template struct models::Record<models::Node>;
extern template struct models::ToOneSetter<models::Node>;
extern template struct models::ToManySetter<models::Node>;
extern template const api::RecordOps& api::recordOps<models::Node>();
