#pragma once

#include <expected>
#include <string>

#include "status.h"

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

template <class T>
struct JsonCodec;

template <>
struct JsonCodec<NodeAttributes>
{
    static std::expected<Json, std::string> write(const NodeAttributes& v);
    static Status read(const Json& j, NodeAttributes& v);
};

} // namespace api
