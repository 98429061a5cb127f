#include "geofencenode.h"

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
