#include "geofencenode.h"

#include "recordschema.h"

namespace models {

const RecordSchema<GeofenceNode>& GeofenceNode::schema()
{
    static const auto s_schema = RecordSchema<GeofenceNode>("geofence_nodes", &GeofenceNode::ID)
        .attr("node_id", &GeofenceNode::NodeID)
        .attr("geofence_id", &GeofenceNode::GeofenceID)
        .attr("detection_radius", &GeofenceNode::DetectionRadius)
        .attr("hysteresis", &GeofenceNode::Hysteresis)
        .rel("node", "nodes", &GeofenceNode::NodeID)
        .texts(SetterTexts::lowerCase());
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::GeofenceNode>;
template struct models::ToOneSetter<models::GeofenceNode>;
template const api::RecordOps& api::recordOps<models::GeofenceNode>();
