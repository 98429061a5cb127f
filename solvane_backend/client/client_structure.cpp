// Resource calls of the site-structure, lighting and administration collections.
#include "client.h"
#include "genericops.h"
#include "records.h"

namespace solvane::client {

namespace {
SB_PATH_ID(areaPathID, "areas")
SB_PATH_ID(ziduPathID, "zidu_settings")
SB_PATH_ID(gatewayPathID, "gateways")
SB_PATH_ID(networkPathID, "networks")
SB_PATH_ID(nodePathID, "nodes")
SB_PATH_ID(npvPathID, "node_power_values")
SB_PATH_ID(organizationPathID, "organizations")
SB_PATH_ID(policyPathID, "policies")
SB_PATH_ID(ppvPathID, "product_power_values")
SB_PATH_ID(sitePathID, "sites")
SB_PATH_ID(userPathID, "users")
}  // namespace

// Areas send their own request and do not check the status.
Result<std::vector<models::Area>> Client::GetAreas(const Query& query)
{
    std::vector<models::Area> out;
    if (Status ok = getUnchecked("GetAreas", "areas", query, out); !ok)
        return std::unexpected(ok.error());
    return out;
}

Result<models::Area> Client::GetArea(const std::string& id)
{
    models::Area out;
    if (Status ok = getUnchecked("GetArea", areaPathID(id), {}, out, "area_id", id); !ok)
        return std::unexpected(ok.error());
    return out;
}
SB_CACHED_DEF(models::Area, Area, "area-%s")

SB_LIST_DEF(models::ZIDUSettings, GetZIDUSettingss, "zidu_settings")
SB_ONE_DEF(models::ZIDUSettings, ZIDUSettings, ziduPathID)
SB_CACHED_DEF(models::ZIDUSettings, ZIDUSettings, "zidu_settings-%s")
SB_WRITE_DEF(models::ZIDUSettings, ZIDUSettings, "zidu_settings", ziduPathID)

SB_LIST_DEF(models::Gateway, GetGateways, "gateways")
SB_ONE_DEF(models::Gateway, Gateway, gatewayPathID)
SB_CACHED_DEF(models::Gateway, Gateway, "gateway-%s")

SB_LIST_DEF(models::Network, GetNetworks, "networks")
SB_ONE_DEF(models::Network, Network, networkPathID)
SB_CACHED_DEF(models::Network, Network, "network-%s")

SB_LIST_DEF(models::Node, GetNodes, "nodes")
SB_ONE_DEF(models::Node, Node, nodePathID)
SB_CACHED_DEF(models::Node, Node, "node-%s")

SB_LIST_DEF(models::NodePowerValue, GetNodePowerValues, "node_power_values")
SB_ONE_DEF(models::NodePowerValue, NodePowerValue, npvPathID)
SB_CACHED_DEF(models::NodePowerValue, NodePowerValue, "node-power-value-%s")
SB_WRITE_DEF(models::NodePowerValue, NodePowerValue, "node_power_values", npvPathID)

SB_LIST_DEF(models::Organization, GetOrganizations, "organizations")
SB_ONE_DEF(models::Organization, Organization, organizationPathID)
SB_CACHED_DEF(models::Organization, Organization, "organization-%s")

SB_LIST_DEF(models::Policy, GetPolicies, "policies")
SB_ONE_DEF(models::Policy, Policy, policyPathID)
SB_CACHED_DEF(models::Policy, Policy, "policy-%s")
SB_WRITE_DEF(models::Policy, Policy, "policies", policyPathID)

SB_LIST_DEF(models::ProductPowerValue, GetProductPowerValues, "product_power_values")
SB_ONE_DEF(models::ProductPowerValue, ProductPowerValue, ppvPathID)
SB_CACHED_DEF(models::ProductPowerValue, ProductPowerValue, "product-power-value-%s")
SB_WRITE_DEF(models::ProductPowerValue, ProductPowerValue, "product_power_values", ppvPathID)

SB_LIST_DEF(models::Site, GetSites, "sites")
SB_ONE_DEF(models::Site, Site, sitePathID)
SB_CACHED_DEF(models::Site, Site, "site-%s")

SB_LIST_DEF(models::User, GetUsers, "users")
SB_ONE_DEF(models::User, User, userPathID)

}  // namespace solvane::client
