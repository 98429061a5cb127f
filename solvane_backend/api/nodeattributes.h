#pragma once

#include "jsoncodec.h"

namespace api {

// Capability flags of a node record; all four always travel in its JSON.
struct NodeAttributes
{
    bool UsesNodePowerTable = false;
    bool SupportsOccupancy = false;
    bool SupportsDaylightHarvesting = false;
    bool IsBLEBeaconSniffer = false;

    Json toJson() const;
    Status fromJson(const Json& value);

    bool operator==(const NodeAttributes&) const = default;
};

template <>
struct JsonCodec<NodeAttributes>
{
    static std::expected<Json, std::string> write(const NodeAttributes& v) { return v.toJson(); }
    static Status read(const Json& j, NodeAttributes& v) { return v.fromJson(j); }
};

} // namespace api
