#include "node.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Node>& Node::schema()
{
    static const auto s_schema = RecordSchema<Node>("nodes", &Node::ID)
        .attr("product_code", &Node::ProductCode)
        .attr("node_type", &Node::NodeType)
        .attr("sn", &Node::SerialNumber)
        .attr("name", &Node::Name)
        .attr("pos_x", &Node::PosX)
        .attr("pos_y", &Node::PosY)
        .attr("attributes", &Node::Attributes)
        .attr("updated_at", &Node::UpdatedAt)
        .rel("network", "networks", &Node::NetworkID)
        .rel("gateway", "gateways", &Node::GatewayID)
        .rel("leaf_group", "groups", &Node::LeafGroupID)
        .rel("sensor", "sensors", &Node::SensorID)
        .rel("tags", "tags", &Node::TagIDs)
        .rel("data_sources", "data_sources", &Node::DataSourceIDs)
        .texts(SetterTexts::namingType("Node"));
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Node>;
template struct models::ToOneSetter<models::Node>;
template struct models::ToManySetter<models::Node>;
template const api::RecordOps& api::recordOps<models::Node>();
