#include "network.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Network>& Network::schema()
{
    static const auto s_schema = RecordSchema<Network>("networks", &Network::ID)
        .attr("name", &Network::Name)
        .attr("kx_network_id", &Network::KXNetworkID)
        .attr("updated_at", &Network::UpdatedAt)
        .rel("area", "areas", &Network::AreaID, api::RelationshipKind::ToOne)
        .rel("gateway", "gateways", &Network::GatewayID, api::RelationshipKind::ToOne)
        .rel("nodes", "nodes", &Network::NodeIDs, api::RelationshipKind::ToMany)
        .texts(SetterTexts::namingType("Network"));
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Network>;
template struct models::ToOneSetter<models::Network>;
template struct models::ToManySetter<models::Network>;
template const api::RecordOps& api::recordOps<models::Network>();
