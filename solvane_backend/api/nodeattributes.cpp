#include "nodeattributes.h"

#include "jsoncodec.h"

namespace api {

namespace {

struct Flag
{
    const char* key;
    bool NodeAttributes::*field;
};

constexpr Flag kFlags[] = {
    {"uses_node_power_table", &NodeAttributes::UsesNodePowerTable},
    {"supports_occupancy", &NodeAttributes::SupportsOccupancy},
    {"supports_daylight_harvesting", &NodeAttributes::SupportsDaylightHarvesting},
    {"is_ble_sniffer", &NodeAttributes::IsBLEBeaconSniffer},
};

} // namespace

Json NodeAttributes::toJson() const
{
    Json out = Json::object();
    for (const auto& f : kFlags)
        out[f.key] = this->*f.field;
    return out;
}

Status NodeAttributes::fromJson(const Json& value)
{
    if (value.is_null())
        return {};
    if (!value.is_object())
        return detail::kindError(value, "node attributes");
    for (const auto& f : kFlags) {
        auto it = value.find(f.key);
        if (it == value.end())
            continue;
        if (auto st = JsonCodec<bool>::read(*it, this->*f.field); !st)
            return std::unexpected(std::string("\"") + f.key + "\": " + st.error());
    }
    return {};
}

std::expected<Json, std::string> JsonCodec<NodeAttributes>::write(const NodeAttributes& v)
{
    return v.toJson();
}

Status JsonCodec<NodeAttributes>::read(const Json& j, NodeAttributes& v)
{
    return v.fromJson(j);
}

} // namespace api
